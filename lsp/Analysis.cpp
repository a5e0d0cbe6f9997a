/*
 * Compiles one text when an Analysis is constructed and derives the rest on demand, keeping each
 * result. The first call of Indexed walks the checked tree: it numbers the blocks and symbols,
 * then binds the names in the bodies to them and sorts the uses by place. Tokens and Comments
 * share one further scan, made by whichever is called first. The queries of Index rest on the
 * order that the walk leaves: UseAt searches the sorted uses by halves, while BlockAt, Lookup and
 * Visible need blocks numbered in the order of the text and linked to their parents.
 */
#include "lsp/Analysis.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "frontend/Names.h"
#include "frontend/Reporter.h"

namespace Lsp {
namespace {

using namespace Syntax;

// A scan for the tokens alone: its messages are the compilation's already.
class Unheard final : public Diagnostics::Sink {
public:
  bool Take(const Diagnostics::Diagnostic&) override { return true; }
};

// Goes over the checked tree once, declarations first so that every use
// finds its symbol. A node of a kind that cannot stand where it is found is
// passed over: the front end's fuzz target holds the tree to its shape, and
// a server keeps serving.
class Walker {
public:
  Walker(const Analysis& analysis, Index& index) : analysis_(analysis), index_(index) {}

  void Program(const ProcedureNode* program) {
    // This is block 0, whose parent of -1 ends every climb through the blocks. The reference is
    // used only before Declarations, which appends to the same vector and may move it.
    Block& block = index_.blocks.emplace_back();
    block.span = {0, analysis_.Source().size()};
    Declarations(program, 0);
    Bodies(program, 0);
    // The uses arrive out of order: all declarations first, then inner bodies before outer ones,
    // and right operands before left. UseAt needs them sorted by start.
    std::sort(index_.uses.begin(), index_.uses.end(),
              [](const Use& a, const Use& b) { return a.where.start < b.where.start; });
  }

private:
  std::size_t At(Origin origin) const { return analysis_.OffsetOf(Position::FromWord(origin)); }
  std::size_t At(Position p) const { return analysis_.OffsetOf(p); }
  // Empty, with both ends at `at`, when no identifier starts there.
  Span NameSpan(std::size_t at) const { return {at, at + analysis_.NameAt(at).size()}; }

  int SymbolOf(const void* declaration) const {
    auto found = symbolOf_.find(declaration);
    return found == symbolOf_.end() ? -1 : found->second;
  }

  // Adds the symbol to its block's list and records its name as a use too, so that UseAt finds
  // declarations as well as uses. The index is the size before the push, and the block must exist
  // already.
  void Declare(const void* node, Symbol symbol) {
    int index = static_cast<int>(index_.symbols.size());
    index_.blocks[static_cast<std::size_t>(symbol.block)].symbols.push_back(index);
    index_.uses.push_back({symbol.where, index, Role::declaration, symbol.block});
    index_.symbols.push_back(symbol);
    symbolOf_.emplace(node, index);
  }

  void Declarations(const ProcedureNode* procedure, int block) {
    for (Declaration d : Items(procedure->head.link1)) {
      std::size_t at = At(d->origin);
      switch (KindOf(d)) {
        case NodeKind::constant: {
          const auto* c = As<ConstantNode>(d);
          Symbol s{SymbolKind::constant, {c->name->text, c->name->length}, NameSpan(at), block};
          s.value = c->value;
          Declare(d, s);
          break;
        }
        case NodeKind::variable: {
          const auto* v = As<VariableNode>(d);
          Symbol s{SymbolKind::variable, {v->name->text, v->name->length}, NameSpan(at), block};
          s.level = v->level;
          s.address = v->address;
          Declare(d, s);
          break;
        }
        case NodeKind::procedure: {
          const auto* p = As<ProcedureNode>(d);
          // The number that the new block gets, taken before it is appended. Numbering a block
          // before its nested ones are visited gives the order that BlockAt needs.
          int own = static_cast<int>(index_.blocks.size());
          blockOf_.emplace(d, own);
          Block& inner = index_.blocks.emplace_back();
          inner.parent = block;
          inner.level = p->level;
          // The larger of the two offsets keeps the span from ending before it starts.
          inner.span = {at, std::max(at, At(p->end))};
          index_.nodes.push_back({inner.span, NodeClass::block});
          // A procedure without a name still gets its block, so the names inside it are indexed,
          // but no symbol: the block's `symbol` stays -1.
          if (p->name) {
            Symbol s{SymbolKind::procedure, {p->name->text, p->name->length}, NameSpan(at), block};
            s.own = own;
            s.level = p->level;
            Declare(d, s);
            index_.blocks[static_cast<std::size_t>(own)].symbol = static_cast<int>(index_.symbols.size()) - 1;
          }
          // The recursion may move the blocks, so `inner` must not be used after it.
          Declarations(p, own);
          break;
        }
        case NodeKind::none:
        case NodeKind::sequence:
        case NodeKind::program:
        SYNTAX_STATEMENT_KINDS:
        SYNTAX_EXPRESSION_KINDS:
          break;
      }
    }
  }

