#include "textio/NumberIO.h"

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/Decimal.h"
#include "textio/Runtime.h"

namespace NumberIO {

void ReadInt(std::int32_t& i) {
  ConsoleOutput::Flush();  // a prompt shows before the program waits
  Channel& c = Channels::console;
  auto at = [&](auto... bytes) { return c.HasByte() && ((*c.cur == bytes) || ...); };

  while (at(' ', '\t', '\n')) c.Step();
  bool negative = at('-');
  if (negative || at('+')) c.Step();
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  while (at('0', '1', '2', '3', '4', '5', '6', '7', '8', '9')) {
    if (magnitude <= 1ull << 31) magnitude = magnitude * 10 + (*c.cur - '0');
    anyDigit = true;
    c.Step();
  }
  if (!anyDigit) {
    if (!c.HasByte()) throw Runtime::Error("bad input: the input ended before a whole number");
    throw Runtime::Error("bad input: expected a whole number");
  }
  if (magnitude > (negative ? 1ull << 31 : (1ull << 31) - 1))
    throw Runtime::Error("bad input: the number is outside -2147483648..2147483647");
  i = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
}

void WriteInt(std::int32_t i, std::uint32_t w) {
  std::int64_t value = i;
  WriteDecimal(value < 0, static_cast<std::uint64_t>(value < 0 ? -value : value), w);
}

}  // namespace NumberIO
