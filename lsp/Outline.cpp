// The shape of a document: its symbols nested as declared, the open
// documents' symbols for a search, the ranges that fold, and the ranges
// that a selection grows through.
#include <algorithm>
#include <string>

#include "lsp/Features.h"

namespace Lsp {
namespace {

// These are the protocol's SymbolKind numbers. It has none for a procedure, so a procedure is
// given as a function.
int SymbolKindNumber(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::constant: return 14;
    case SymbolKind::variable: return 13;
    case SymbolKind::procedure: return 12;  // Function
  }
  return 13;
}

// The short text that an outline shows beside the name, such as "= 5" for a constant or "level 0,
// address 3" for a variable.
std::string Detail(const Symbol& s) {
  switch (s.kind) {
    case SymbolKind::constant: return "= " + std::to_string(s.value);
    case SymbolKind::variable: return "level " + std::to_string(s.level) + ", address " + std::to_string(s.address);
    case SymbolKind::procedure: return "procedure";
  }
  return {};
}

// A procedure's declaration from its keyword, when the keyword stands just
// before its name, to the end of its block.
Span Declared(const std::string& text, const Index& index, const Symbol& s) {
  // Constants and variables are covered by their name alone.
  if (s.kind != SymbolKind::procedure) return s.where;
  std::size_t start = s.where.start;
  std::size_t before = start;
  // Only blanks and line ends are stepped over. If a comment stands between the keyword and the
  // name, the keyword is not found and the span starts at the name.
  while (before > 0 &&
         (text[before - 1] == ' ' || text[before - 1] == '\t' || text[before - 1] == '\n' || text[before - 1] == '\r'))
    --before;
  // The word "procedure" has 9 letters. With it at offset 0 and the name at 11, before goes from
  // 11 to 9, the 9 characters from 0 are the keyword, and the span starts at 0. The test for 9
  // keeps the subtraction from wrapping round.
  if (before >= 9 && KeywordOf(std::string_view(text).substr(before - 9, 9)) == Scanner::Symbol::procedureSym)
    start = before - 9;
  // The index s.own is that of the procedure's own block, while s.block is the block that declares
  // it. The maximum keeps the span from ending before its start.
  return {start, std::max(start, index.blocks[static_cast<std::size_t>(s.own)].span.end)};
}

// Lists the declarations of one block and calls itself for the own block of each procedure among
// them, so the nesting of the answer is that of the blocks.
Json Symbols(const Asked& asked, int block, int depth) {
  const Index& index = asked.Indexed();
  Json found = Json::array();
  for (int id : index.blocks[static_cast<std::size_t>(block)].symbols) {
    const Symbol& s = index.symbols[static_cast<std::size_t>(id)];
    // The range covers the whole declaration and selectionRange the name alone; the protocol wants
    // the second to lie inside the first.
    Json symbol = {{"name", std::string(s.name)},
                   {"detail", Detail(s)},
                   {"kind", SymbolKindNumber(s.kind)},
                   {"range", asked.document.Range(Declared(asked.analysis.Source(), index, s), asked.encoding)},
                   {"selectionRange", asked.document.Range(s.where, asked.encoding)}};
    // Blocks nest 1000 deep at most; the JSON writer recurses.
    if (s.kind == SymbolKind::procedure && depth < 200) symbol["children"] = Symbols(asked, s.own, depth + 1);
    found.push_back(std::move(symbol));
  }
  return found;
}

// Whether each character of `query` comes in `name` in order, in any case.
bool Matches(std::string_view query, std::string_view name) {
  // Each character of the query is matched at its earliest place, which is enough to find out
  // whether it fits at all. Setting the bit 0x20 makes ASCII letters lower case and leaves digits
  // alone. The query "ct" fits "Count" by its C and its t; an empty query fits every name.
  std::size_t i = 0;
  for (char c : name)
    if (i < query.size() && (c | 0x20) == (query[i] | 0x20)) ++i;
  return i == query.size();
}

// Marks a token without a partner; no index can reach this value.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// For each parenthesis the index of the one that closes or opens it.
std::vector<std::size_t> Partners(const std::vector<Lexeme>& tokens) {
  // The stack open holds the parentheses not closed yet. In "(a)*(b)" tokens 0 and 2 become
  // partners, then 4 and 6; the other tokens, and parentheses that match nothing, keep none.
  std::vector<std::size_t> partners(tokens.size(), none), open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].symbol == Scanner::Symbol::leftParen) open.push_back(i);
    if (tokens[i].symbol == Scanner::Symbol::rightParen && !open.empty()) {
      partners[i] = open.back();
      partners[open.back()] = i;
      open.pop_back();
    }
  }
  return partners;
}

