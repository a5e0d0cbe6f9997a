/*
 * Turns places counted in the client's units into byte offsets and back, over a table of line
 * starts rebuilt after each edit. Offset and PlaceOf find the line first and then count along it,
 * in UTF-16 both stepping by SequenceLength, so that an offset at a character's edge within a line
 * survives the trip both ways. PlaceOf also keeps its last answer, so questions in text order need
 * not recount a line from its start.
 */
#include "lsp/Text.h"

#include <algorithm>

namespace Lsp {

std::size_t SequenceLength(const char* p, const char* end) noexcept {
  auto lead = static_cast<unsigned char>(*p);
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 1;
  // A sequence cut off by `end` counts byte by byte: E2 82 without its third byte is two steps of
  // 1.
  if (length > static_cast<std::size_t>(end - p)) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
  return length;
}

void Text::FindLines() {
  lineStarts_.assign(1, 0);
  // The remembered place belongs to the old content; kept, it would make PlaceOf count on from a
  // wrong unit.
  lastOffset_ = 0;
  last_ = {};
  const std::size_t size = content_.size();
  for (std::size_t i = 0; i < size; ++i) {
    char c = content_[i];
    // In CR LF only the LF starts a line: for "a\r\nb" the starts are 0 and 3.
    if (c == '\n' || (c == '\r' && (i + 1 == size || content_[i + 1] != '\n'))) lineStarts_.push_back(i + 1);
  }
}

std::size_t Text::LineEnd(std::uint32_t line) const noexcept {
  if (line + 1 >= lineStarts_.size()) return content_.size();
  std::size_t end = lineStarts_[line + 1] - 1;  // the LF or lone CR
  // An empty first line has `end` 0; the check against the line's start keeps it from reading
  // before the text.
  if (content_[end] == '\n' && end > lineStarts_[line] && content_[end - 1] == '\r') --end;
  return end;
}

std::uint32_t Text::LineOf(std::size_t offset) const noexcept {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<std::uint32_t>(after - lineStarts_.begin() - 1);
}

std::uint32_t Text::Units(std::size_t from, std::size_t to, Encoding encoding) const noexcept {
  if (encoding == Encoding::utf8) return static_cast<std::uint32_t>(to - from);
  const char* p = content_.data() + from;
  const char* end = content_.data() + to;
  std::uint32_t units = 0;
  while (p < end) {
    std::size_t length = SequenceLength(p, end);
    units += length == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
    p += length;
  }
  return units;
}

std::size_t Text::Offset(Place place, Encoding encoding) const noexcept {
  if (place.line >= lineStarts_.size()) return content_.size();
  std::size_t start = lineStarts_[place.line];
  std::size_t end = LineEnd(place.line);
  if (encoding == Encoding::utf8) return start + std::min<std::size_t>(place.character, end - start);
  const char* base = content_.data();
  std::size_t at = start;
  std::uint32_t units = 0;
  while (at < end) {
    std::size_t length = SequenceLength(base + at, base + end);
    std::uint32_t width = length == 4 ? 2 : 1;
    if (units + width > place.character) break;  // inside a pair: before it
    units += width;
    at += length;
  }
  return at;
}

Place Text::PlaceOf(std::size_t offset, Encoding encoding) const noexcept {
  offset = std::min(offset, content_.size());
  std::uint32_t line = LineOf(offset);
  offset = std::min(offset, LineEnd(line));  // inside a CR LF: at the line's end
  // Counting on holds only forward, on the same line and in the same units; otherwise the count
  // starts at the line's start.
  bool onward = line == last_.line && offset >= lastOffset_ && encoding == lastEncoding_;
  std::size_t from = onward ? lastOffset_ : lineStarts_[line];
  Place place{line, (onward ? last_.character : 0) + Units(from, offset, encoding)};
  lastOffset_ = offset;
  last_ = place;
  lastEncoding_ = encoding;
  return place;
}

void Text::Replace(std::size_t from, std::size_t to, std::string_view with) {
  from = std::min(from, content_.size());
  // `from` is clamped first, as std::clamp needs its lower bound at or below its upper.
  to = std::clamp(to, from, content_.size());
  content_.replace(from, to - from, with);
  FindLines();
}

}  // namespace Lsp
