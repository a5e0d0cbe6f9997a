// UTF-8 as messages show it: a source is bytes, but its comments may be in
// any language, and a line that a message shows reads as it was written.
#pragma once

#include <cstddef>

namespace Utf8 {

// The length of the well-formed UTF-8 character at `p` (before `end`), its
// code in `code`: 1 to 4, or 0 when the bytes are none (a byte that starts
// no character, a character cut short, an overlong form, a surrogate, a code
// past U+10FFFF).
inline std::size_t CharacterLength(const unsigned char* p, const unsigned char* end, char32_t& code) noexcept {
  unsigned char c = p[0];
  if (c < 0x80) {
    code = c;
    return 1;
  }
  std::size_t length;
  char32_t least;
  if (c >= 0xC2 && c <= 0xDF)
    length = 2, code = c & 0x1F, least = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3, code = c & 0x0F, least = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4, code = c & 0x07, least = 0x10000;
  else
    return 0;
  if (static_cast<std::size_t>(end - p) < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Whether a terminal may be handed `code` as it is: no control character
// (C0, DEL, C1), which could send it commands, and none that moves or
// reorders the text around it (the line and paragraph separators, the
// bidirectional marks and overrides), which could make a line show other
// than it reads.
constexpr bool Printable(char32_t code) noexcept {
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
  if (code == 0x200E || code == 0x200F || code == 0x061C) return false;
  if (code >= 0x2028 && code <= 0x202E) return false;
  if (code >= 0x2066 && code <= 0x2069) return false;
  return true;
}

}  // namespace Utf8