// An expression's span with the parentheses that the tree does not keep:
// those that open before it and close inside it (its left operand's), and
// those around it.
Span Parenthesised(const std::vector<Lexeme>& tokens, const std::vector<std::size_t>& partners, Span s) {
  // Each pass takes in the parenthesis just before the span, or returns. The start moves back
  // every time, so the loop ends at the first token at the latest.
  for (;;) {
    // The binary search relies on the tokens being in order of their start.
    auto first = std::lower_bound(tokens.begin(), tokens.end(), s.start,
                                  [](const Lexeme& t, std::size_t at) { return t.where.start < at; });
    if (first == tokens.begin()) return s;
    std::size_t before = static_cast<std::size_t>(first - tokens.begin()) - 1;
    std::size_t partner = partners[before];
    if (tokens[before].symbol != Scanner::Symbol::leftParen || partner == none) return s;
    const Span& closing = tokens[partner].where;
    // In "(a+b)*c" the product's span is 1 to 7, from a to c. The parenthesis at 0 closes at 4,
    // inside it, so only the start moves, to 0.
    bool inside = closing.start >= s.start && closing.end <= s.end;
    // Around means that no other token lies between the span's end and the closing parenthesis.
    // For a+b in "(a+b)", span 1 to 4, the token before the closing one ends at 4, so the span
    // becomes 0 to 5. For a alone, 1 to 2, b lies between and the span stays.
    bool around = closing.start >= s.end && (partner == before + 1 || tokens[partner - 1].where.end <= s.end);
    if (!inside && !around) return s;
    s.start = tokens[before].where.start;
    if (around) s.end = closing.end;
  }
}

}  // namespace

Json DocumentSymbols(const Asked& asked) { return Symbols(asked, 0, 0); }

// Each document must have been compiled before the call, as its analysis is used without a test;
// Server::Answer sees to that.
Json WorkspaceSymbols(const std::vector<Document*>& documents, const Json& params, Encoding encoding) {
  std::string_view query = StringMember(params, "query");
  Json found = Json::array();
  for (Document* document : documents) {
    const Index& index = document->analysis->Indexed();
    for (const Symbol& s : index.symbols) {
      if (!Matches(query, s.name)) continue;
      Json symbol = {{"name", std::string(s.name)},
                     {"kind", SymbolKindNumber(s.kind)},
                     {"location", document->Location(s.where, encoding)}};
      // A symbol of the program's block has no container, and the member is then left out.
      int container = index.blocks[static_cast<std::size_t>(s.block)].symbol;
      if (container >= 0)
        symbol["containerName"] = std::string(index.symbols[static_cast<std::size_t>(container)].name);
      found.push_back(std::move(symbol));
    }
  }
  return found;
}

