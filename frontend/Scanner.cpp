/*
 * Turns the source text into tokens, one for each call of Next, which picks its branch by the
 * class of the character at hand. Blanks, newlines, comments and stray characters are used up
 * within the call, so the caller sees only tokens. Words are looked up as keywords first and
 * become names otherwise. The loops rely on a '\0' standing at end_ to stop them, so most of them
 * look ahead without comparing pointers; a '\0' before end_ is ordinary bad input.
 */
#include "frontend/Scanner.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "tree/Utf8.h"
#include "textio/Runtime.h"

namespace Scanner {
namespace {

using Hides = Frontend::Reporter::Hides;

// What a character can begin. `other` has to stay first: as 0 it is what the table gives each byte
// it does not list, such as '_', '@' and those from 0x80 up.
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
  for (unsigned char c : {'+', '-', '*', '/', '#', ')', ',', ';', '.', '?'}) t.of[c] = single;
  for (unsigned char c : {'<', '>', ':', '(', '{', '!', '='}) t.of[c] = special;
  t.of[0] = nul;
  return t;
}();

// The cast matters where char is signed: the byte 0xC3 would otherwise index at -61.
Class ClassOf(char c) { return classes.of[static_cast<unsigned char>(c)]; }

// Next calls this only for the class `single`, which has neither '=' nor '!'; those two are
// answered for the check of the spellings below. Any unlisted character comes out as bang, so one
// added to `single` needs a case here too.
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

// How messages show each symbol, in the order of Symbol.
constexpr const char* spellings[] = {
    "the end of the file", "a name", "a number", "'begin'", "'call'", "'const'", "'do'", "'else'", "'end'",
    "'if'", "'odd'", "'procedure'", "'read'", "'then'", "'var'", "'while'", "'write'", "'+'", "'-'", "'*'",
    "'/'", "'='", "'#'", "'<'", "'<='", "'>'", "'>='", "'('", "')'", "','", "';'", "'.'", "':='", "'?'", "'!'",
};
constexpr std::string_view SpellingOf(Symbol s) { return spellings[static_cast<int>(s)]; }
static_assert(std::size(spellings) == symbolCount, "a spelling for each symbol");
// The count alone would not notice two spellings swapped, so some are checked by place.
static_assert(SpellingOf(Symbol::identifier) == "a name" && SpellingOf(Symbol::beginSym) == "'begin'" &&
                  SpellingOf(Symbol::writeSym) == "'write'" && SpellingOf(Symbol::plus) == "'+'" &&
                  SpellingOf(Symbol::greaterOrEqual) == "'>='" && SpellingOf(Symbol::leftParen) == "'('" &&
                  SpellingOf(Symbol::becomes) == "':='" && SpellingOf(Symbol::bang) == "'!'",
              "the spellings in the order of Symbol");
// A single character's symbol is spelt as that character.
static_assert([] {
  for (char c : {'+', '-', '*', '/', '=', '#', ')', ',', ';', '.', '?', '!'}) {
    std::string_view spelling = SpellingOf(SingleSymbol(c));
    // Three characters: the quote, the character itself and the closing quote.
    if (spelling.size() != 3 || spelling[1] != c) return false;
  }
  return true;
}());

// Keywords in any case: a word is compared only with the keywords of its
// first letter and length.
Symbol Keyword(const char* text, std::size_t length) {
  struct Entry {
    std::string_view word;
    Symbol symbol;
  };
  // Its empty word matches nothing, because lengths below 2 return before the table is read.
  static constexpr Entry none{"", Symbol::identifier};
  // Two places a letter are enough while no three keywords share one; a third would need wider
  // rows.
  static constexpr Entry entries[26][2] = {
      /* a */ {none, none}, /* b */ {{"begin", Symbol::beginSym}, none},
      /* c */ {{"call", Symbol::callSym}, {"const", Symbol::constSym}}, /* d */ {{"do", Symbol::doSym}, none},
      /* e */ {{"else", Symbol::elseSym}, {"end", Symbol::endSym}}, /* f */ {none, none}, /* g */ {none, none},
      /* h */ {none, none}, /* i */ {{"if", Symbol::ifSym}, none}, /* j */ {none, none}, /* k */ {none, none},
      /* l */ {none, none}, /* m */ {none, none}, /* n */ {none, none}, /* o */ {{"odd", Symbol::oddSym}, none},
      /* p */ {{"procedure", Symbol::procedureSym}, none}, /* q */ {none, none},
      /* r */ {{"read", Symbol::readSym}, none}, /* s */ {none, none}, /* t */ {{"then", Symbol::thenSym}, none},
      /* u */ {none, none}, /* v */ {{"var", Symbol::varSym}, none},
      /* w */ {{"while", Symbol::whileSym}, {"write", Symbol::writeSym}}, /* x */ {none, none},
      /* y */ {none, none}, /* z */ {none, none},
  };
  // Each keyword once, under its first letter, spelt as Spelling has it.
  static_assert([] {
    int keywords = 0;
    for (int letter = 0; letter < 26; ++letter)
      for (const Entry& e : entries[letter]) {
        if (e.symbol == Symbol::identifier) continue;
        std::string_view spelling = SpellingOf(e.symbol);
        if (!IsKeyword(e.symbol) || e.word[0] != 'a' + letter || spelling.substr(1, spelling.size() - 2) != e.word)
          return false;
        ++keywords;
      }
    // Without the total, a keyword missing from the table would pass the loop unseen.
    return keywords == keywordCount;
  }());
  // The shortest keywords have two letters ("do", "if") and the longest nine ("procedure").
  if (length < 2 || length > 9) return Symbol::identifier;
  // Setting bit 0x20 makes 'B' (0x42) into 'b' (0x62), which gives row 1, and leaves small letters
  // as they are.
  unsigned first = static_cast<unsigned>((text[0] | 0x20) - 'a');  // a letter: a word starts with one
  for (const Entry& e : entries[first]) {
    if (e.word.size() != length) continue;
    // The row already settled the first letter. Of two words of one length the second still gets
    // its turn: "write" leaves "while" at 'r' against 'h', then matches in full.
    std::size_t i = 1;
    while (i < length && (text[i] | 0x20) == e.word[i]) ++i;  // letters and digits only here
    if (i == length) return e.symbol;
  }
  return Symbol::identifier;
}

}  // namespace

