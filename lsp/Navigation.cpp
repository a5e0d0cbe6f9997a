// Hover, definition, references, highlights and renaming: each starts from
// the name at the cursor and the declaration it is bound to.
#include <algorithm>
#include <string>

#include "lsp/Features.h"

namespace Lsp {
namespace {

// The words go into hover texts and into the refusals of a rename. The return after the switch is
// reached only by a value that no case names.
const char* KindWord(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::constant: return "constant";
    case SymbolKind::variable: return "variable";
    case SymbolKind::procedure: return "procedure";
  }
  return "name";
}

std::string LineOf(const Document& document, std::size_t offset) {
  return std::to_string(document.text.LineOf(offset) + 1);
}

// Block 0 is the program's. A negative symbol means that no name was recorded for the block, and
// it must be tested before it is used as an index: the cast would make a huge number of it.
std::string BlockName(const Index& index, int block) {
  int symbol = index.blocks[static_cast<std::size_t>(block)].symbol;
  if (symbol < 0) return block == 0 ? "the program's block" : "a procedure without a name";
  return "procedure `" + std::string(index.symbols[static_cast<std::size_t>(symbol)].name) + "`";
}

// What each keyword means, as a hover says it.
const char* Meaning(Scanner::Symbol keyword) {
  using S = Scanner::Symbol;
  // A keyword without a case gives null, and Hover then looks on through the tokens and may end
  // with no answer. The texts are markdown, which is the kind that Hover declares with them.
  switch (keyword) {
    case S::beginSym: return "**begin** *statement* { ; *statement* } **end**: the statements, one after the other";
    case S::endSym: return "**end**: closes the statements that **begin** opened";
    case S::callSym: return "**call** *procedure*: runs the procedure, then goes on after the call";
    case S::constSym: return "**const** *name* = *number*, ...; declares constants: names for fixed values";
    case S::varSym: return "**var** *name*, ...; declares variables of the block, each starting at 0";
    case S::procedureSym: return "**procedure** *name*; *block*; declares a procedure, with a block of its own";
    case S::ifSym:
      return "**if** *condition* **then** *statement* [ **else** *statement* ]: runs the statement when the condition "
             "holds";
    case S::thenSym: return "**then**: what an **if** runs when its condition holds";
    case S::elseSym: return "**else**: what an **if** runs when its condition does not hold";
    case S::whileSym:
      return "**while** *condition* **do** *statement*: runs the statement as long as the condition holds";
    case S::doSym: return "**do**: what a **while** runs while its condition holds";
    case S::oddSym: return "**odd** *expression*: holds when the value is odd (negative values too)";
    case S::readSym: return "**read** *variable*: reads a whole number from the input into the variable (also `?`)";
    case S::writeSym: return "**write** *expression*: writes the value and a line end (also `!`)";
    default: return nullptr;
  }
}

// The declaration at the cursor, or -1.
int SymbolAt(const Asked& asked, const Use** use = nullptr) {
  // The result is -1 in two cases: no name stands at the cursor, or one does but is bound to
  // nothing. The pointer handed out through use tells them apart, null only in the first, and
  // PrepareRename words its failure by it.
  const Use* found = asked.Indexed().UseAt(asked.Cursor());
  if (use) *use = found;
  return found ? found->symbol : -1;
}

// The symbol must be 0 or more, so callers test the -1 of an unbound name first.
const Symbol& The(const Index& index, int symbol) { return index.symbols[static_cast<std::size_t>(symbol)]; }

// Why `name` cannot be the new name of `target`, or "" when it can: a name
// must stay a name, and every use must still mean what it meant, the
// renamed declaration's uses and every other's.
std::string Refusal(const Asked& asked, int target, std::string_view name) {
  // The test for an empty name comes first because name[0] is read right after it.
  if (name.empty() || !IsNameStart(name[0]) || !std::all_of(name.begin(), name.end(), IsNamePart))
    return "'" + std::string(name) + "' is not a name: a name is a letter, then letters and digits";
  if (KeywordOf(name)) return "'" + std::string(name) + "' is a keyword";
  const Index& index = asked.Indexed();
  const Symbol& renamed = The(index, target);
  auto said = [&](int symbol) {
    const Symbol& s = The(index, symbol);
    return std::string(KindWord(s.kind)) + " '" + std::string(s.name) + "' (line " +
           LineOf(asked.document, s.where.start) + ")";
  };
  for (int other : index.blocks[static_cast<std::size_t>(renamed.block)].symbols)
    if (other != target && The(index, other).name == name) return "the block already declares " + said(other);
  // A rename can change a meaning in two ways: a use of the target falls to another declaration,
  // or another's use falls to the target. Each use is tested for the one that can befall it.
  // Declarations are passed over, the target's block being checked above.
  for (const Use& use : index.uses) {
    if (use.role == Role::declaration || use.symbol < 0) continue;
    if (use.symbol == target) {
      // The new name is looked up where the old one is used. What it finds in the renamed block or
      // deeper would hide the target: with x declared outside and used in a procedure that
      // declares y before that use, renaming x to y would turn the use into that y. A declaration
      // further out does no harm, since the renamed one hides it.
      int hiding = index.Lookup(name, use.where.start);
      if (hiding >= 0 && index.Within(The(index, hiding).block, renamed.block))
        return "at its use on line " + LineOf(asked.document, use.where.start) + ", '" + std::string(name) +
               "' means " + said(hiding);
    } else if (The(index, use.symbol).name == name) {
      // The opposite case: this use already has the new name and means a declaration in the block
      // meant. The target takes it over when it is declared before the use, in a block around the
      // use that lies strictly inside meant. So if a procedure declares x and then uses an outer
      // y, its x cannot become y.
      int meant = The(index, use.symbol).block;
      if (renamed.where.start < use.where.start && index.Within(use.block, renamed.block) && renamed.block != meant &&
          index.Within(renamed.block, meant))
        return "the use of '" + std::string(name) + "' on line " + LineOf(asked.document, use.where.start) +
               " would mean the renamed " + std::string(KindWord(renamed.kind)) + " instead of " + said(use.symbol);
    }
  }
  return {};
}

}  // namespace

