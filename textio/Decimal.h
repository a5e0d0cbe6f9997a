#pragma once

#include <cstdint>

// A whole number in decimal, right-justified with blanks in a field of
// `width`; a number wider than its field is written whole.
void WriteDecimal(bool negative, std::uint64_t magnitude, std::uint32_t width);