// Moves p just past the closing mark and returns true, or leaves it at end_ and returns false. The
// first closing mark ends the comment, so comments do not nest. `close` must be one or two
// characters long, as no more are compared.
bool Scanner::SkipComment(const char*& p, const char* open, std::size_t openLength, const char* close) {
  std::size_t closeLength = std::strlen(close);
  // Starting past the whole opening mark keeps the '*' of "(*)" from counting as the start of
  // "*)".
  p = open + openLength;
  for (;;) {
    const char* q = p;
    while (*q != close[0] && *q != '\n' && *q != '\0') ++q;
    p = q;
    // A '\0' before end_ is part of the comment and is stepped over by the last branch.
    if (*p == '\0' && p == end_) return false;
    if (*p == '\n') {
      NewLine(++p);
    } else if (*p == close[0] && (closeLength == 1 || p[1] == close[1])) {
      p += closeLength;
      return true;
    } else {
      // One character only, so that in "**)" the second '*' is still tried as the start of the
      // mark.
      ++p;
    }
  }
}

// Reports the first character of a run that can begin no token and skips the whole run, so "@@@"
// costs one message. At least one character is always consumed, so p must be before end_.
const char* Scanner::SkipStrayCharacters(const char* p) {
  const char* start = p;
  auto c = static_cast<unsigned char>(*p);
  Position at = Here(start);
  char32_t code;
  std::size_t length = Utf8::CharacterLength(reinterpret_cast<const unsigned char*>(p),
                                             reinterpret_cast<const unsigned char*>(end_), code);
  // Visible ASCII is shown as itself; what is neither that nor a printable longer character is
  // shown as its byte in hex, such as '\x01'.
  if (c >= 0x21 && c < 0x7f)
    reporter_.ScanError(Hides::nothing, at, at.Plus(1), "unexpected character '%c'", c);
  else if (length > 1 && Utf8::Printable(code))  // a letter of another language, as it was written
    reporter_.ScanError(Hides::nothing, at, at.Plus(static_cast<std::uint32_t>(length)), "unexpected character '%.*s'",
                        static_cast<int>(length), p);
  else
    reporter_.ScanError(Hides::nothing, at, at.Plus(1), "unexpected character '\\x%02X'", c);
  // Bytes from 0x80 up are all of class `other`, so the later bytes of a longer character go with
  // its first and are not reported again.
  do ++p;
  while (p < end_ && (ClassOf(*p) == other || (*p == '\0')));
  return p;
}

