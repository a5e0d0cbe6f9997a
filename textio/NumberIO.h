#pragma once

#include <cstdint>

namespace NumberIO {

// A whole number from the console: blanks, tabs and line ends skipped, an
// optional sign, decimal digits, stopping before the first non-digit. No
// digits, or a value outside 32 bits, raises Runtime::Error.
void ReadInt(std::int32_t& i);

// The same parse for a 64-bit value, reported as the console's read result
// instead of raised: allRight (i is set), wrongFormat (no digits where the
// number belongs), outOfRange (outside 64 bits) or endOfInput (the input
// ended first). For a program that reports bad input in its own words.
void ReadLongInt(std::int64_t& i);

// i in decimal, right-justified with blanks in a field of w; a wider number is written whole.
void WriteInt(std::int32_t i, std::uint32_t w);

}  // namespace NumberIO
