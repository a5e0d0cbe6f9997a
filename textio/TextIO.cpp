#include "textio/TextIO.h"

#include <cstring>

#include "textio/ChannelText.h"

namespace TextIO {

void SkipLineAcross(ChanId cid) {
  Channel& c = *cid;
  while (c.HasByte()) {
    if (c.mark < c.end) {
      c.cur = c.mark + 1;
      c.FindMark();
      c.result = IOResult::allRight;
      return;
    }
    c.cur = c.end;
  }
  c.result = IOResult::endOfInput;
}

namespace {
void HandBack(Channel* channel, Span at) {
  channel->cur = at.cur;
  channel->mark = at.mark;
}
Span SpanOf(const Channel* channel) { return {channel->cur, channel->mark}; }
}  // namespace

Span ReadyAtMark(Channel* channel, Span at) {
  HandBack(channel, at);
  channel->ReadyAtMark();
  return SpanOf(channel);
}

Span SkipLineAcross(Channel* channel, Span at) {
  HandBack(channel, at);
  SkipLineAcross(ChanId(channel));
  return SpanOf(channel);
}

void ReadRestLineAcross(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  bool sawCharacter = CopyToMark(c, s, capacity);
  if (sawCharacter)
    c.result = IOResult::allRight;
  else
    c.result = c.cur < c.end ? IOResult::endOfLine : IOResult::endOfInput;
}

std::size_t ReadBytes(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  std::size_t stored = 0;
  while (stored < capacity && c.HasByte()) {
    auto n = static_cast<std::size_t>(c.end - c.cur);
    if (n > capacity - stored) n = capacity - stored;
    std::memcpy(s + stored, c.cur, n);
    stored += n;
    c.cur += n;
    if (c.mark < c.cur) c.FindMark();
  }
  c.result = stored > 0 ? IOResult::allRight : IOResult::endOfInput;
  return stored;
}

void ReadToken(ChanId cid, char* s, std::size_t capacity) {
  Channel& c = *cid;
  auto blank = [](char8_t b) { return b == ' ' || b == '\t'; };
  while (c.HasByte() && c.cur < c.mark && blank(*c.cur)) c.Step();
  std::size_t stored = 0;
  while (c.HasByte() && c.cur < c.mark && !blank(*c.cur)) {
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
