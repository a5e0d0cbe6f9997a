// Reading from a channel. At a line mark a read reports endOfLine and leaves the
// mark in the channel; SkipLine passes it.
#pragma once

#include <cstddef>

#include "textio/Channel.h"

namespace TextIO {

// The path of ReadChar at a line mark or at the end of the buffer.
void ReadCharAtMark(ChanId cid, char& ch);

// The next character. At a line mark: endOfLine, ch is LF, the mark stays.
// At the end of the input: endOfInput, ch is NUL.
inline void ReadChar(ChanId cid, char& ch) {
  Channel& c = *cid;
  if (c.cur < c.mark) [[likely]] {
    ch = static_cast<char>(*c.cur++);
    c.result = IOResult::allRight;
    return;
  }
  ReadCharAtMark(cid, ch);
}

// Skips the input up to and including the next line mark.
void SkipLine(ChanId cid);

// The rest of the line, without its mark, which stays in the channel. Keeps at
// most `capacity` characters and passes over the rest of a longer line.
void ReadRestLine(ChanId cid, char* s, std::size_t capacity);
template <std::size_t N>
void ReadRestLine(ChanId cid, char (&s)[N]) { ReadRestLine(cid, s, N); }

// Skips blanks, then reads up to the next blank or line mark, keeping at most
// `capacity` characters; an absent token gives an empty text.
void ReadToken(ChanId cid, char* s, std::size_t capacity);
template <std::size_t N>
void ReadToken(ChanId cid, char (&s)[N]) { ReadToken(cid, s, N); }

}  // namespace TextIO
