/*
 * Copies a line piece by piece, since it may run over several refills; a second call without
 * stepping past the line mark copies nothing and returns false.
 */
#include "textio/ChannelText.h"

#include <cstring>

bool CopyToMark(Channel& c, char* s, std::size_t capacity) {
  std::size_t stored = 0;
  bool sawCharacter = false;
  while (c.HasByte()) {
    std::size_t n = static_cast<std::size_t>(c.Mark() - c.cur);
    std::size_t kept = n < capacity - stored ? n : capacity - stored;
    std::memcpy(s + stored, c.cur, kept);
    stored += kept;
    sawCharacter |= n > 0;
    c.cur = c.mark;
    if (c.cur < c.end) break;  // at the line mark
  }
  if (stored < capacity) s[stored] = '\0';
  return sawCharacter;
}