Json FoldingRanges(const Asked& asked) {
  const Index& index = asked.Indexed();
  const Text& text = asked.document.text;
  Json found = Json::array();
  auto fold = [&](Span span, const char* kind) {
    std::uint32_t first = text.LineOf(span.start);
    // A span's end is the offset behind its last character. If that character is a line break, the
    // end itself would already lie on the next line and fold one line too many. An empty span has
    // no last character, so its end is used as it is.
    std::uint32_t last = text.LineOf(span.end > span.start ? span.end - 1 : span.end);
    // What starts and ends on one line has nothing to fold.
    if (last <= first) return;
    Json range = {{"startLine", first}, {"endLine", last}};
    if (kind) range["kind"] = kind;
    found.push_back(std::move(range));
  };
  for (const Symbol& s : index.symbols)
    if (s.kind == SymbolKind::procedure) fold(Declared(asked.analysis.Source(), index, s), nullptr);
  for (const NodeSpan& node : index.nodes)
    if (node.what == NodeClass::compound) fold(node.span, nullptr);
  for (Span comment : asked.analysis.Comments()) fold(comment, "comment");
  return found;
}

Json SelectionRanges(const Asked& asked) {
  const Index& index = asked.Indexed();
  const Json& positions = Member(asked.params, "positions");
  if (!positions.is_array()) throw Failure{invalidParams, "'positions' must be an array"};
  const std::vector<Lexeme>& tokens = asked.analysis.Tokens();
  // The partners depend only on the tokens, so they are worked out once for all positions.
  std::vector<std::size_t> partners = Partners(tokens);
  Json found = Json::array();
  for (const Json& position : positions) {
    std::size_t at = asked.document.Offset(position, asked.encoding);
    // The candidates, in no order yet: the tokens, comments, tree nodes and procedures that hold
    // the position.
    std::vector<Span> around;
    for (const Lexeme& token : tokens)
      if (token.where.Holds(at)) around.push_back(token.where);
    for (Span comment : asked.analysis.Comments())
      if (comment.Holds(at)) around.push_back(comment);
    for (const NodeSpan& node : index.nodes)
      if (node.span.Holds(at)) around.push_back(node.span);
    for (const Symbol& s : index.symbols)
      if (s.kind == SymbolKind::procedure) {
        Span declared = Declared(asked.analysis.Source(), index, s);
        if (declared.Holds(at)) around.push_back(declared);
      }
    // The whole text is added unconditionally, so the chain below is never empty and each position
    // gets an answer, in the order asked.
    around.push_back({0, asked.analysis.Source().size()});
    // Smallest first, and the earlier one first among equals, so that the chain grows outward from
    // the cursor.
    std::sort(around.begin(), around.end(), [](Span a, Span b) {
      return a.end - a.start < b.end - b.start || (a.end - a.start == b.end - b.start && a.start < b.start);
    });
    // Each range holds the one before it; the chain is at most 200 long (a
    // chain of a million operators is a million deep), the innermost and the
    // outermost kept.
    std::vector<Span> chain;
    // A span that does not cover the last one kept is dropped, and so is an equal one. If 4 to 5
    // and 5 to 7 are both candidates, the first is shorter and stays, and the second, which does
    // not cover it, goes.
    for (Span s : around)
      if (chain.empty() || (s.Covers(chain.back()) && (s.start != chain.back().start || s.end != chain.back().end)))
        chain.push_back(s);
    // Of 250 spans, those from 100 up to 149 go, which leaves 200.
    if (chain.size() > 200) chain.erase(chain.begin() + 100, chain.end() - 100);
    // Widening by parentheses can make neighbours equal, so the duplicates are removed after it.
    // It comes after the cut, so at most 200 spans are widened.
    for (Span& s : chain) s = Parenthesised(tokens, partners, s);
    chain.erase(
        std::unique(chain.begin(), chain.end(), [](Span a, Span b) { return a.start == b.start && a.end == b.end; }),
        chain.end());
    Json range = nullptr;
    // Built from the outermost inward, each range taking the one before as its parent; the last
    // one made is the innermost, which the protocol wants at the top.
    for (auto s = chain.rbegin(); s != chain.rend(); ++s) {
      Json inner = {{"range", asked.document.Range(*s, asked.encoding)}};
      if (!range.is_null()) inner["parent"] = std::move(range);
      range = std::move(inner);
    }
    found.push_back(std::move(range));
  }
  return found;
}

}  // namespace Lsp