  // Visits the same declarations as the first pass, so `at` finds a block for each procedure. No
  // block is added any more, and the reference `b` stays good.
  void Bodies(const ProcedureNode* procedure, int block) {
    for (Declaration d : Items(procedure->head.link1))
      if (KindOf(d) == NodeKind::procedure) Bodies(As<ProcedureNode>(d), blockOf_.at(d));
    Syntax::Statement body = procedure->body;
    Block& b = index_.blocks[static_cast<std::size_t>(block)];
    // An assignment starts at its name, which the node keeps apart from its origin; other
    // statements start at their origin.
    b.body = KindOf(body) == NodeKind::none     ? b.span.end
             : KindOf(body) == NodeKind::assign ? At(As<AssignNode>(body)->name)
                                                : At(body->origin);
    Statement(body, block);
  }

  // A use bound to nothing is recorded all the same, with -1 for its symbol; CodeActions looks for
  // these to offer a declaration.
  void Named(Origin name, const void* declaration, Role role, int block) {
    index_.uses.push_back({NameSpan(At(name)), declaration ? SymbolOf(declaration) : -1, role, block});
  }

  // Assignments and compounds add their own span and return; the kinds that break share the push
  // at the end. Inner nodes are added before the statement that holds them.
  void Statement(Syntax::Statement s, int block) {
    switch (KindOf(s)) {
      case NodeKind::none: return;
      case NodeKind::assign: {
        const auto* a = As<AssignNode>(s);
        Named(a->name, a->target, Role::write, block);
        Expression(a->value, block);
        index_.nodes.push_back({{At(a->name), At(End(s))}, NodeClass::statement});
        return;
      }
      case NodeKind::call: Named(As<CallNode>(s)->name, As<CallNode>(s)->callee, Role::call, block); break;
      case NodeKind::read: Named(As<ReadNode>(s)->name, As<ReadNode>(s)->target, Role::write, block); break;
      case NodeKind::write: Expression(As<WriteNode>(s)->value, block); break;
      case NodeKind::compound:
        for (Syntax::Statement item : Items(s->link1)) Statement(item, block);
        index_.nodes.push_back({{At(s->origin), At(End(s))}, NodeClass::compound});
        return;
      case NodeKind::ifThen:
      case NodeKind::whileDo:
        Expression(As<ConditionalNode>(s)->condition, block);
        Statement(s->link1, block);
        Statement(s->link2, block);
        break;
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_EXPRESSION_KINDS:
        return;
    }
    index_.nodes.push_back({{At(s->origin), At(End(s))}, NodeClass::statement});
  }

