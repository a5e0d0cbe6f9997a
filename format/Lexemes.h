// A source as the formatter reads it: its tokens and comments in the order
// they stand, each with the lines it spans, so that the layout can tell a
// comment that ends a line from one on a line of its own. The scanner's
// mistakes are not reported here: the compilation reports them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "frontend/Reporter.h"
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

// The source one token at a time, with the comments before it: what it
// holds at once is one token and one run of comments.
class Lexer final : Scanner::CommentListener {
public:
  explicit Lexer(const Frontend::Source& source);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  const std::vector<Lexeme>& Comments() const noexcept { return comments_; }  // before Token()
  const Lexeme& Token() const noexcept { return token_; }                     // endOfInput at the end
  void Advance();  // to the next token and the comments before it

private:
  class Dropped final : public Diagnostics::Sink {
  public:
    bool Take(const Diagnostics::Diagnostic&) override { return true; }
  };
  void Comment(Scanner::Position where, std::string_view text) override;

  Dropped dropped_;
  Frontend::Reporter reporter_{dropped_};
  Names::Table names_;
  Scanner::Scanner scanner_;
  std::vector<Lexeme> comments_;
  Lexeme token_{};
};

// Every token and comment of `source`, the end of the input last.
std::vector<Lexeme> Lex(const Frontend::Source& source);

}  // namespace Format
