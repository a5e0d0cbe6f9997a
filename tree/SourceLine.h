// The line of a source that a message shows, with a caret under a column:
//   the source line
//       ^
// for the compiler's messages and the run-time errors alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tree/Utf8.h"

namespace SourceLine {

// The longest part of a line that a message shows: a binary or generated file
// can hold lines of megabytes.
inline constexpr std::size_t shownWidth = 160;

// Where line `number` (from 1) of [text, end) starts; `end` past the last.
inline const char* Start(const char* text, const char* end, std::uint32_t number) noexcept {
  const char* line = text;
  for (std::uint32_t n = 1; n < number && line < end; ++n) {
    const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    line = lf ? static_cast<const char*>(lf) + 1 : end;
  }
  return line;
}

// Appends the line that starts at `line` (before `end`) and a caret under
// byte column `column` (from 1), each with its line end; the caret line
// between `caretOn` and `caretOff` when they are given (colour).
// UTF-8 shows as it is, each character one place on the screen, so the caret
// counts a character as one place, while the column counts its bytes. A
// control character, a byte of no character and what could reorder the line
// show as '?', so that a binary file cannot send the terminal commands; a
// tab stays a tab, in the caret line too, so the caret stays under its
// column.
inline void Append(std::string& out, const char* line, const char* end, std::uint32_t column1,
                   const char* caretOn = nullptr, const char* caretOff = nullptr) {
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
  const char* lineEnd = lf ? static_cast<const char*>(lf) : end;
  if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);

  std::size_t column = column1 > 0 ? column1 - 1 : 0;  // bytes before the caret
  std::size_t length = static_cast<std::size_t>(lineEnd - line);
  std::size_t from = column > shownWidth / 2 ? column - shownWidth / 2 : 0;
  if (from > length) from = length;
  for (int k = 0; k < 3 && from > 0 && from < length && continuation(bytes[from]); ++k) --from;
  std::size_t to = from + shownWidth < length ? from + shownWidth : length;
  for (int k = 0; k < 3 && to < length && continuation(bytes[to]); ++k) ++to;  // the last character whole
  std::string shown, caret;
  if (from > 0) shown += "...", caret += "   ";
  for (std::size_t i = from, n; i < to; i += n) {
    char32_t code = 0;
    bool tab = bytes[i] == '\t';
    n = Utf8::CharacterLength(bytes + i, bytes + to, code);
    if (tab)
      shown += '\t';
    else if (n > 0 && Utf8::Printable(code))
      shown.append(line + i, n);
    else
      shown += '?', n = n > 0 ? n : 1;
    if (i + n <= column) caret += tab ? '\t' : ' ';
  }
  for (std::size_t i = to; i < column; ++i) caret += ' ';  // a caret past the line's end
  if (to < length) shown += "...";
  out += shown;
  out += '\n';
  if (caretOn) out += caretOn;
  out += caret;
  out += '^';
  if (caretOff) out += caretOff;
  out += '\n';
}

}  // namespace SourceLine