// In the switch, `continue` starts over at the new p and `return` hands out a token. Each return
// needs p_ set first, since the next call resumes from there.
Token Scanner::Next() {
  const char* p = p_;  // in a register; written back with each token
  for (;;) {
    switch (ClassOf(*p)) {
      case blank:
        ++p;
        continue;
      case newline:
        NewLine(++p);
        continue;
      case nul:
        // p stays at the end, so each further call gives endOfInput again.
        if (p == end_) {
          p_ = p;
          return {Symbol::endOfInput, false, Here(p), {}, 0, nullptr};
        }
        p = SkipStrayCharacters(p);
        continue;
      case other:
        p = SkipStrayCharacters(p);
        continue;
      case letter: {
        const char* start = p;
        do ++p;
        while (ClassOf(*p) == letter || ClassOf(*p) == digit);
        auto length = static_cast<std::size_t>(p - start);
        Symbol symbol = Keyword(start, length);
        Syntax::Name* name = nullptr;
        // Only words that are not keywords are interned; a keyword's token carries a null name.
        if (symbol == Symbol::identifier) name = names_.Intern(start, static_cast<std::uint32_t>(length));
        p_ = p;
        return {symbol, false, Here(start), {start, length}, 0, name};
      }
      case digit: {
        const char* start = p;
        std::uint64_t value = 0;
        bool tooLarge = false;
        do {
          unsigned d = static_cast<unsigned>(*p - '0');
          // Tests before multiplying, so value never passes INT64_MAX. After 922337203685477580 a
          // 7 still fits, as the limit is that same number; with an 8 the limit is one less and
          // the number is too large. The remaining digits are consumed all the same.
          if (value > (std::uint64_t{INT64_MAX} - d) / 10) tooLarge = true;
          else value = value * 10 + d;
          ++p;
        } while (ClassOf(*p) == digit);
        if (ClassOf(*p) == letter) {
          // "1x": no rule has a number and a name side by side, so it was
          // meant as a name, and is taken as one. A keyword may follow a
          // number unspaced ("if x = 1then").
          const char* q = p;
          do ++q;
          while (ClassOf(*q) == letter || ClassOf(*q) == digit);
          // q only looks ahead. For "1then" p stays on the 't', the number 1 is returned, and the
          // next call reads the keyword.
          if (Keyword(p, static_cast<std::size_t>(q - p)) == Symbol::identifier) {
            auto length = static_cast<std::uint32_t>(q - start);
            // A text of over 40 characters is shown as its first 37 and "...", while the token and
            // the interned name keep all of it.
            reporter_.ScanError(Hides::nothing, Here(start), Here(q),
                                "'%.*s%s' is not a name: a name begins with a letter",
                                length > 40 ? 37 : static_cast<int>(length), start, length > 40 ? "..." : "");
            p_ = q;
            return {Symbol::identifier, false, Here(start), {start, length}, 0, names_.Intern(start, length)};
          }
        }
        if (tooLarge) {
          reporter_.ScanError(Hides::nothing, Here(start), Here(p),
                              "number too large (the largest is 9223372036854775807)");
          // The token still comes out as a number, so the parser sees no gap where it stood.
          value = INT64_MAX;
        }
        p_ = p;
        return {Symbol::number,
                false,
                Here(start),
                {start, static_cast<std::size_t>(p - start)},
                static_cast<std::int64_t>(value),
                nullptr};
      }
      case single: {
        const char* start = p++;
        p_ = p;
        return {SingleSymbol(*start), false, Here(start), {start, 1}, 0, nullptr};
      }
      case special: {
        const char* start = p;
        Symbol symbol;
        bool habit = false;
        switch (*p++) {
          case '<':
            // The longer symbol wins: "<=" and "<>" take both characters, and "<>" gives the same
            // symbol as '#'.
            symbol = *p == '=' ? (++p, Symbol::lessOrEqual) : *p == '>' ? (++p, Symbol::notEqual) : Symbol::less;
            break;
          case '>':
            symbol = *p == '=' ? (++p, Symbol::greaterOrEqual) : Symbol::greater;
            break;
          // "!=" and "==" are never PL/0: they come as what they meant, for
          // the reader of the token to report (Habit).
          case '!':
            habit = *p == '=';
            symbol = habit ? (++p, Symbol::notEqual) : Symbol::bang;
            break;
          case '=':
            habit = *p == '=';
            // Adds 1 for "==" and 0 for a plain '='.
            p += habit;
            symbol = Symbol::equal;
            break;
          case ':':
            // A lone ':' can only have meant ":=", but what to say about it
            // depends on where it stands, which the reader of the token knows.
            habit = *p != '=';
            p += !habit;
            symbol = Symbol::becomes;
            break;
          case '(':
            // p is already past the '(', so this looks at the second character; "(*" falls into
            // the branch that '{' reaches directly.
            if (*p != '*') {
              symbol = Symbol::leftParen;
              break;
            }
            [[fallthrough]];
          default: {  // "(*" or "{": a comment
            Position opened = Here(start);
            bool braces = *start == '{';
            // When the comment is left open p is at end_, so after the report the next turn of the
            // loop gives endOfInput.
            if (!SkipComment(p, start, braces ? 1 : 2, braces ? "}" : "*)")) {
              reporter_.ScanError(Hides::whatFollows, opened, opened.Plus(braces ? 1 : 2),
                                  "comment not closed (it opens here with '%s')", braces ? "{" : "(*");
            }
            // The listener is optional. It gets the text with its marks, and also that of an
            // unclosed comment, which then runs to the end of the source.
            if (comments_) comments_->Comment(opened, {start, static_cast<std::size_t>(p - start)});
            continue;
          }
        }
        p_ = p;
        return {symbol, habit, Here(start), {start, static_cast<std::size_t>(p - start)}, 0, nullptr};
      }
    }
  }
}

// The end of the source is "end" here, while the keyword 'end' comes out as "keyword".
const char* KindName(Symbol symbol) noexcept {
  switch (symbol) {
    case Symbol::identifier: return "identifier";
    case Symbol::number: return "number";
    case Symbol::endOfInput: return "end";
    default: return IsKeyword(symbol) ? "keyword" : "symbol";
  }
}

// The quotes are part of the result where the table has them, so a message should add none. The
// index is not checked: the symbol must be one of the symbolCount listed.
const char* Spelling(Symbol symbol) noexcept { return spellings[static_cast<int>(symbol)]; }

namespace {
// The tree module starts after a module of this name; the scanner is it.
const Runtime::Module scanner{"Scanner", nullptr, nullptr, {"Storage"}};
}  // namespace

}  // namespace Scanner
