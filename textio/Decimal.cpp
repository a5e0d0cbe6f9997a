/*
 * Builds the digits backwards from the end of a local array, so their length is known before the
 * padding is written.
 */
#include "textio/Decimal.h"

#include "textio/ConsoleOutput.h"

void WriteDecimal(bool negative, std::uint64_t magnitude, std::uint32_t width) {
  char digits[24];
  char* first = DecimalBefore(digits + sizeof digits, negative, magnitude);
  auto length = static_cast<std::uint32_t>(digits + sizeof digits - first);
  for (std::uint32_t pad = length; pad < width; ++pad) ConsoleOutput::Put(' ');
  ConsoleOutput::Put(first, length);
}
