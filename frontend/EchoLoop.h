// The echo loop: writes a channel's characters back one at a time, counting the
// line marks it meets, until the end of the input. The stage programs and
// vosket6 run it, each on a channel, a character and a counter of its own.
#pragma once

#include <cstdint>

#include "textio/IOResult.h"
#include "textio/STextIO.h"
#include "textio/TextIO.h"

inline void EchoLoop(ChanId cid, char& chVariable, std::uint32_t& n) {
  // The channel's cursor, the output position, the character and the count
  // stay in registers while the loop runs; the caller's character and
  // counter get their last values, also when an error ends the loop.
  struct Count {
    std::uint32_t& n;
    std::uint32_t value;
    ~Count() { n = value; }
  } lines{n, n};
  TextIO::Hold c(cid);
  STextIO::Hold console;
  char ch;
  for (;;) {  // each turn reads, as the loop's first step and as its last
    TextIO::ReadChar(c, ch);
    if (IOResult::ReadResult(c) == IOResult::endOfInput) break;
    if (IOResult::ReadResult(c) == IOResult::endOfLine) {
      lines.value += 1;
      TextIO::SkipLine(c);
    }
    STextIO::WriteChar(console, ch);  // at a line mark, the LF that the read left
  }
  chVariable = ch;
}
