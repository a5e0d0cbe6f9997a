#include "textio/TextIO.h"

#include <cstring>


namespace TextIO {

void SkipLineAcross(ChanId cid) {
  Channel& c = *cid;
  while (c.HasByte()) {
    if (c.Mark() < c.end) {
      c.cur = c.mark + 1;
      c.result = IOResult::allRight;
      return;
    }
    c.cur = c.end;
  }
  c.result = IOResult::endOfInput;
}

void ReadCharAcross(ChanId cid, char& ch) {
  Channel& c = *cid;
  if (c.HasByte()) {
    ReadChar(cid, ch);
    return;
  }
  c.result = IOResult::endOfInput;
  ch = '\0';
}

Span Refilled(Channel* channel, const char8_t* cur) {
  channel->cur = cur;
  channel->HasByte();
  return {channel->cur, channel->end};
}

Span SkipLineAcross(Channel* channel, const char8_t* cur) {
  channel->cur = cur;
  SkipLineAcross(ChanId(channel));
  return {channel->cur, channel->end};
}

void ReadRestLineAcross(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  bool sawCharacter = c.CopyToMark(s, capacity);
  if (sawCharacter)
    c.result = IOResult::allRight;
  else
    c.result = c.cur < c.end ? IOResult::endOfLine : IOResult::endOfInput;
}

Span ReadRestLineAcross(Channel* channel, const char8_t* cur, IOResult::ReadResults result, char* s,
                        std::size_t capacity) {
  channel->cur = cur;
  channel->result = result;
  ReadRestLineAcross(ChanId(channel), s, capacity);
  return {channel->cur, channel->end};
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
