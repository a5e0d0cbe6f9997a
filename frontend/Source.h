// A PL/0 source, read whole into memory through the text channel layer: the
// scanner then works on one contiguous text, and every message can show the
// line of its mistake.
#pragma once

#include <cstddef>

namespace Frontend {

struct Source {
  const char* name;  // as messages show it: the path as given, or <stdin>
  const char* text;  // `size` bytes, followed by a NUL that is not part of them
  std::size_t size;
};

// A UTF-8 byte-order mark, which some editors write at the start of a file:
// passed over, so that the first line's columns count from after it. Its
// length at the start of `source`: 3 or 0.
inline std::size_t ByteOrderMarkLength(const Source& source) noexcept {
  return source.size >= 3 && source.text[0] == '\xEF' && source.text[1] == '\xBB' && source.text[2] == '\xBF' ? 3 : 0;
}

// Reads the file at `path`, or standard input for "-". On failure writes
// "korvel: cannot open 'PATH': REASON" (or "cannot read") on standard error
// and returns false.
bool LoadSource(const char* path, Source& source);

}  // namespace Frontend
