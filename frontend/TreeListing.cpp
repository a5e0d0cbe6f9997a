/*
 * Turns a finished syntax tree into one of three listings: indented text, a DOT graph or JSON.
 * Walk goes through the tree once, gathers what is shown of a node into Facts, and calls a
 * Listener's Open and Close around the node's parts; the listener alone decides the format. The
 * calls nest strictly, so each listener keeps its place with a depth or a stack that Open grows
 * and Close shrinks. Text and Dot write at each node, while Json gathers its output and needs
 * Finish at the end.
 */
#include "frontend/TreeListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/TextEscapes.h"
#include "textio/Decimal.h"
#include "textio/STextIO.h"
#include "tree/Position.h"

namespace {

using namespace Syntax;

// What a listing shows of one node.
struct Facts {
  std::string_view kind;
  bool placed = false;  // the empty statement has no place
  Position where, end;
  const Name* name = nullptr;
  // Optional rather than 0 by default, since 0 can be a real value, and a listing has to tell it
  // from having none.
  std::optional<std::int64_t> value;
  std::optional<std::uint32_t> level, address;
  std::optional<Position> namePlace;  // of the name an assignment, call or read uses
};

// A listing's side of the walk: each node opens (under its role in the node
// that holds it, "" for an item of a list) and closes after its parts; a
// list of parts opens and closes around its items.
class Listener {
public:
  virtual void Open(std::string_view role, const Facts& node) = 0;
  virtual void Close() = 0;
  // Empty by default: Text and Dot show a list's items directly under the node that holds the
  // list.
  virtual void OpenList(std::string_view) {}
  virtual void CloseList() {}

protected:
  ~Listener() = default;
};

// The word the listing gives each kind.
std::string_view Word(NodeKind kind) {
  switch (kind) {
    case NodeKind::none: return "empty";
    case NodeKind::constant: return "constant";
    case NodeKind::variable: return "variable";
    case NodeKind::procedure: return "procedure";
    case NodeKind::program: return "program";
    case NodeKind::assign: return "assign";
    case NodeKind::call: return "call";
    case NodeKind::read: return "read";
    case NodeKind::write: return "write";
    case NodeKind::compound: return "begin";
    case NodeKind::ifThen: return "if";
    case NodeKind::whileDo: return "while";
    case NodeKind::number: return "number";
    case NodeKind::reference: return "reference";
    case NodeKind::negate: return "negate";
    case NodeKind::add: return "add";
    case NodeKind::subtract: return "subtract";
    case NodeKind::multiply: return "multiply";
    case NodeKind::divide: return "divide";
    case NodeKind::odd: return "odd";
    case NodeKind::equal: return "equal";
    case NodeKind::notEqual: return "not-equal";
    case NodeKind::less: return "less";
    case NodeKind::lessOrEqual: return "less-or-equal";
    case NodeKind::greater: return "greater";
    case NodeKind::greaterOrEqual: return "greater-or-equal";
    case NodeKind::sequence: break;  // its items are listed, not it
  }
  Misplaced("a listed node", kind);
}

const Name* NameOf(Declaration d) {
  switch (KindOf(d)) {
    case NodeKind::constant: return As<ConstantNode>(d)->name;
    case NodeKind::variable: return As<VariableNode>(d)->name;
    case NodeKind::procedure:
    case NodeKind::program: return As<ProcedureNode>(d)->name;
    case NodeKind::none:
    case NodeKind::sequence:
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS:
      break;
  }
  Misplaced("a declaration", KindOf(d));
}

template <class Node>
Facts FactsOf(const Node* node) {
  Facts f;
  f.kind = Word(KindOf(node));
  // The empty statement leaves before its origin and end are read; placed stays false, so the
  // listeners print no position for it.
  if (KindOf(node) == NodeKind::none) return f;
  f.placed = true;
  f.where = Position::FromWord(node->origin);
  f.end = End(node);
  return f;
}

// The walk of the tree, the same for every listing.
class Walk {
public:
  explicit Walk(Listener& listener) : to_(listener) {}

