#pragma once

#include <cstdint>

// A whole number in decimal, with '-' before it when `negative`, in the 21
// bytes at most just before `end`; returns where it starts.
inline char* DecimalBefore(char* end, bool negative, std::uint64_t magnitude) noexcept {
  char* first = end;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--first = '-';
  return first;
}
inline char* DecimalBefore(char* end, std::int64_t value) noexcept {
  return DecimalBefore(end, value < 0,
                       value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
}

// A whole number in decimal, right-justified with blanks in a field of
// `width`, to the console output; a number wider than its field is written
// whole.
void WriteDecimal(bool negative, std::uint64_t magnitude, std::uint32_t width);
