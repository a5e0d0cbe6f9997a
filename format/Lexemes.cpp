#include "format/Lexemes.h"

#include <algorithm>

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "frontend/Reporter.h"

namespace Format {
namespace {

class Dropped final : public Diagnostics::Sink {
public:
  bool Take(const Diagnostics::Diagnostic&) override { return true; }
};

class Collector final : public Scanner::CommentListener {
public:
  explicit Collector(std::vector<Lexeme>& lexemes) : lexemes_(lexemes) {}
  void Comment(Scanner::Position where, std::string_view text) override {
    auto lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
    lexemes_.push_back({Scanner::Symbol::endOfInput, true, where.Line(), where.Line() + lines, text});
  }

private:
  std::vector<Lexeme>& lexemes_;
};

}  // namespace

std::vector<Lexeme> Lex(const Frontend::Source& source) {
  std::vector<Lexeme> lexemes;
  Dropped dropped;
  Frontend::Reporter reporter(dropped);
  Names::Table names;
  Scanner::Scanner scanner(source, names, reporter);
  Collector comments(lexemes);
  scanner.ReportComments(&comments);
  for (;;) {
    Scanner::Token t = scanner.Next();
    lexemes.push_back({t.symbol, false, t.where.Line(), t.where.Line(), t.text});
    if (t.symbol == Scanner::Symbol::endOfInput) return lexemes;
  }
}

}  // namespace Format
