// Reading from a channel. At a line mark a read reports endOfLine and leaves the
// mark in the channel; SkipLine passes it.
//
// Each operation that a loop repeats has one inline fast path, on a hold, and
// one out-of-line slow path, which takes the channel and the hold's cursor,
// hands the cursor to the channel, does the work there and returns the
// channel's cursor. The forms on a channel run the same path on a hold of
// their own.
#pragma once

#include <cstddef>
#include <cstring>

#include "textio/Channel.h"
#include "textio/Hold.h"
#include "textio/Probe.h"

namespace TextIO {

// The slow paths: a read at the end of the buffer, a skip to a mark that the
// last read did not meet, and a line that is not short, runs past the buffer
// or does not fit.
Cursor Refilled(Channel& channel, const Cursor& at);
Cursor SkipLineAcross(Channel& channel, const Cursor& at);
Cursor ReadRestLineAcross(Channel& channel, const Cursor& at, char* s, std::size_t capacity);

// The next character. At a line mark: endOfLine, ch is LF, the mark stays. At
// the end of the input: endOfInput, ch is NUL. A line mark is read like any
// other character and told by its value, so that in a loop the test at a mark
// is a flag that costs no branch.
inline void ReadChar(Hold& c, char& ch) {
  if (c.cur >= c.end) [[unlikely]] {
    c.result = IOResult::notKnown;  // what the channel keeps should the refill raise: no value of the loop lives across it
    c.Resume(Refilled(c.channel, Cursor(c)));
    if (c.cur >= c.end) {
      c.result = IOResult::endOfInput;
      c.passed = false;
      ch = '\0';
      return;
    }
  }
  char8_t b = *c.cur++;
  c.passed = b == u8'\n';
  c.result = c.passed ? IOResult::endOfLine : IOResult::allRight;
  ch = static_cast<char>(b);
}

// Passes the line mark that the last read met, or else the rest of the line.
inline void SkipLine(Hold& c) {
  if (c.passed) [[likely]] {
    c.passed = false;
    c.result = IOResult::allRight;
    return;
  }
  c.Resume(SkipLineAcross(c.channel, Cursor(c)));
}

// The rest of the line, without its mark, which stays in the channel. Keeps at
// most `capacity` characters and passes over the rest of a longer line. A
// short line whose mark is in the buffer is found and copied in one probe,
// with no branch that its length decides.
inline void ReadRestLine(Hold& c, char* s, std::size_t capacity) {
  if (capacity >= Probe::width && !c.passed && c.end - c.cur >= static_cast<std::ptrdiff_t>(Probe::width))
      [[likely]] {
    if (unsigned marks = Probe::Matches(c.cur, '\n')) [[likely]] {
      auto length = static_cast<unsigned>(__builtin_ctz(marks));
      Probe::CopyText(s, c.cur, length);
      c.cur += length + 1;
      c.passed = true;
      c.result = length > 0 ? IOResult::allRight : IOResult::endOfLine;
      return;
    }
  }
  c.cur -= c.passed;
  c.passed = false;
  c.result = IOResult::notKnown;  // as in ReadChar
  c.Resume(ReadRestLineAcross(c.channel, Cursor(c), s, capacity));
  c.passed = c.cur < c.end;  // at the line mark, which is passed as on the short path
  c.cur += c.passed;
}
template <std::size_t N>
void ReadRestLine(Hold& c, char (&s)[N]) { ReadRestLine(c, s, N); }

inline void ReadChar(ChanId cid, char& ch) {
  Hold c(cid);
  ReadChar(c, ch);
}
inline void SkipLine(ChanId cid) {
  Hold c(cid);
  SkipLine(c);
}
inline void ReadRestLine(ChanId cid, char* s, std::size_t capacity) {
  Hold c(cid);
  ReadRestLine(c, s, capacity);
}
template <std::size_t N>
void ReadRestLine(ChanId cid, char (&s)[N]) { ReadRestLine(cid, s, N); }

// Skips blanks, then reads up to the next blank or line mark, keeping at most
// `capacity` characters; an absent token gives an empty text.
void ReadToken(ChanId cid, char* s, std::size_t capacity);
template <std::size_t N>
void ReadToken(ChanId cid, char (&s)[N]) { ReadToken(cid, s, N); }

// Up to `capacity` bytes of the input as they stand, line marks included:
// fewer only at the end of the input, where it gives 0 and endOfInput. For a
// reader that takes a whole text at once, such as a compiler's scanner.
std::size_t ReadBytes(ChanId cid, char* s, std::size_t capacity);

}  // namespace TextIO