  // The program's block or a procedure: its declarations, then its body.
  void Block(std::string_view role, const ProcedureNode* block) {
    Facts f = FactsOf(&block->head);
    f.name = block->name;
    f.level = block->level;
    to_.Open(role, f);
    to_.OpenList("declarations");
    for (Syntax::Declaration item : Items(block->head.link1)) DeclarationOf(item);
    to_.CloseList();
    Statement("body", block->body);
    to_.Close();
  }

private:
  void DeclarationOf(Syntax::Declaration d) {
    Facts f = FactsOf(d);
    switch (KindOf(d)) {
      case NodeKind::procedure: Block("", As<ProcedureNode>(d)); return;
      case NodeKind::constant: f.value = As<ConstantNode>(d)->value; break;
      case NodeKind::variable:
        f.level = As<VariableNode>(d)->level;
        f.address = As<VariableNode>(d)->address;
        break;
      case NodeKind::none:
      case NodeKind::sequence:
      case NodeKind::program:
      SYNTAX_STATEMENT_KINDS:
      SYNTAX_EXPRESSION_KINDS:
        Misplaced("a block's declaration", KindOf(d));
    }
    f.name = NameOf(d);
    Leaf("", f);
  }

  void Statement(std::string_view role, Syntax::Statement s) {
    Facts f = FactsOf(s);
    NodeKind kind = KindOf(s);
    switch (kind) {
      case NodeKind::none: Leaf(role, f); return;
      case NodeKind::assign:
        f.name = As<AssignNode>(s)->target->name;
        f.namePlace = Position::FromWord(As<AssignNode>(s)->name);
        to_.Open(role, f);
        Expression("expression", As<AssignNode>(s)->value);
        to_.Close();
        return;
      case NodeKind::call:
        f.name = As<CallNode>(s)->callee->name;
        f.namePlace = Position::FromWord(As<CallNode>(s)->name);
        break;
      case NodeKind::read:
        f.name = As<ReadNode>(s)->target->name;
        f.namePlace = Position::FromWord(As<ReadNode>(s)->name);
        break;
      case NodeKind::write:
        to_.Open(role, f);
        Expression("expression", As<WriteNode>(s)->value);
        to_.Close();
        return;
      case NodeKind::compound:
        to_.Open(role, f);
        to_.OpenList("statements");
        for (Syntax::Statement item : Items(s->link1)) Statement("", item);
        to_.CloseList();
        to_.Close();
        return;
      case NodeKind::ifThen:
      case NodeKind::whileDo:
        to_.Open(role, f);
        Expression("condition", As<ConditionalNode>(s)->condition);
        // link1 is walked even when it is the empty statement, which is then listed as "empty";
        // link2 is walked only when it is not NoStatement().
        Statement(kind == NodeKind::ifThen ? "then" : "body", s->link1);
        if (kind == NodeKind::ifThen && s->link2 != Belvano::NoStatement()) Statement("else", s->link2);
        to_.Close();
        return;
      case NodeKind::sequence:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_EXPRESSION_KINDS:
        Misplaced("a statement", kind);
    }
    // Calls and reads have no parts to walk, so they break out of the switch to here.
    Leaf(role, f);
  }

