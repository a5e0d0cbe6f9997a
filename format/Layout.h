// The layout itself: the lexemes of a source that has no mistakes, walked by
// the grammar and written out the one way, each comment where it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/Lexemes.h"

namespace Format {

// A lexeme and where it went in the laid-out text: its bytes and the lines
// it spans there.
struct Placed {
  Lexeme lexeme;
  std::size_t start;
  std::size_t end;
  std::uint32_t line;
  std::uint32_t lastLine;
};

// The source laid out, in `out`; `placed`, when given, gets each lexeme in
// order with where it went (the end of the input last).
void Lay(const Frontend::Source& source, std::string& out, std::vector<Placed>* placed);

}  // namespace Format
