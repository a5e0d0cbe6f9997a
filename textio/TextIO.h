// Reading from a channel. At a line mark a read reports endOfLine and leaves the
// mark in the channel; SkipLine passes it.
#pragma once

#include <cstddef>
#include <cstring>

#include "textio/Channel.h"
#include "textio/Hold.h"

namespace TextIO {

// What ReadChar stores at a line mark and at the end of the input.
inline char CharAtMark(IOResult::ReadResults result) { return result == IOResult::endOfLine ? '\n' : '\0'; }

// Skips the input up to and including the next line mark (its slow path; the
// inline SkipLine below is the one to call).
void SkipLineAcross(ChanId cid);

// The path of ReadRestLine when the line runs past the buffer or does not fit.
void ReadRestLineAcross(ChanId cid, char* s, std::size_t capacity);

// The rest of the line, without its mark, which stays in the channel. Keeps at
// most `capacity` characters and passes over the rest of a longer line.
inline void ReadRestLine(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  auto length = static_cast<std::size_t>(c.mark - c.cur);
  if (c.mark < c.end && length < capacity) [[likely]] {  // the whole line is in the buffer
    std::memcpy(s, c.cur, length);
    s[length] = '\0';
    c.cur = c.mark;
    c.result = length > 0 ? IOResult::allRight : IOResult::endOfLine;
    return;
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

// ReadChar and SkipLine on a held channel; their slow paths.
Span ReadyAtMark(Channel* channel, Span at);
Span SkipLineAcross(Channel* channel, Span at);

// The next character. At a line mark: endOfLine, ch is LF, the mark stays.
// At the end of the input: endOfInput, ch is NUL.
inline void ReadChar(Hold& c, char& ch) {
  if (c.at.cur >= c.at.mark) [[unlikely]] {
    if (c.at.cur < c.end) {  // at a line mark in the buffer
      c.result = IOResult::endOfLine;
      ch = '\n';
      return;
    }
    c.at = ReadyAtMark(c.channel, c.at);
    c.end = c.channel->end;
    if (c.at.cur >= c.at.mark) {
      c.result = c.channel->result;
      ch = CharAtMark(c.result);
      return;
    }
  }
  ch = static_cast<char>(*c.at.cur++);
  c.result = IOResult::allRight;
}

inline void SkipLine(Hold& c) {
  if (c.at.mark < c.end) {  // the mark is in the buffer: step over it, find the next
    c.at.cur = c.at.mark + 1;
    c.at.mark = Channel::NextMark(c.at.cur, c.end);
    c.result = IOResult::allRight;
    return;
  }
  c.at = SkipLineAcross(c.channel, c.at);
  c.end = c.channel->end;
  c.result = c.channel->result;
}

inline void ReadChar(ChanId cid, char& ch) {
  Hold c(cid);
  ReadChar(c, ch);
}

inline void SkipLine(ChanId cid) {
  Hold c(cid);
  SkipLine(c);
}

}  // namespace TextIO
