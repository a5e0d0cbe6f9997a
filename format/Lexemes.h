// A source as the formatter reads it: its tokens and comments in the order
// they stand, each with the lines it spans, so that the layout can tell a
// comment that ends a line from one on a line of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frontend/Scanner.h"
#include "frontend/Source.h"

namespace Format {

struct Lexeme {
  Scanner::Symbol symbol;  // of a token; endOfInput for a comment
  bool comment;
  std::uint32_t line;      // where it starts
  std::uint32_t lastLine;  // where it ends: a comment may span lines
  std::string_view text;   // as written, a comment with its marks
};

// Every token and comment of `source`, the end of the input last. The
// scanner's mistakes are not reported here: the compilation reports them.
std::vector<Lexeme> Lex(const Frontend::Source& source);

}  // namespace Format
