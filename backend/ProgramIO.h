// What `!` and `?` do in a running program, through the layer's console.
#pragma once

#include <cstdint>

#include "textio/ConsoleOutput.h"
#include "textio/Decimal.h"

namespace ProgramIO {

// The value in decimal and a line end.
inline void Write(std::int64_t value) {
  char text[24];
  char* const end = text + sizeof text;
  end[-1] = '\n';
  char* first = DecimalBefore(end - 1, value);
  ConsoleOutput::Put(first, static_cast<std::size_t>(end - first));
}

// The next whole number of standard input, after any white space that C's
// isspace knows (space, tab, LF, CR, VT, FF). Bad input, a number outside
// 64 bits or the end of the input ends the program with a run-time error at
// `where`. The machine, the plain machine and native code all read here.
std::int64_t Read(std::uint64_t where);

}  // namespace ProgramIO
