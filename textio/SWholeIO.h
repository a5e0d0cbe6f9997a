#pragma once

#include <cstdint>

namespace SWholeIO {
// n in decimal, right-justified with blanks in a field of w; a wider number is written whole.
void WriteCard(std::uint32_t n, std::uint32_t w);
}
