#include "frontend/TextEscapes.h"

#include <cstddef>
#include <cstdint>

namespace TextEscapes {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence of two to four bytes at
// `at`, or 0: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t SequenceAt(std::string_view text, std::size_t at) noexcept {
  auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  auto continues = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    unsigned b = byte(i);
    return b >= low && b <= high;
  };
  unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
  }
  return 0;
}

// `text` quoted, each ASCII character given to `ascii` (which appends it as
// the format wants), each well-formed sequence beyond ASCII as it is, and
// each other byte as U+FFFD.
template <class Ascii>
void Append(std::string& out, std::string_view text, Ascii ascii) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ascii(out, static_cast<char>(b));
      ++i;
    } else if (std::size_t length = SequenceAt(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += replacement;
      ++i;
    }
  }
  out += '"';
}

}  // namespace

void AppendJson(std::string& out, std::string_view text) {
  Append(out, text, [](std::string& o, char c) {
    switch (c) {
      case '"': o += "\\\""; return;
      case '\\': o += "\\\\"; return;
      case '\b': o += "\\b"; return;
      case '\f': o += "\\f"; return;
      case '\n': o += "\\n"; return;
      case '\r': o += "\\r"; return;
      case '\t': o += "\\t"; return;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr char hex[] = "0123456789abcdef";
          o += "\\u00";
          o += hex[(c >> 4) & 0xF];
          o += hex[c & 0xF];
        } else {
          o += c;
        }
    }
  });
}

void AppendDot(std::string& out, std::string_view text) {
  Append(out, text, [](std::string& o, char c) {
    switch (c) {
      case '"': o += "\\\""; return;
      case '\\': o += "\\\\"; return;
      case '\n': o += "\\n"; return;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          o += replacement;
        else
          o += c;
    }
  });
}

}  // namespace TextEscapes
