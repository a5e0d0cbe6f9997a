// Reading from a channel. At a line mark a read reports endOfLine and leaves the
// mark in the channel; SkipLine passes it.
#pragma once

#include <cstddef>
#include <cstring>

#include "textio/Channel.h"
#include "textio/Hold.h"
#include "textio/Probe.h"

namespace TextIO {

// Skips the input up to and including the next line mark (its slow path; the
// inline SkipLine below is the one to call).
void SkipLineAcross(ChanId cid);

// The path of ReadRestLine for a line that is not short, runs past the
// buffer or does not fit.
void ReadRestLineAcross(ChanId cid, char* s, std::size_t capacity);

// The rest of the line, without its mark, which stays in the channel. Keeps at
// most `capacity` characters and passes over the rest of a longer line.
inline void ReadRestLine(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  // A short line whose mark is in the buffer is found and copied in one probe.
  if (capacity >= Probe::width && c.end - c.cur >= static_cast<std::ptrdiff_t>(Probe::width)) {
    if (unsigned marks = Probe::Matches(c.cur, '\n')) {
      auto length = static_cast<unsigned>(__builtin_ctz(marks));
      Probe::CopyText(s, c.cur, length);
      c.cur += length;
      c.mark = c.cur;
      c.result = length > 0 ? IOResult::allRight : IOResult::endOfLine;
      return;
    }
  }
  ReadRestLineAcross(cid, s, capacity);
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

// ReadChar and SkipLine on a held channel; their slow paths. Each hands the
// cursor back to the channel and returns it with the buffer's end.
Span Refilled(Channel* channel, const char8_t* cur);
Span SkipLineAcross(Channel* channel, const char8_t* cur);

// The next character. At a line mark: endOfLine, ch is LF, the mark stays
// (for the channel: in the hold it is passed, and the next operation on the
// hold is SkipLine, or its end). At the end of the input: endOfInput, ch is
// NUL. A line mark is read like any other character and told by its value, so
// that in a loop the test at a mark is a flag that costs no branch.
inline void ReadChar(Hold& c, char& ch) {
  if (c.cur >= c.end) [[unlikely]] {
    c.result = IOResult::notKnown;  // what the channel keeps should the refill raise: no value of the loop lives across it
    Span refilled = Refilled(c.channel, c.cur);
    c.cur = refilled.cur;
    c.end = refilled.end;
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
  Span skipped = SkipLineAcross(c.channel, c.cur);
  c.cur = skipped.cur;
  c.end = skipped.end;
  c.result = c.channel->result;
}

// ReadRestLine on a held channel, for a loop that reads line by line; its slow
// path. A short line costs no branch that its length decides.
Span ReadRestLineAcross(Channel* channel, const char8_t* cur, IOResult::ReadResults result, char* s,
                        std::size_t capacity);

template <std::size_t N>
void ReadRestLine(Hold& c, char (&s)[N]) {
  if constexpr (N >= Probe::width) {
    if (!c.passed && c.end - c.cur >= static_cast<std::ptrdiff_t>(Probe::width)) [[likely]] {
      if (unsigned marks = Probe::Matches(c.cur, '\n')) [[likely]] {
        auto length = static_cast<unsigned>(__builtin_ctz(marks));
        Probe::CopyText(s, c.cur, length);
        c.cur += length + 1;
        c.passed = true;
        c.result = length > 0 ? IOResult::allRight : IOResult::endOfLine;
        return;
      }
    }
  }
  Span at = ReadRestLineAcross(c.channel, c.cur - c.passed, c.result, s, N);
  c.cur = at.cur;
  c.end = at.end;
  c.result = c.channel->result;
  c.passed = false;
}

// The path of ReadChar at the end of the buffer.
void ReadCharAcross(ChanId cid, char& ch);

inline void ReadChar(ChanId cid, char& ch) {
  Channel& c = *cid;
  if (c.cur < c.end) [[likely]] {
    char8_t b = *c.cur;
    bool atMark = b == u8'\n';
    c.cur += atMark ? 0 : 1;
    c.result = atMark ? IOResult::endOfLine : IOResult::allRight;
    ch = static_cast<char>(b);
    return;
  }
  ReadCharAcross(cid, ch);
}

inline void SkipLine(ChanId cid) {
  Channel& c = *cid;
  if (c.AtMark()) {
    ++c.cur;
    c.result = IOResult::allRight;
    return;
  }
  SkipLineAcross(cid);
}

}  // namespace TextIO
