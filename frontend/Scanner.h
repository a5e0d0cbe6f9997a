// The scanner: hands out the tokens of a source held whole in memory, each
// with its position. Keywords are recognised in any case; identifiers are
// case-sensitive and interned, so two uses of a name share one Syntax::Name.
// Its own mistakes (a stray character, a number too large, a comment left
// open) are reported as it meets them, and scanning goes on after them.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/Position.h"
#include "frontend/Source.h"
#include "tree/Syntax.h"

namespace Scanner {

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

struct Token {
  Symbol symbol;
  Position where;
  std::string_view text;    // as written
  std::int64_t value;       // of a number (the largest value when it is too large)
  Syntax::Name* name;       // of an identifier
};

// A ':' not followed by '=' comes as `becomes` written ":", unreported: in an
// assignment it can only have meant ":=" (loneColonMessage), in a declaration
// it is a type's mark from another language.
inline bool IsLoneColon(const Token& t) noexcept { return t.symbol == Symbol::becomes && t.text.size() == 1; }
inline constexpr const char* loneColonMessage = "expected ':=' (a ':' alone means nothing)";

// Starts reading `source` from its first byte; the table of names is emptied.
void Start(const Frontend::Source& source);

// The next token; endOfInput at the end, and after it again.
Token Next();

// The token's kind for listings: identifier, number, keyword or symbol.
const char* KindName(Symbol symbol) noexcept;

// How messages show a symbol: "';'", "'begin'", "the end of the file".
const char* Spelling(Symbol symbol) noexcept;

}  // namespace Scanner
