// Holds for character loops: local copies of a channel's cursor and of the
// console's output position, given back when the hold ends (see Cursor).
#pragma once

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"

namespace TextIO {

// A copy of the channel's cursor that passes a line mark at once: a read that
// meets one steps past it and says so in `passed`, so that SkipLine, which is
// what a loop does next, has only to clear the flag. So after a read that met
// a mark, the next operation on the hold is SkipLine, or the hold's end. To
// the channel the mark is still there: the hold gives the cursor back at it.
// A hold does not keep the channel's line mark: its `mark` stays null, "not
// known", so that a loop keeps no value for it, and a slow path finds it again.
class Hold : public Cursor {
public:
  explicit Hold(ChanId cid) noexcept : Cursor{cid->cur, nullptr, cid->end, cid->result}, channel(*cid) {}
  ~Hold() {
    cur -= passed;
    static_cast<Cursor&>(channel) = *this;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // Takes back the cursor that a slow path returns, all but its line mark.
  void Resume(const Cursor& at) noexcept {
    cur = at.cur;
    end = at.end;
    result = at.result;
  }

  Channel& channel;
  bool passed = false;  // cur is just past the line mark that the last read met
};

}  // namespace TextIO

namespace STextIO {

// A copy of the console's output position: a write through it is one
// comparison and one store.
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