  // By a stack of its own: a chain of a million operators is a million deep.
  // An operation's span starts where its leftmost operand does, which its
  // left operand shares: handed down, it is found once for each chain.
  void Expression(Syntax::Expression root, int block) {
    // The largest value of the type, which no offset into a text reaches.
    constexpr std::size_t unknown = static_cast<std::size_t>(-1);
    pending_.push_back({root, unknown});
    while (!pending_.empty()) {
      auto [e, start] = pending_.back();
      pending_.pop_back();
      switch (KindOf(e)) {
        case NodeKind::number: index_.nodes.push_back({{At(e->origin), At(End(e))}, NodeClass::expression}); break;
        case NodeKind::reference: {
          const auto* r = As<ReferenceNode>(e);
          Named(e->origin, r->declaration, Role::read, block);
          break;
        }
        SYNTAX_OPERATION_KINDS : {
          bool unary = KindOf(e) == NodeKind::negate || KindOf(e) == NodeKind::odd;
          // In "a-b+c" the '+' is the root: the walk goes down to `a` and finds 0, and "a-b" is
          // handed that 0. Walking again for each operator would take quadratic time on a long
          // chain. A negate or odd stops the walk, since it starts at its own operator and not at
          // its operand.
          if (start == unknown) {
            Syntax::Expression leftmost = e;
            while (IsOperation(KindOf(leftmost)) && KindOf(leftmost) != NodeKind::negate &&
                   KindOf(leftmost) != NodeKind::odd && leftmost->link1)
              leftmost = leftmost->link1;
            start = At(leftmost->origin);
          }
          index_.nodes.push_back({{start, At(End(e))}, NodeClass::expression});
          pending_.push_back({e->link1, unary ? unknown : start});
          if (!unary) pending_.push_back({e->link2, unknown});
          break;
        }
        case NodeKind::none:
        case NodeKind::sequence:
        SYNTAX_DECLARATION_KINDS:
        SYNTAX_STATEMENT_KINDS:
          break;
      }
    }
  }

  const Analysis& analysis_;
  Index& index_;
  std::unordered_map<const void*, int> symbolOf_;
  std::unordered_map<const void*, int> blockOf_;
  std::vector<std::pair<Syntax::Expression, std::size_t>> pending_;  // with its start when known
};

}  // namespace

Analysis::Analysis(std::string text) : text_(std::move(text)) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') lineStarts_.push_back(i + 1);
  // The source points into text_, which must therefore neither change nor move from here on; the
  // deleted copy operations keep it in place.
  source_ = {"document", text_.c_str(), text_.size()};
  compilation_ = std::make_unique<Frontend::Compilation>(source_, sink_);
  program_ = compilation_->Program();
}

std::size_t Analysis::OffsetOf(Syntax::Position where) const noexcept {
  std::size_t line = where.Line();
  if (line == 0) return 0;
  if (line > lineStarts_.size()) return text_.size();
  std::size_t column = where.Column() == 0 ? 0 : where.Column() - 1;
  if (line == 1) column += Frontend::ByteOrderMarkLength(source_);  // the first line's columns count from after it
  return std::min(lineStarts_[line - 1] + column, text_.size());
}

std::string_view Analysis::NameAt(std::size_t at) const noexcept {
  if (at >= text_.size() || !IsNameStart(text_[at])) return {};
  std::size_t end = at;
  while (end < text_.size() && IsNamePart(text_[end])) ++end;
  return std::string_view(text_).substr(at, end - at);
}

const Index& Analysis::Indexed() {
  if (!index_) {
    index_.emplace();
    Walker(*this, *index_).Program(program_);
  }
  return *index_;
}

// One more scan, for the tokens and the comments that the tree does not keep.
void Analysis::Scan() {
  struct Comments final : Scanner::CommentListener {
    explicit Comments(Analysis& analysis) : analysis(analysis) {}
    void Comment(Syntax::Position where, std::string_view text) override {
      std::size_t at = analysis.OffsetOf(where);
      analysis.comments_->push_back({at, at + text.size()});
    }
    Analysis& analysis;
  } comments(*this);
  // Both lists exist before the scan starts: the listener appends to comments_ during it, and a
  // list left empty still counts as scanned.
  tokens_.emplace();
  comments_.emplace();
  Unheard unheard;
  Frontend::Reporter reporter(unheard);
  Names::Table names;
  Scanner::Scanner scanner(source_, names, reporter);
  scanner.ReportComments(&comments);
  for (Scanner::Token t = scanner.Next(); t.symbol != Scanner::Symbol::endOfInput; t = scanner.Next()) {
    std::size_t at = OffsetOf(t.where);
    tokens_->push_back({t.symbol, {at, at + t.text.size()}});
  }
}

