// What `!` and `?` do in a running program, through the layer's console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backend/RunErrors.h"
#include "textio/ConsoleOutput.h"
#include "textio/Decimal.h"

namespace ProgramIO {

// The bytes that the program may still write (--max-output); without a
// limit, more than any run writes.
extern std::uint64_t outputLeft;
inline void LimitOutput(std::uint64_t bytes) noexcept { outputLeft = bytes; }

// The value in decimal and a line end; false, with nothing written, when the
// line would pass the limit of the output (the caller reports it where the
// write is).
inline bool Write(std::int64_t value) {
  char text[24];
  char* const end = text + sizeof text;
  end[-1] = '\n';
  char* first = DecimalBefore(end - 1, value);
  auto length = static_cast<std::size_t>(end - first);
  if (length > outputLeft) [[unlikely]]
    return false;
  outputLeft -= length;
  ConsoleOutput::Put(first, length);
  return true;
}

// The next whole number of standard input, after any white space that C's
// isspace knows (space, tab, LF, CR, VT, FF). Bad input, a number outside
// 64 bits or the end of the input ends the program with a run-time error at
// `where`, with the chain of `calls`. The machine, the plain machine and
// native code all read here.
std::int64_t Read(std::uint64_t where, RunErrors::Calls* calls = nullptr);

}  // namespace ProgramIO
