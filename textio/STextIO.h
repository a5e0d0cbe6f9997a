// The console: standard output and standard input, without naming a channel.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/ConsoleOutput.h"
#include "textio/Hold.h"
#include "textio/Text.h"

namespace STextIO {

inline void WriteChar(char ch) { ConsoleOutput::Put(ch); }
inline void WriteChar(Hold& console, char ch) {
  if (console.pos == console.limit) [[unlikely]] {
    console.pos = ConsoleOutput::MakeRoom(console.pos, ch);
    return;
  }
  *console.pos++ = static_cast<char8_t>(ch);
}
inline void WriteLn() { ConsoleOutput::Put('\n'); }
inline void WriteLn(Hold& console) { WriteChar(console, '\n'); }
inline void WriteString(std::string_view s) { ConsoleOutput::Put(s.data(), s.size()); }
// A literal or a buffer: its text, up to the first NUL.
template <std::size_t N>
void WriteString(const char (&s)[N]) {
  if constexpr (N >= Probe::width) {
    if (unsigned nuls = Probe::Matches(s, '\0')) {  // a short text: measured and copied in one probe
      ConsoleOutput::PutShort(s, static_cast<std::size_t>(__builtin_ctz(nuls)));
      return;
    }
  }
  WriteString(TextOf(s));
}

// WriteString on a held console, for a loop that writes line by line.
template <std::size_t N>
void WriteString(Hold& console, const char (&s)[N]) {
  if constexpr (N >= Probe::width) {
    if (unsigned nuls = Probe::Matches(s, '\0')) [[likely]] {
      if (console.limit - console.pos >= static_cast<std::ptrdiff_t>(Probe::width)) [[likely]] {
        Probe::Copy(console.pos, s);
        console.pos += __builtin_ctz(nuls);
        return;
      }
    }
  }
  ConsoleOutput::out.pos = console.pos;
  WriteString(s);
  console.pos = ConsoleOutput::out.pos;
}

// One console line without its mark, at most `capacity` characters of it; the
// rest of a longer line is passed over. Pending output is shown first. At the
// end of the input nothing is stored; a read error raises Runtime::Error.
void ReadString(char* s, std::size_t capacity);
template <std::size_t N>
void ReadString(char (&s)[N]) { ReadString(s, N); }

}  // namespace STextIO
