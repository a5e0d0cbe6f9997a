#include "frontend/Scanner.h"

#include <cstring>

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "textio/Runtime.h"

namespace Scanner {
namespace {

// The scanner's place. The source ends in a NUL that is not part of it, so
// the loops below need no test for the end but at a NUL.
const char* p = nullptr;
const char* end = nullptr;
const char* lineStart = nullptr;
std::uint32_t line = 1;

enum Class : std::uint8_t { other, blank, newline, letter, digit, single, special, nul };

constexpr auto classes = [] {
  struct Table {
    Class of[256] = {};
  } t;
  for (int c = 'a'; c <= 'z'; ++c) t.of[c] = letter;
  for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = letter;
  for (int c = '0'; c <= '9'; ++c) t.of[c] = digit;
  for (unsigned char c : {' ', '\t', '\r', '\f'}) t.of[c] = blank;
  t.of[static_cast<unsigned char>('\n')] = newline;
  for (unsigned char c : {'+', '-', '*', '/', '=', '#', ')', ',', ';', '.', '?', '!'}) t.of[c] = single;
  for (unsigned char c : {'<', '>', ':', '(', '{'}) t.of[c] = special;
  t.of[0] = nul;
  return t;
}();

Class ClassOf(char c) { return classes.of[static_cast<unsigned char>(c)]; }

constexpr Symbol SingleSymbol(char c) {
  switch (c) {
    case '+': return Symbol::plus;
    case '-': return Symbol::minus;
    case '*': return Symbol::times;
    case '/': return Symbol::slash;
    case '=': return Symbol::equal;
    case '#': return Symbol::notEqual;
    case ')': return Symbol::rightParen;
    case ',': return Symbol::comma;
    case ';': return Symbol::semicolon;
    case '.': return Symbol::period;
    case '?': return Symbol::query;
    default: return Symbol::bang;
  }
}

Position Here(const char* at) { return Position(line, static_cast<std::uint32_t>(at - lineStart + 1)); }

void NewLine(const char* next) {
  ++line;
  lineStart = next;
}

// Keywords in any case. Only a word of a keyword's length is looked up.
Symbol Keyword(const char* text, std::size_t length) {
  struct Entry {
    std::string_view word;
    Symbol symbol;
  };
  static constexpr Entry entries[] = {
      {"begin", Symbol::beginSym}, {"call", Symbol::callSym},   {"const", Symbol::constSym},
      {"do", Symbol::doSym},       {"else", Symbol::elseSym},   {"end", Symbol::endSym},
      {"if", Symbol::ifSym},       {"odd", Symbol::oddSym},     {"procedure", Symbol::procedureSym},
      {"read", Symbol::readSym},   {"then", Symbol::thenSym},   {"var", Symbol::varSym},
      {"while", Symbol::whileSym}, {"write", Symbol::writeSym},
  };
  if (length < 2 || length > 9) return Symbol::identifier;
  char lower[9];
  for (std::size_t i = 0; i < length; ++i) lower[i] = static_cast<char>(text[i] | 0x20);  // letters and digits only here
  std::string_view word(lower, length);
  for (const Entry& e : entries)
    if (e.word == word) return e.symbol;
  return Symbol::identifier;
}

// Passes a comment that opened at `open` and ends with `close` (one or two
// characters); false when the source ends first.
bool SkipComment(const char* open, std::size_t openLength, const char* close) {
  std::size_t closeLength = std::strlen(close);
  p = open + openLength;
  for (;;) {
    const char* q = p;
    while (*q != close[0] && *q != '\n' && *q != '\0') ++q;
    p = q;
    if (*p == '\0' && p == end) return false;
    if (*p == '\n') {
      NewLine(++p);
    } else if (*p == close[0] && (closeLength == 1 || p[1] == close[1])) {
      p += closeLength;
      return true;
    } else {
      ++p;
    }
  }
}

// Reports a run of characters that cannot start a token, by its first.
void SkipStrayCharacters() {
  const char* start = p;
  auto c = static_cast<unsigned char>(*p);
  if (c >= 0x21 && c < 0x7f)
    Diagnostics::Error(Here(start), "unexpected character '%c'", c);
  else
    Diagnostics::Error(Here(start), "unexpected character '\\x%02X'", c);
  do ++p;
  while (p < end && (ClassOf(*p) == other || (*p == '\0')));
}

}  // namespace

void Start(const Frontend::Source& source) {
  p = lineStart = source.text;
  end = source.text + source.size;
  line = 1;
  Names::Reset();
}

Token Next() {
  for (;;) {
    switch (ClassOf(*p)) {
      case blank:
        ++p;
        continue;
      case newline:
        NewLine(++p);
        continue;
      case nul:
        if (p == end) return {Symbol::endOfInput, Here(p), {}, 0, nullptr};
        SkipStrayCharacters();
        continue;
      case other:
        SkipStrayCharacters();
        continue;
      case letter: {
        const char* start = p;
        do ++p;
        while (ClassOf(*p) == letter || ClassOf(*p) == digit);
        auto length = static_cast<std::size_t>(p - start);
        Symbol symbol = Keyword(start, length);
        Syntax::Name* name = nullptr;
        if (symbol == Symbol::identifier) name = Names::Intern(start, static_cast<std::uint32_t>(length));
        return {symbol, Here(start), {start, length}, 0, name};
      }
      case digit: {
        const char* start = p;
        std::uint64_t value = 0;
        bool tooLarge = false;
        do {
          unsigned d = static_cast<unsigned>(*p - '0');
          if (value > (std::uint64_t{INT64_MAX} - d) / 10) tooLarge = true;
          else value = value * 10 + d;
          ++p;
        } while (ClassOf(*p) == digit);
        if (tooLarge) {
          Diagnostics::Error(Here(start), "number too large (the largest is 9223372036854775807)");
          value = INT64_MAX;
        }
        return {Symbol::number, Here(start), {start, static_cast<std::size_t>(p - start)},
                static_cast<std::int64_t>(value), nullptr};
      }
      case single: {
        const char* start = p++;
        return {SingleSymbol(*start), Here(start), {start, 1}, 0, nullptr};
      }
      case special: {
        const char* start = p;
        Symbol symbol;
        switch (*p++) {
          case '<':
            symbol = *p == '=' ? (++p, Symbol::lessOrEqual) : *p == '>' ? (++p, Symbol::notEqual) : Symbol::less;
            break;
          case '>':
            symbol = *p == '=' ? (++p, Symbol::greaterOrEqual) : Symbol::greater;
            break;
          case ':':
            // A lone ':' can only have meant ":=", but what to say about it
            // depends on where it stands, which the reader of the token knows.
            if (*p == '=') ++p;
            symbol = Symbol::becomes;
            break;
          case '(':
            if (*p != '*') {
              symbol = Symbol::leftParen;
              break;
            }
            [[fallthrough]];
          default: {  // "(*" or "{": a comment
            Position opened = Here(start);
            bool braces = *start == '{';
            if (!SkipComment(start, braces ? 1 : 2, braces ? "}" : "*)")) {
              Diagnostics::Error(opened, "comment not closed (it opens here with '%s')", braces ? "{" : "(*");
            }
            continue;
          }
        }
        return {symbol, Here(start), {start, static_cast<std::size_t>(p - start)}, 0, nullptr};
      }
    }
  }
}

const char* KindName(Symbol symbol) noexcept {
  switch (symbol) {
    case Symbol::identifier: return "identifier";
    case Symbol::number: return "number";
    case Symbol::endOfInput: return "end";
    default: return symbol < Symbol::plus ? "keyword" : "symbol";
  }
}

const char* Spelling(Symbol symbol) noexcept {
  static constexpr const char* spellings[symbolCount] = {
      "the end of the file", "a name", "a number", "'begin'", "'call'", "'const'", "'do'", "'else'", "'end'",
      "'if'", "'odd'", "'procedure'", "'read'", "'then'", "'var'", "'while'", "'write'", "'+'", "'-'", "'*'",
      "'/'", "'='", "'#'", "'<'", "'<='", "'>'", "'>='", "'('", "')'", "','", "';'", "'.'", "':='", "'?'", "'!'",
  };
  return spellings[static_cast<int>(symbol)];
}

namespace {
// The tree module starts after a module of this name; the scanner is it.
const Runtime::Module scanner{"Scanner", nullptr, nullptr, {"Storage"}};
}  // namespace

}  // namespace Scanner
