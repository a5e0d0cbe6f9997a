// The scanner: hands out the tokens of a source held whole in memory, each
// with its position. Keywords are recognised in any case; identifiers are
// case-sensitive and interned, so two uses of a name share one Syntax::Name.
// Its own mistakes (a stray character, a number too large, a comment left
// open) are reported as it meets them, and scanning goes on after them.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/Names.h"
#include "frontend/Reporter.h"
#include "frontend/Source.h"
#include "tree/Position.h"
#include "tree/Syntax.h"

namespace Scanner {

using Syntax::Position;

// Order: the keywords from beginSym to writeSym (IsKeyword), bang last
// (symbolCount); Spelling's table follows this order, and the scanner's
// table of keywords is checked against both.
enum class Symbol : std::uint8_t {
  endOfInput,
  identifier,
  number,
  // keywords
  beginSym, callSym, constSym, doSym, elseSym, endSym, ifSym, oddSym, procedureSym, readSym, thenSym,
  varSym, whileSym, writeSym,
  // symbols
  plus, minus, times, slash, equal, notEqual, less, lessOrEqual, greater, greaterOrEqual,
  leftParen, rightParen, comma, semicolon, period, becomes, query, bang,
};
inline constexpr int symbolCount = static_cast<int>(Symbol::bang) + 1;
constexpr bool IsKeyword(Symbol s) noexcept { return s >= Symbol::beginSym && s <= Symbol::writeSym; }
inline constexpr int keywordCount = static_cast<int>(Symbol::writeSym) - static_cast<int>(Symbol::beginSym) + 1;

struct Token {
  Symbol symbol;
  bool habit;  // written as another language has it (Habit)
  Position where;
  std::string_view text;    // as written
  std::int64_t value;       // of a number (the largest value when it is too large)
  Syntax::Name* name;       // of an identifier

  // Just after the token: a token is written on one line.
  Position End() const noexcept { return where.Plus(static_cast<std::uint32_t>(text.size())); }
};

// Habits of other languages come as the symbol they meant, unreported, with
// their text as written: a ':' not followed by '=' as `becomes` written ":"
// (in an assignment it can only have meant ":=", in a declaration it is a
// type's mark), "!=" as `notEqual` and "==" as `equal`. None of them is ever
// PL/0, so the reader of the token reports it: Habit says what to say where
// the place adds nothing to it.
inline bool IsLoneColon(const Token& t) noexcept { return t.symbol == Symbol::becomes && t.text.size() == 1; }
inline bool IsDoubleEqual(const Token& t) noexcept { return t.symbol == Symbol::equal && t.text.size() == 2; }
inline constexpr const char* loneColonMessage = "expected ':=' (a ':' alone means nothing)";
inline const char* Habit(const Token& t) noexcept {
  if (!t.habit) return nullptr;
  if (IsLoneColon(t)) return loneColonMessage;
  if (IsDoubleEqual(t)) return "unexpected '==': use '='";
  if (t.symbol == Symbol::notEqual && t.text == "!=") return "unexpected '!=': use '#' or '<>' for 'not equal'";
  return nullptr;
}

// Told of each comment as the scanner passes it, by a caller that asks (a
// formatter, an editor's server): `text` is the whole comment with its marks
// (to the source's end when it is left open), `where` its first character.
class CommentListener {
public:
  virtual void Comment(Position where, std::string_view text) = 0;

protected:
  ~CommentListener() = default;
};

// Reads one source, from its first byte, interning its identifiers in
// `names` and reporting its own mistakes to `reporter`.
class Scanner {
public:
  Scanner(const Frontend::Source& source, Names::Table& names, Frontend::Reporter& reporter) noexcept
      : p_(source.text + Frontend::ByteOrderMarkLength(source)),
        end_(source.text + source.size),
        lineStart_(p_),
        names_(names),
        reporter_(reporter) {}

  // The next token; endOfInput at the end, and after it again.
  Token Next();

  // The comments passed from now on go to `listener` too (none: nullptr).
  void ReportComments(CommentListener* listener) noexcept { comments_ = listener; }

private:
  Position Here(const char* at) const noexcept {
    return Position(line_, static_cast<std::uint32_t>(at - lineStart_ + 1));
  }
  void NewLine(const char* next) noexcept {
    ++line_;
    lineStart_ = next;
  }
  // Passes a comment that opened at `open` and ends with `close` (one or two
  // characters); false when the source ends first.
  bool SkipComment(const char*& p, const char* open, std::size_t openLength, const char* close);
  // Reports a run of characters that cannot start a token, by its first;
  // where the run ends.
  const char* SkipStrayCharacters(const char* p);

  // The source ends in a NUL that is not part of it, so the loops need no
  // test for the end but at a NUL.
  const char* p_;
  const char* end_;
  const char* lineStart_;
  std::uint32_t line_ = 1;
  Names::Table& names_;
  Frontend::Reporter& reporter_;
  CommentListener* comments_ = nullptr;
};

// The token's kind for listings: identifier, number, keyword or symbol.
const char* KindName(Symbol symbol) noexcept;

// How messages show a symbol: "';'", "'begin'", "the end of the file".
const char* Spelling(Symbol symbol) noexcept;

}  // namespace Scanner
