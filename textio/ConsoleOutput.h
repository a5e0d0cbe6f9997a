// Standard output through one large buffer. Bytes are stored as char8_t, which
// unlike char aliases nothing else, so a loop that writes characters can keep
// its cursors in registers.
//
// Into a pipe or a file the buffer is written out when full. At a terminal
// output goes out at each line end, as C's does there: the loops then see a
// buffer of one byte, so that their one comparison a byte takes every byte to
// Spill, which gathers the line; the loops are the same either way.
#pragma once

#include <cstddef>
#include <cstring>

#include "textio/Probe.h"

namespace ConsoleOutput {

struct Buffer {
  char8_t* pos;    // next free byte
  char8_t* limit;  // the buffer is full when pos reaches limit: one comparison per byte
};

extern Buffer out;

// Decides once, before anything is written, whether standard output is a
// terminal, and sets up SIGINT, SIGTERM and SIGHUP (those not ignored) to
// write out what is pending before the signal ends the process as it would
// have. The runtime frame calls it first; without it, output is buffered.
void Attach() noexcept;

// Writes out everything pending; raises Runtime::Error when the write fails.
void Flush();

// What a write that finds the buffer full calls: Flush, or at a terminal
// takes the byte into the line and writes the line out at its end.
void Spill();

// Spill for a loop that holds the buffer's full position; stores c first in
// the room made and returns the position after it.
char8_t* MakeRoom(char8_t* held, char c);

inline void Put(char c) {
  if (out.pos == out.limit) [[unlikely]]
    Spill();
  *out.pos++ = static_cast<char8_t>(c);
}

// The path of Put(text, length) when the text does not fit in the buffer.
void PutAcross(const char* text, std::size_t length);

inline void Put(const char* text, std::size_t length) {
  if (length <= static_cast<std::size_t>(out.limit - out.pos)) [[likely]] {
    std::memcpy(out.pos, text, length);
    out.pos += length;
    return;
  }
  PutAcross(text, length);
}

// A text shorter than Probe::width with that many bytes readable at `text`:
// one move when the buffer has that much room.
inline void PutShort(const char* text, std::size_t length) {
  if (out.limit - out.pos >= static_cast<std::ptrdiff_t>(Probe::width)) [[likely]] {
    Probe::Copy(out.pos, text);
    out.pos += length;
    return;
  }
  PutAcross(text, length);
}

// As Flush, but returns false instead of raising; pending output is dropped.
bool TryFlush() noexcept;

// What the last failed write met, as "write error: ...".
const char* WriteErrorText() noexcept;

}  // namespace ConsoleOutput
