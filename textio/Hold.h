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

struct Span {
  const char8_t* cur;
  const char8_t* mark;
};

class Hold {
public:
  explicit Hold(ChanId cid) noexcept
      : channel(&*cid), at{cid->cur, cid->mark}, end(cid->end), result(cid->result) {}
  ~Hold() {
    channel->cur = at.cur;
    channel->mark = at.mark;
    channel->result = result;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  Channel* const channel;
  Span at;
  const char8_t* end;  // a copy of the channel's, refreshed after each slow path
  IOResult::ReadResults result;
};

}  // namespace TextIO

namespace STextIO {

class Hold {
public:
  Hold() noexcept : at(ConsoleOutput::out) {}
  ~Hold() { ConsoleOutput::out.pos = at.pos; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  ConsoleOutput::Buffer at;
};

}  // namespace STextIO
