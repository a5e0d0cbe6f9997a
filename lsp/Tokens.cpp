// Semantic tokens, and completion, which reads the tokens before the cursor
// to tell what may stand there.
#include <algorithm>
#include <string>

#include "lsp/Features.h"

namespace Lsp {
namespace {

using S = Scanner::Symbol;

// ORDER: the legend's types and modifiers, as the numbers below use them.
enum TokenType : int { keyword, variable, procedure, number, operatorToken, comment };
// Bits, not positions: the name at position n of the legend's modifiers has the value 1 << n. A
// constant at its declaration carries both, 2 | 1 = 3.
enum Modifier : int { declaration = 1, readonly = 2 };

struct Coloured {
  Span where;
  int type;
  int modifiers;
};

// Parentheses, commas, semicolons and the final dot are not among these, so Colour gives them no
// token. The read and write signs `?` and `!` are.
bool IsOperator(S s) {
  switch (s) {
    case S::plus:
    case S::minus:
    case S::times:
    case S::slash:
    case S::equal:
    case S::notEqual:
    case S::less:
    case S::lessOrEqual:
    case S::greater:
    case S::greaterOrEqual:
    case S::becomes:
    case S::query:
    case S::bang: return true;
    default: return false;
  }
}

// Gathers the coloured spans of the whole text: the scanner's tokens first, then the comments,
// which come in a list of their own, and sorts the two into one sequence by start.
std::vector<Coloured> Colour(Analysis& analysis) {
  const Index& index = analysis.Indexed();
  std::vector<Coloured> all;
  for (const Lexeme& token : analysis.Tokens()) {
    if (Scanner::IsKeyword(token.symbol)) {
      all.push_back({token.where, keyword, 0});
    } else if (token.symbol == S::number) {
      all.push_back({token.where, number, 0});
    } else if (IsOperator(token.symbol)) {
      all.push_back({token.where, operatorToken, 0});
    } else if (token.symbol == S::identifier) {
      const Use* use = index.UseAt(token.where.start);
      int type = variable, modifiers = 0;
      // A name with no use in the index, or one bound to no symbol (a negative number), stays a
      // plain variable. The check must come before the cast below, which would turn a negative
      // number into a huge index.
      if (use && use->symbol >= 0) {
        SymbolKind kind = index.symbols[static_cast<std::size_t>(use->symbol)].kind;
        if (kind == SymbolKind::procedure) type = procedure;
        if (kind == SymbolKind::constant) modifiers |= readonly;
        if (use->role == Role::declaration) modifiers |= declaration;
      }
      all.push_back({token.where, type, modifiers});
    }
  }
  for (Span c : analysis.Comments()) all.push_back({c, comment, 0});
  // SemanticTokens subtracts each token's line and start from the next one's in unsigned numbers,
  // so a token out of order would wrap round to a huge distance.
  std::sort(all.begin(), all.end(), [](const Coloured& a, const Coloured& b) { return a.where.start < b.where.start; });
  return all;
}

}  // namespace

Json SemanticTokensLegend() {
  // The client looks up the numbers sent by SemanticTokens in these two lists, so their order must
  // stay that of TokenType and Modifier; a new name goes into both the enum and the list.
  return {{"tokenTypes", {"keyword", "variable", "function", "number", "operator", "comment"}},
          {"tokenModifiers", {"declaration", "readonly"}}};
}

// Each token as five numbers relative to the one before; a comment over
// several lines is a token on each.
Json SemanticTokens(const Asked& asked, bool inRange) {
  Span wanted{0, asked.analysis.Source().size()};
  if (inRange) wanted = asked.document.Spanned(Member(asked.params, "range"), asked.encoding);
  const Text& text = asked.document.text;
  std::vector<std::uint32_t> data;
  std::uint32_t lastLine = 0, lastStart = 0;
  auto put = [&](std::size_t from, std::size_t to, const Coloured& c) {
    // An empty line inside a comment yields nothing, and leaves lastLine and lastStart as they
    // were, so the next token is still measured from the last one really sent.
    if (to <= from) return;
    Place at = text.PlaceOf(from, asked.encoding);
    std::uint32_t length = text.Units(from, to, asked.encoding);
    data.insert(data.end(), {at.line - lastLine, at.line == lastLine ? at.character - lastStart : at.character, length,
                             static_cast<std::uint32_t>(c.type), static_cast<std::uint32_t>(c.modifiers)});
    lastLine = at.line;
    lastStart = at.character;
  };
  for (const Coloured& c : Colour(asked.analysis)) {
    // Spans are half open, so a token that only touches the range is left out. One that overlaps
    // it is sent whole, with its lines outside the range too.
    if (c.where.end <= wanted.start || c.where.start >= wanted.end) continue;
    for (std::uint32_t line = text.LineOf(c.where.start); line < text.LineCount(); ++line) {
      std::size_t from = std::max(c.where.start, text.LineStart(line));
      if (from >= c.where.end) break;
      // LineEnd stops each piece before the line's end mark, which is not part of the coloured
      // token.
      put(from, std::min(c.where.end, text.LineEnd(line)), c);
    }
  }
  return {{"data", std::move(data)}};
}

namespace {

// Bits, so that one Expecting can ask for several kinds of name: an expression takes constants |
// variables, which is 3.
enum Wanted : unsigned { constants = 1, variables = 2, procedures = 4 };

struct Expecting {
  unsigned names = 0;
  std::vector<S> keywords;
};

// From the tokens before the cursor, what may come next.
Expecting Expected(const std::vector<Lexeme>& before, const Index& index, std::size_t at) {
  const std::vector<S> statements{S::beginSym, S::callSym, S::ifSym, S::whileSym, S::readSym, S::writeSym};
  // An empty list stands for the start of the program and is treated like the place after a ';',
  // with `first` set so that declarations are offered.
  S last = before.empty() ? S::semicolon : before.back().symbol;
  bool first = before.empty();
  switch (last) {
    case S::semicolon:
    case S::beginSym:
    case S::thenSym:
    case S::elseSym:
    case S::doSym: {
      // Before the block's statement, after a declaration's ';': another
      // declaration, or the statement; after a statement's ';', the 'end'.
      Expecting e{variables, statements};
      bool declaring =
          first || (last == S::semicolon && at <= index.blocks[static_cast<std::size_t>(index.BlockAt(at))].body);
      if (declaring)
        e.keywords.insert(e.keywords.end(), {S::constSym, S::varSym, S::procedureSym});
      else if (last == S::semicolon || last == S::beginSym)
        e.keywords.push_back(S::endSym);
      return e;
    }
    case S::callSym: return {procedures, {}};
    case S::readSym:
    case S::query: return {variables, {}};
    case S::leftParen:
      if (before.size() >= 2 && before[before.size() - 2].symbol == S::readSym) return {variables, {}};
      return {constants | variables, {}};
    case S::ifSym:
    case S::whileSym: return {constants | variables, {S::oddSym}};
    case S::equal:
      // A constant's value after its name: a number only.
      if (before.size() >= 2 && before[before.size() - 2].symbol == S::identifier) {
        const Use* use = index.UseAt(before[before.size() - 2].where.start);
        if (use && use->role == Role::declaration) return {};
      }
      return {constants | variables, {}};
    case S::becomes:
    case S::bang:
    case S::writeSym:
    case S::plus:
    case S::minus:
    case S::times:
    case S::slash:
    case S::notEqual:
    case S::less:
    case S::lessOrEqual:
    case S::greater:
    case S::greaterOrEqual:
    case S::oddSym: return {constants | variables, {}};
    case S::identifier:
    case S::number:
    case S::rightParen:
    case S::endSym: {
      // After an operand or a statement: what closes the statement's opener.
      for (auto t = before.rbegin(); t != before.rend(); ++t) {
        // Walks back to the nearest token that decides. After `if a = b` it passes b, = and a and
        // stops at `if`, which gives `then`. The `continue` goes on with the loop, not the switch.
        switch (t->symbol) {
          case S::ifSym: return {0, {S::thenSym}};
          case S::whileSym: return {0, {S::doSym}};
          case S::thenSym: return {0, {S::elseSym, S::endSym}};
          case S::semicolon:
          case S::beginSym:
          case S::doSym:
          case S::elseSym: return {0, {S::endSym}};
          default: continue;
        }
      }
      return {};
    }
    default: return {};  // a new name, after const, var, procedure or a comma; nothing after '.'
  }
}

}  // namespace

// Finds the start of the word being typed, lets Expected judge from the tokens wholly before it,
// and offers the visible names and the keywords that fit. For `call fo` with the cursor at 7 the
// word starts at 5, only `call` is before it, and so only procedures are offered.
Json Completion(const Asked& asked) {
  std::size_t at = asked.Cursor();
  const std::string& text = asked.analysis.Source();
  Json items = Json::array();
  // The least length matters: `(*)` ends in "*)" but shares its star between both marks, and is
  // still open. At the end of an open comment the cursor is still inside it.
  auto closed = [&](Span c) {
    return text[c.start] == '{' ? c.end - c.start >= 2 && text[c.end - 1] == '}'
                                : c.end - c.start >= 4 && text.compare(c.end - 2, 2, "*)") == 0;
  };
  for (Span c : asked.analysis.Comments())
    if (c.start < at && (at < c.end || (at == c.end && !closed(c)))) return items;  // in a comment
  std::size_t word = at;
  while (word > 0 && IsNamePart(text[word - 1])) --word;
  if (word < at && !IsNameStart(text[word])) return items;  // in a number
  const std::vector<Lexeme>& tokens = asked.analysis.Tokens();
  // A binary search, which relies on the tokens being in text order. The word under the cursor
  // ends after `word` and so is left out; counted in, it would be judged as a finished operand.
  auto end = std::lower_bound(tokens.begin(), tokens.end(), word,
                              [](const Lexeme& t, std::size_t w) { return t.where.end <= w; });
  std::vector<Lexeme> before(tokens.begin(), end);
  const Index& index = asked.Indexed();
  Expecting expecting = Expected(before, index, at);
  for (int id : index.Visible(word)) {
    const Symbol& s = index.symbols[static_cast<std::size_t>(id)];
    unsigned wanted = s.kind == SymbolKind::constant   ? constants
                      : s.kind == SymbolKind::variable ? variables
                                                       : procedures;
    if (!(expecting.names & wanted)) continue;
    int kind = s.kind == SymbolKind::constant ? 21 : s.kind == SymbolKind::variable ? 6 : 3;
    std::string detail = s.kind == SymbolKind::constant   ? "constant = " + std::to_string(s.value)
                         : s.kind == SymbolKind::variable ? "variable"
                                                          : "procedure";
    items.push_back(
        {{"label", std::string(s.name)}, {"kind", kind}, {"detail", detail}, {"sortText", "0" + std::string(s.name)}});
  }
  for (S keyword : expecting.keywords) {
    std::string spelling = Scanner::Spelling(keyword);
    // Takes off the first and the last character, so Spelling must return the word with one mark
    // on either side. The leading "0" and "1" of the sort texts put names before keywords.
    spelling = spelling.substr(1, spelling.size() - 2);
    items.push_back({{"label", spelling}, {"kind", 14}, {"sortText", "1" + spelling}});
  }
  return items;
}

}  // namespace Lsp
