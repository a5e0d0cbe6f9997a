// A document's text as the protocol sees it: lines ended by LF, CR LF or a
// lone CR, and a place on a line counted in code units of the encoding agreed
// at start-up (UTF-8 bytes, or UTF-16 units). Everything behind the protocol
// works in byte offsets; these convert at its edge, and clamp what lies past
// a line's end or the text's, as the protocol asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lsp {

enum class Encoding { utf8, utf16 };

struct Place {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
};

class Text {
public:
  explicit Text(std::string content = {}) : content_(std::move(content)) { FindLines(); }

  const std::string& Content() const noexcept { return content_; }
  std::size_t Size() const noexcept { return content_.size(); }

  std::size_t Offset(Place place, Encoding encoding) const noexcept;
  Place PlaceOf(std::size_t offset, Encoding encoding) const noexcept;
  // The units of `encoding` in the bytes [from, to) of one line.
  std::uint32_t Units(std::size_t from, std::size_t to, Encoding encoding) const noexcept;

  std::uint32_t LineCount() const noexcept { return static_cast<std::uint32_t>(lineStarts_.size()); }
  std::size_t LineStart(std::uint32_t line) const noexcept { return lineStarts_[line]; }
  // Just before the line's end mark.
  std::size_t LineEnd(std::uint32_t line) const noexcept;
  std::uint32_t LineOf(std::size_t offset) const noexcept;

  void Replace(std::size_t from, std::size_t to, std::string_view with);

private:
  void FindLines();

  std::string content_;
  std::vector<std::size_t> lineStarts_;  // at least one: the first line's
  // The last place found, to count on from: answers give places in the
  // order of the text, and a line may be a million tokens long.
  mutable std::size_t lastOffset_ = 0;
  mutable Place last_;
  mutable Encoding lastEncoding_ = Encoding::utf8;
};

// The length of the UTF-8 sequence that starts at `p` (before `end`), or 1
// for a byte that starts none: such a byte is one unit of either encoding, as
// a client that shows it as a replacement character counts it.
std::size_t SequenceLength(const char* p, const char* end) noexcept;

}  // namespace Lsp