  // A chain such as a + b + c leans left, as deep as it is long: the walk
  // goes down the left operands by a loop and recurses only into the right
  // ones, whose depth the parentheses bound.
  void Expression(std::string_view role, Syntax::Expression e) {
    // The spine is shared with the calls made for right operands, so each call unwinds only to the
    // size it found. For a + b + c the loop opens the outer add, then the inner one; a is listed,
    // the inner add takes b and closes, and the outer takes c and closes.
    std::size_t base = spine_.size();
    for (; IsOperation(KindOf(e)); e = e->link1) {
      to_.Open(role, FactsOf(e));
      spine_.push_back(e);
      // This role is for the next node down, be it another operation or the leaf; an operation
      // with no second operand calls its one part "operand".
      role = e->link2 == Belvano::NoExpression() ? "operand" : "left";
    }
    Facts f = FactsOf(e);
    switch (KindOf(e)) {
      case NodeKind::number: f.value = NumberValue(e); break;
      case NodeKind::reference: f.name = NameOf(As<ReferenceNode>(e)->declaration); break;
      case NodeKind::none:
      case NodeKind::sequence:
      SYNTAX_OPERATION_KINDS:
      SYNTAX_DECLARATION_KINDS:
      SYNTAX_STATEMENT_KINDS:
        Misplaced("an operand", KindOf(e));
    }
    Leaf(role, f);
    while (spine_.size() > base) {
      // Taken by value and popped before the recursion, which pushes on the same vector and may
      // move its storage.
      Syntax::Expression operation = spine_.back();
      spine_.pop_back();
      if (operation->link2 != Belvano::NoExpression()) Expression("right", operation->link2);
      // Closed only now, so that the right operand is listed inside its operation.
      to_.Close();
    }
  }

  // Even a node without parts is closed, to keep each listener's depth or stack in balance.
  void Leaf(std::string_view role, const Facts& f) {
    to_.Open(role, f);
    to_.Close();
  }

