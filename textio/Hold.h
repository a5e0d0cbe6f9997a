// Holds for character loops. A loop that reads a channel, or writes the
// console, one character at a time keeps the cursors in local holds, so the
// compiler can keep them in registers: a character store may alias any memory,
// but never a local whose address is not taken. So the slow paths take the
// cursors by value and return them, and a hold gives its cursor back when it
// ends, an error included.
#pragma once

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"

namespace TextIO {

// A cursor and the end of the buffer it runs to, as the slow paths return them.
struct Span {
  const char8_t* cur;
  const char8_t* end;
};

// In a hold, a read that meets a line mark passes it at once and says so in
// `passed`: each read steps the cursor past what it read, and SkipLine, which
// is what a loop does next, has only to clear the flag. So after a read that
// met a mark, the next operation on the hold is SkipLine, or the hold's end.
// To the channel the mark is still there: the hold gives the cursor back at it.
class Hold {
public:
  explicit Hold(ChanId cid) noexcept : channel(&*cid), cur(cid->cur), end(cid->end), result(cid->result) {}
  ~Hold() {
    channel->cur = cur - passed;
    channel->result = result;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  Channel* const channel;
  const char8_t* cur;
  const char8_t* end;  // a copy of the channel's, refreshed after each slow path
  IOResult::ReadResults result;
  bool passed = false;  // cur is just past the line mark that the last read met
};

}  // namespace TextIO

namespace STextIO {

class Hold {
public:
  Hold() noexcept : pos(ConsoleOutput::out.pos), limit(ConsoleOutput::out.limit) {}
  ~Hold() { ConsoleOutput::out.pos = pos; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  char8_t* pos;
  char8_t* const limit;  // the buffer's, which never moves
};

}  // namespace STextIO
