/*
 * Pulls tokens from the scanner, which hands each comment it passes to Comment, so one Advance
 * gathers a token and the comments before it.
 */
#include "format/Lexemes.h"

#include <algorithm>

namespace Format {

Lexer::Lexer(const Frontend::Source& source) : scanner_(source, names_, reporter_) {
  scanner_.ReportComments(this);
  Advance();
}

void Lexer::Advance() {
  comments_.clear();
  Scanner::Token t = scanner_.Next();
  token_ = {t.symbol, false, t.where.Line(), t.where.Line(), t.text};
}

void Lexer::Comment(Scanner::Position where, std::string_view text) {
  auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  comments_.push_back({Scanner::Symbol::endOfInput, true, where.Line(), where.Line() + lines, text});
}

std::vector<Lexeme> Lex(const Frontend::Source& source) {
  std::vector<Lexeme> all;
  for (Lexer lexer(source);; lexer.Advance()) {
    all.insert(all.end(), lexer.Comments().begin(), lexer.Comments().end());
    all.push_back(lexer.Token());
    // Tested after the insert, so comments behind the last token are kept.
    if (lexer.Token().symbol == Scanner::Symbol::endOfInput) return all;
  }
}

}  // namespace Format
