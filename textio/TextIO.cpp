#include "textio/TextIO.h"

#include <cstring>

namespace TextIO {
namespace {

// A slow path hands the caller's cursor to the channel, and returns the
// channel's, a field at a time: the caller has just stored the fields one by
// one, and a wider load of them would wait until those stores are done.
void Give(Channel& channel, const Cursor& at) noexcept {
  channel.cur = at.cur;
  channel.mark = at.mark;
  channel.end = at.end;
  channel.result = at.result;
}
Cursor Taken(const Channel& channel) noexcept { return {channel.cur, channel.mark, channel.end, channel.result}; }

}  // namespace

Cursor Refilled(Channel& channel, const Cursor& at) {
  Give(channel, at);
  channel.HasByte();
  return Taken(channel);
}

Cursor SkipLineAcross(Channel& channel, const Cursor& at) {
  Channel& c = channel;
  Give(c, at);
  while (c.HasByte()) {
    if (c.Mark() < c.end) {
      c.cur = c.mark + 1;
      c.result = IOResult::allRight;
      return Taken(c);
    }
    c.cur = c.end;
  }
  c.result = IOResult::endOfInput;
  return Taken(c);
}

Cursor ReadRestLineAcross(Channel& channel, const Cursor& at, char* s, std::size_t capacity) {
  Channel& c = channel;
  Give(c, at);
  bool sawCharacter = c.CopyToMark(s, capacity);
  if (sawCharacter)
    c.result = IOResult::allRight;
  else
    c.result = c.cur < c.end ? IOResult::endOfLine : IOResult::endOfInput;
  return Taken(c);
}

std::size_t ReadBytes(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  std::size_t stored = 0;
  while (stored < capacity && c.HasByte()) {
    auto n = static_cast<std::size_t>(c.end - c.cur);
    if (n > capacity - stored) n = capacity - stored;
    std::memcpy(s + stored, c.cur, n);
    stored += n;
    c.cur += n;  // past the mark, if any: it is found again when wanted
  }
  c.result = stored > 0 ? IOResult::allRight : IOResult::endOfInput;
  return stored;
}

void ReadToken(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  auto blank = [](char8_t b) { return b == ' ' || b == '\t'; };
  while (c.HasByte() && blank(*c.cur)) c.Step();
  std::size_t stored = 0;
  while (c.HasByte() && *c.cur != '\n' && !blank(*c.cur)) {
    if (stored < capacity) s[stored++] = static_cast<char>(*c.cur);
    c.Step();
  }
  if (stored < capacity) s[stored] = '\0';
  if (stored > 0)
    c.result = IOResult::allRight;
  else
    c.result = c.cur < c.end ? IOResult::endOfLine : IOResult::endOfInput;
}

}  // namespace TextIO
