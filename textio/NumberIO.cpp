/*
 * Parses whole numbers from the console and writes them through WriteDecimal. ReadInt and
 * ReadLongInt share ReadWhole, which returns a result code: the first turns failures into errors,
 * the second stores the code in the console channel. On a failed parse both leave the caller's
 * variable as it was, though the bytes parsed so far are consumed.
 */
#include "textio/NumberIO.h"

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/Decimal.h"
#include "textio/Runtime.h"

namespace NumberIO {
namespace {

// Reads a whole number whose magnitude is at most `maxPositive` (one more
// when negative) from the console, after showing pending output.
IOResult::ReadResults ReadWhole(std::uint64_t maxPositive, std::int64_t& value) {
  ConsoleOutput::Flush();  // a prompt shows before the program waits
  Channel& c = Channels::console;
  auto at = [&](auto... bytes) { return c.HasByte() && ((*c.cur == bytes) || ...); };

  while (at(' ', '\t', '\n')) c.Step();
  bool negative = at('-');
  if (negative || at('+')) c.Step();
  const std::uint64_t limit = maxPositive + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;  // stays above limit once it has passed it
  bool anyDigit = false;
  while (at('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')) {
    unsigned digit = *c.cur - '0';
    // Testing before multiplying keeps the product from wrapping. With limit 2147483647, 214748364
    // followed by 9 gives 2147483649, already too large; a further digit then gives limit + 1, and
    // it stays there while the remaining digits are consumed.
    magnitude = magnitude > limit / 10 ? limit + 1 : magnitude * 10 + digit;
    anyDigit = true;
    c.Step();
  }
  if (!anyDigit) return c.HasByte() ? IOResult::wrongFormat : IOResult::endOfInput;
  if (magnitude > limit) return IOResult::outOfRange;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return IOResult::allRight;
}

}  // namespace

void ReadInt(std::int32_t& i) {
  std::int64_t value;
  switch (ReadWhole(INT32_MAX, value)) {
    case IOResult::allRight: i = static_cast<std::int32_t>(value); return;
    case IOResult::endOfInput: throw Runtime::Error("bad input: the input ended before a whole number");
    case IOResult::outOfRange: throw Runtime::Error("bad input: the number is outside -2147483648..2147483647");
    default: throw Runtime::Error("bad input: expected a whole number");
  }
}

void ReadLongInt(std::int64_t& i) {
  std::int64_t value;
  IOResult::ReadResults result = ReadWhole(INT64_MAX, value);
  Channels::console.result = result;
  if (result == IOResult::allRight) i = value;
}

void WriteInt(std::int32_t i, std::uint32_t w) {
  // Widened before the negation, so that -2147483648 becomes 2147483648 instead of overflowing 32
  // bits.
  std::int64_t value = i;
  WriteDecimal(value < 0, static_cast<std::uint64_t>(value < 0 ? -value : value), w);
}

}  // namespace NumberIO
