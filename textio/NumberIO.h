#pragma once

#include <cstdint>

namespace NumberIO {

// A whole number from the console: blanks, tabs and line ends skipped, an
// optional sign, decimal digits, stopping before the first non-digit. No
// digits, or a value outside 32 bits, raises Runtime::Error.
void ReadInt(std::int32_t& i);

// i in decimal, right-justified with blanks in a field of w; a wider number is written whole.
void WriteInt(std::int32_t i, std::uint32_t w);

}  // namespace NumberIO