  Listener& to_;
  std::vector<Syntax::Expression> spine_;  // operations whose left operand is being walked
};

// The 24 places hold any 64-bit value: the longest, -9223372036854775808, takes 20.
void Decimal(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(DecimalBefore(digits + sizeof digits, value), digits + sizeof digits);
}

std::string_view TextOf(const Name* name) { return {name->text, name->length}; }

// One line a node, two spaces of indent a level.
class Text final : public Listener {
public:
  void Open(std::string_view, const Facts& node) override {
    // The indent uses the depth before the increment: the program stands at 0 spaces, its
    // declarations and body at 2, and what those hold at 4.
    line_.assign(2 * depth_++, ' ');
    line_ += node.kind;
    if (node.placed) {
      line_ += ' ';
      Decimal(line_, node.where.Line());
      line_ += ':';
      Decimal(line_, node.where.Column());
    }
    if (node.name) {
      line_ += ' ';
      line_ += TextOf(node.name);
    }
    if (node.value) {
      line_ += ' ';
      Decimal(line_, *node.value);
    }
    line_ += '\n';
    STextIO::WriteString(line_);
  }
  void Close() override { --depth_; }

private:
  std::size_t depth_ = 0;
  std::string line_;
};

// Numbers the nodes n0, n1 and so on as they open, and draws each one's edge from the node on top
// of open_, the one that holds it. The program is n0 and its first part n1, joined by "n0 -> n1".
class Dot final : public Listener {
public:
  void Open(std::string_view role, const Facts& node) override {
    std::uint64_t id = count_++;
    label_.assign(node.kind);
    if (node.name) {
      label_ += ' ';
      label_ += TextOf(node.name);
    }
    if (node.value) {
      label_ += ' ';
      Decimal(label_, *node.value);
    }
    if (node.placed) {
      // A real line end here; AppendDot turns it into the escape that breaks the label's line.
      label_ += '\n';
      Decimal(label_, node.where.Line());
      label_ += ':';
      Decimal(label_, node.where.Column());
    }
    line_.assign("  n");
    Decimal(line_, static_cast<std::int64_t>(id));
    line_ += " [label=";
    TextEscapes::AppendDot(line_, label_);
    line_ += "];\n";
    if (!open_.empty()) {
      line_ += "  n";
      Decimal(line_, static_cast<std::int64_t>(open_.back()));
      line_ += " -> n";
      Decimal(line_, static_cast<std::int64_t>(id));
      // Only these roles are written on the edge; operands are told apart by their order, which
      // the graph's ordering=out keeps from left to right.
      if (role == "condition" || role == "then" || role == "else" || role == "body") {
        line_ += " [label=";
        TextEscapes::AppendDot(line_, role);
        line_ += ']';
      }
      line_ += ";\n";
    }
    STextIO::WriteString(line_);
    // Pushed after the edge is written; any earlier, the node would be joined to itself.
    open_.push_back(id);
  }
  void Close() override { open_.pop_back(); }

private:
  std::uint64_t count_ = 0;
  std::vector<std::uint64_t> open_;  // the nodes whose parts are being listed
  std::string label_, line_;
};

// One object a node, its parts as members; written as it goes, on one line.
class Json final : public Listener {
public:
  void Open(std::string_view role, const Facts& node) override {
    Member(role);
    out_ += "{\"kind\":";
    TextEscapes::AppendJson(out_, node.kind);
    if (node.placed) {
      Number("line", node.where.Line());
      Number("column", node.where.Column());
      Number("endLine", node.end.Line());
      Number("endColumn", node.end.Column());
    }
    if (node.name) {
      out_ += ",\"name\":";
      TextEscapes::AppendJson(out_, TextOf(node.name));
    }
    if (node.namePlace) {
      Number("nameLine", node.namePlace->Line());
      Number("nameColumn", node.namePlace->Column());
    }
    if (node.value) Number("value", *node.value);
    if (node.level) Number("level", *node.level);
    if (node.address) Number("address", *node.address);
    // False from the start, as "kind" is already in the object and the next member needs a comma.
    first_.push_back(false);
    Flush();
  }
  void Close() override {
    out_ += '}';
    first_.pop_back();
  }
  void OpenList(std::string_view role) override {
    Member(role);
    out_ += '[';
    // True, so that the first item gets no comma: three items come out as [a,b,c].
    first_.push_back(true);
  }
  void CloseList() override {
    out_ += ']';
    first_.pop_back();
  }

private:
  // The separator before a member or an item, and a member's key.
  void Member(std::string_view role) {
    // Nothing is open before the program's own object, so that one gets no separator. Otherwise
    // the mark of the innermost object or list is cleared, as it now holds something.
    if (!first_.empty()) {
      if (!first_.back()) out_ += ',';
      first_.back() = false;
    }
    if (!role.empty()) {
      TextEscapes::AppendJson(out_, role);
      out_ += ':';
    }
  }
  void Number(std::string_view key, std::int64_t value) {
    // Starts with a comma and leaves first_ alone, so it may only follow a member already written,
    // as "kind" is in Open. The key is not escaped: the callers pass plain words.
    out_ += ",\"";
    out_ += key;
    out_ += "\":";
    Decimal(out_, value);
  }
  void Flush() {
    // Output leaves in pieces of at least 65536 bytes (1 << 16). A piece may end inside open
    // objects, as first_, not the text, remembers where the listing stands.
    if (out_.size() < 1 << 16) return;
    STextIO::WriteString(out_);
    out_.clear();
  }

public:
  // What is left, and the line end.
  void Finish() {
    out_ += '\n';
    STextIO::WriteString(out_);
    out_.clear();
  }

private:
  std::string out_;
  std::vector<bool> first_;  // for each open object or list: no member or item in it yet
};

}  // namespace

void ListTree(const Syntax::ProcedureNode* program) {
  Text text;
  Walk(text).Block("", program);
}

void ListTreeDot(const Syntax::ProcedureNode* program) {
  STextIO::WriteString("digraph tree {\n  graph [ordering=out];\n  node [shape=box, fontname=\"monospace\"];\n");
  Dot dot;
  Walk(dot).Block("", program);
  STextIO::WriteString("}\n");
}

void ListTreeJson(const Syntax::ProcedureNode* program) {
  Json json;
  Walk(json).Block("", program);
  // Without this a tree whose JSON stays under 65536 bytes would print nothing, as Flush would not
  // have written any of it.
  json.Finish();
}