// A name is looked for first, then a keyword; with neither at the cursor the answer is null, which
// the protocol reads as no hover.
Json Hover(const Asked& asked) {
  std::size_t at = asked.Cursor();
  const Index& index = asked.Indexed();
  const Use* use = index.UseAt(at);
  if (use) {
    Json range = asked.document.Range(use->where, asked.encoding);
    std::string text;
    if (use->symbol < 0) {
      // Bound to nothing: declared nowhere before it, or of a kind that
      // cannot stand there.
      std::string_view name = asked.analysis.NameAt(use->where.start);
      // Looking the name up again, by its spelling alone, tells the two cases apart. A result
      // below 0 means that no declaration is in reach; otherwise one is, and the text gives its
      // kind and line.
      int meant = index.Lookup(name, use->where.start);
      text = "`" + std::string(name) + "`: " +
             (meant < 0 ? std::string("not declared where it is used")
                        : "the " + std::string(KindWord(The(index, meant).kind)) + " declared on line " +
                              LineOf(asked.document, The(index, meant).where.start) + ", which cannot stand here");
    } else {
      const Symbol& s = The(index, use->symbol);
      text = "```pl0\n";
      switch (s.kind) {
        case SymbolKind::constant: text += "const " + std::string(s.name) + " = " + std::to_string(s.value); break;
        case SymbolKind::variable: text += "var " + std::string(s.name); break;
        case SymbolKind::procedure: text += "procedure " + std::string(s.name); break;
      }
      text += "\n```\n" + std::string(KindWord(s.kind)) + " of " + BlockName(index, s.block) + ", declared on line " +
              LineOf(asked.document, s.where.start);
      if (s.kind == SymbolKind::variable)
        text += "; level " + std::to_string(s.level) + ", address " + std::to_string(s.address) + " in its frame";
      if (s.kind == SymbolKind::procedure) text += "; its block is at level " + std::to_string(s.level);
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", range}};
  }
  for (const Lexeme& token : asked.analysis.Tokens()) {
    // The tokens stand in source order, so the first one that starts after the cursor ends the
    // search.
    if (token.where.start > at) break;
    if (!token.where.Holds(at) || !Scanner::IsKeyword(token.symbol)) continue;
    if (const char* meaning = Meaning(token.symbol))
      return {{"contents", {{"kind", "markdown"}, {"value", meaning}}},
              {"range", asked.document.Range(token.where, asked.encoding)}};
  }
  return nullptr;
}

// The location covers the declared name, not the whole declaration. With nothing bound at the
// cursor the answer is an empty array, not a failure.
Json Definition(const Asked& asked) {
  int symbol = SymbolAt(asked);
  if (symbol < 0) return Json::array();
  return Json::array({asked.document.Location(The(asked.Indexed(), symbol).where, asked.encoding)});
}

Json References(const Asked& asked) {
  int symbol = SymbolAt(asked);
  Json found = Json::array();
  if (symbol < 0) return found;
  // The declaration is left out unless the client asks for it; a context that is missing or no
  // object counts as not asking. A flag that is no boolean makes the JSON library throw, which the
  // server answers as invalid params.
  bool withDeclaration = false;
  if (auto context = asked.params.find("context"); context != asked.params.end() && context->is_object())
    withDeclaration = context->value("includeDeclaration", false);
  // The list of uses holds the declaration's own name too, under the role declaration, hence the
  // filter.
  for (const Use& use : asked.Indexed().uses)
    if (use.symbol == symbol && (withDeclaration || use.role != Role::declaration))
      found.push_back(asked.document.Location(use.where, asked.encoding));
  return found;
}

Json Highlights(const Asked& asked) {
  int symbol = SymbolAt(asked);
  Json found = Json::array();
  if (symbol < 0) return found;
  for (const Use& use : asked.Indexed().uses) {
    if (use.symbol != symbol) continue;
    // A role that is neither write nor declaration is shown as a read.
    int kind = use.role == Role::write ? 3 : use.role == Role::declaration ? 1 : 2;  // write, text, read
    found.push_back({{"range", asked.document.Range(use.where, asked.encoding)}, {"kind", kind}});
  }
  return found;
}

Json PrepareRename(const Asked& asked) {
  const Use* use = nullptr;
  int symbol = SymbolAt(asked, &use);
  if (symbol >= 0)
    return {{"range", asked.document.Range(use->where, asked.encoding)},
            {"placeholder", std::string(The(asked.Indexed(), symbol).name)}};
  // A name stands here but is bound to nothing, so no declaration exists whose uses could be
  // changed with it.
  if (use)
    throw Failure{requestFailed, "'" + std::string(asked.analysis.NameAt(use->where.start)) +
                                     "' is not declared here: there is nothing to rename"};
  // The request fails either way from here on; the search only picks the message that fits.
  std::size_t at = asked.Cursor();
  for (const Lexeme& token : asked.analysis.Tokens())
    if (token.where.Holds(at) && Scanner::IsKeyword(token.symbol))
      throw Failure{requestFailed, "a keyword cannot be renamed"};
  throw Failure{requestFailed, "only a declared name can be renamed"};
}

Json Rename(const Asked& asked) {
  // It throws unless a bound name is at the cursor, so symbol below is 0 or more and can be used
  // as an index. Its result is not needed.
  PrepareRename(asked);  // the same refusals
  int symbol = SymbolAt(asked);
  std::string_view name = StringMember(asked.params, "newName");
  if (std::string why = Refusal(asked, symbol, name); !why.empty())
    throw Failure{requestFailed, "cannot rename '" + std::string(The(asked.Indexed(), symbol).name) + "' to '" +
                                     std::string(name) + "': " + why};
  // The declaration is among the uses, so it is renamed along with them. The ranges all refer to
  // the text as it stands, before the first edit.
  Json edits = Json::array();
  for (const Use& use : asked.Indexed().uses)
    if (use.symbol == symbol)
      edits.push_back({{"range", asked.document.Range(use.where, asked.encoding)}, {"newText", name}});
  return {{"changes", {{asked.document.uri, std::move(edits)}}}};
}

}  // namespace Lsp