const std::vector<Lexeme>& Analysis::Tokens() {
  if (!tokens_) Scan();
  return *tokens_;
}

const std::vector<Span>& Analysis::Comments() {
  if (!comments_) Scan();
  return *comments_;
}

const Use* Index::UseAt(std::size_t at) const noexcept {
  // Finds the first use that starts after `at`; the one before it is the only candidate. In "x:=y"
  // the uses start at 0 and 3: offset 1 still touches `x`, while offset 2 touches nothing.
  auto after =
      std::upper_bound(uses.begin(), uses.end(), at, [](std::size_t a, const Use& u) { return a < u.where.start; });
  if (after == uses.begin()) return nullptr;
  const Use& u = *(after - 1);
  return u.where.Holds(at) ? &u : nullptr;
}

// A block is within itself. A parent's number is lower than its child's, so the climb ends, and an
// `inner` of -1 gives false.
bool Index::Within(int inner, int outer) const noexcept {
  for (int b = inner; b >= 0; b = blocks[static_cast<std::size_t>(b)].parent)
    if (b == outer) return true;
  return false;
}

int Index::BlockAt(std::size_t at) const noexcept {
  // Blocks are numbered in the order of the text, each before those nested
  // in it: the last that holds `at` is the innermost.
  int found = 0;
  // The starts never decrease, so the first block that starts after `at` ends the search. Block 0
  // is the answer when no procedure holds the place.
  for (std::size_t b = 1; b < blocks.size() && blocks[b].span.start <= at; ++b)
    if (blocks[b].span.Holds(at)) found = static_cast<int>(b);
  return found;
}

int Index::Lookup(std::string_view name, std::size_t at) const noexcept {
  for (int b = BlockAt(at); b >= 0; b = blocks[static_cast<std::size_t>(b)].parent)
    for (int s : blocks[static_cast<std::size_t>(b)].symbols) {
      const Symbol& symbol = symbols[static_cast<std::size_t>(s)];
      // A name declared later in an inner block does not hide an outer one: the climb goes on. Of
      // two equal names in one block the first wins.
      if (symbol.where.start < at && symbol.name == name) return s;
    }
  return -1;
}

std::vector<int> Index::Visible(std::size_t at) const {
  std::vector<int> found;
  std::unordered_set<std::string_view> seen;
  for (int b = BlockAt(at); b >= 0; b = blocks[static_cast<std::size_t>(b)].parent)
    for (int s : blocks[static_cast<std::size_t>(b)].symbols) {
      const Symbol& symbol = symbols[static_cast<std::size_t>(s)];
      // The place is tested before the name is added to `seen`; the other way round, a declaration
      // still to come would hide an outer one that can be used. Unlike in Lookup, the declared
      // name must have ended by `at`.
      if (symbol.where.end <= at && seen.insert(symbol.name).second) found.push_back(s);
    }
  return found;
}

std::optional<Scanner::Symbol> KeywordOf(std::string_view word) noexcept {
  for (int s = static_cast<int>(Scanner::Symbol::beginSym); s <= static_cast<int>(Scanner::Symbol::writeSym); ++s) {
    std::string_view spelling = Scanner::Spelling(static_cast<Scanner::Symbol>(s));
    // Takes off the first and last characters that enclose the spelling, so each symbol from
    // beginSym to writeSym must have a spelling of at least two characters.
    spelling = spelling.substr(1, spelling.size() - 2);
    if (spelling.size() != word.size()) continue;
    bool same = true;
    // Setting bit 0x20 turns 'B' (0x42) into 'b' (0x62); only the word is folded, so the spellings
    // must be in lower case.
    for (std::size_t i = 0; i < word.size() && same; ++i) same = (word[i] | 0x20) == spelling[i];
    if (same) return static_cast<Scanner::Symbol>(s);
  }
  return std::nullopt;
}

}  // namespace Lsp
