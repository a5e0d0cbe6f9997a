// The layout itself: the lexemes of a source that has no mistakes, walked by
// the grammar and written out the one way, each comment where it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/Lexemes.h"

namespace Format {

// Where a lexeme went in the laid-out text: its bytes and the lines it spans
// there.
struct Placed {
  std::size_t start;
  std::size_t end;
  std::uint32_t line;
  std::uint32_t lastLine;
};

// The laid-out text, after `prefix` (the source's byte order mark, if any);
// `placed`, when given, gets one entry for each lexeme.
std::string Lay(const std::vector<Lexeme>& lexemes, std::string_view prefix, std::vector<Placed>* placed);

}  // namespace Format
