// The echo loop: writes a channel's characters back one at a time, counting the
// line marks it meets, until the end of the input. The stage programs and
// vosket6 run it, each on a channel, a character and a counter of its own.
#pragma once

#include <cstdint>

#include "textio/IOResult.h"
#include "textio/STextIO.h"
#include "textio/TextIO.h"

inline void EchoLoop(ChanId cid, char& chVariable, std::uint32_t& n) {
  // The channel's cursor, the output position and the character stay in
  // registers while the loop runs; the caller's character gets its last value.
  TextIO::Hold c(cid);
  STextIO::Hold console;
  char ch;
  TextIO::ReadChar(c, ch);
  while (IOResult::ReadResult(c) != IOResult::endOfInput) {
    if (IOResult::ReadResult(c) == IOResult::endOfLine) {
      n += 1;
      TextIO::SkipLine(c);
    }
    STextIO::WriteChar(console, ch);  // at a line mark, the LF that the read left
    TextIO::ReadChar(c, ch);
  }
  chVariable = ch;
}
