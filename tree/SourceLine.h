// The line of a source that a message shows, with a caret under a column:
//   the source line
//       ^
// Text in UTF-8 shows as it is; control characters and bytes that are not
// UTF-8 show as '?', so that a binary file cannot send the terminal commands;
// a tab stays a tab, in the caret line too. The caret counts a character as
// one place, while the column counts bytes. A long line shows the part
// around the column, between "...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tree/Position.h"

namespace SourceLine {

// The longest part of a line shown, in bytes: a binary or generated file can
// hold lines of megabytes.
inline constexpr std::size_t shownWidth = 160;

// The bytes of the UTF-8 character that starts at `at` (at most `left`), or
// 0 when no valid character starts there.
inline std::size_t CharacterLength(const unsigned char* at, std::size_t left) noexcept {
  unsigned char c = at[0];
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (length > left || at[1] < low || at[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((at[i] & 0xC0) != 0x80) return 0;
  return length;
}

// Appends line `where.Line()` of `text` and the caret line, each with its line end.
inline void Append(std::string& out, std::string_view text, Syntax::Position where) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* line = begin;
  for (std::uint32_t n = 1; n < where.Line() && line < end; ++n) {
    const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    line = lf ? static_cast<const char*>(lf) + 1 : end;
  }
  const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
  const char* lineEnd = lf ? static_cast<const char*>(lf) : end;
  if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;

  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  std::size_t column = where.Column() > 0 ? where.Column() - 1 : 0;  // bytes before the caret
  std::size_t length = static_cast<std::size_t>(lineEnd - line);
  std::size_t from = column > shownWidth / 2 ? column - shownWidth / 2 : 0;
  if (from > length) from = length;
  while (from < length && (bytes[from] & 0xC0) == 0x80) ++from;  // a character's start
  std::size_t to = from + shownWidth < length ? from + shownWidth : length;
  std::string shown, caret;
  if (from > 0) shown += "...", caret += "   ";
  std::size_t i = from;
  while (i < to) {
    unsigned char c = bytes[i];
    std::size_t n = CharacterLength(bytes + i, length - i);
    bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && n == 2 && bytes[i + 1] < 0xA0);  // C0, DEL, C1
    if (c == '\t') {
      shown += '\t';
    } else if (n == 0 || control) {
      shown += '?';
    } else {
      shown.append(line + i, n);
    }
    if (i < column) caret += c == '\t' ? '\t' : ' ';
    i += n == 0 ? 1 : n;
  }
  for (; i < column; ++i) caret += ' ';  // a caret past the line's end
  if (to < length) shown += "...";
  out += shown;
  out += '\n';
  out += caret;
  out += "^\n";
}

}  // namespace SourceLine
