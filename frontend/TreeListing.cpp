#include "frontend/TreeListing.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "tree/Position.h"
#include "textio/Decimal.h"
#include "textio/STextIO.h"

namespace {

using namespace Syntax;

void Line(int depth, std::string_view kind, Origin origin) {
  for (int i = 0; i < depth; ++i) STextIO::WriteString("  ");
  STextIO::WriteString(kind);
  auto where = Syntax::Position::FromWord(origin);
  STextIO::WriteChar(' ');
  WriteDecimal(false, where.Line(), 0);
  STextIO::WriteChar(':');
  WriteDecimal(false, where.Column(), 0);
}

void Detail(const Name* name) {
  if (!name) return;
  STextIO::WriteChar(' ');
  STextIO::WriteString({name->text, name->length});
}

void Detail(std::int64_t value) {
  STextIO::WriteChar(' ');
  WriteDecimal(value < 0, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value), 0);
}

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
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Misplaced("a declaration", KindOf(d));
}

// A number's value, or the name of what a reference reads.
void ShowOperand(Expression e) {
  switch (KindOf(e)) {
    case NodeKind::number: Detail(NumberValue(e)); return;
    case NodeKind::reference: Detail(NameOf(As<ReferenceNode>(e)->declaration)); return;
    case NodeKind::none:
    case NodeKind::sequence:
    SYNTAX_OPERATION_KINDS:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_STATEMENT_KINDS: break;
  }
  Misplaced("an operand", KindOf(e));
}

// A chain such as a + b + c leans left, as deep as it is long: the walk goes
// down the left operands by a loop and recurses only into the right ones.
void ShowExpression(Expression e, int depth) {
  std::vector<Expression> spine;
  for (; IsOperation(KindOf(e)); e = e->link1) {
    Line(depth + static_cast<int>(spine.size()), Word(KindOf(e)), e->origin);
    STextIO::WriteLn();
    spine.push_back(e);
  }
  Line(depth + static_cast<int>(spine.size()), Word(KindOf(e)), e->origin);
  ShowOperand(e);
  STextIO::WriteLn();
  while (!spine.empty()) {
    Expression operation = spine.back();
    spine.pop_back();
    if (operation->link2 != Belvano::NoExpression())
      ShowExpression(operation->link2, depth + static_cast<int>(spine.size()) + 1);
  }
}

void ShowStatement(Statement s, int depth) {
  NodeKind kind = KindOf(s);
  switch (kind) {
    case NodeKind::none:
      for (int i = 0; i < depth; ++i) STextIO::WriteString("  ");
      STextIO::WriteString(Word(kind));
      STextIO::WriteLn();
      return;
    case NodeKind::assign:
      Line(depth, Word(kind), s->origin);
      Detail(As<AssignNode>(s)->target->name);
      STextIO::WriteLn();
      ShowExpression(As<AssignNode>(s)->value, depth + 1);
      return;
    case NodeKind::call:
      Line(depth, Word(kind), s->origin);
      Detail(As<CallNode>(s)->callee->name);
      STextIO::WriteLn();
      return;
    case NodeKind::read:
      Line(depth, Word(kind), s->origin);
      Detail(As<ReadNode>(s)->target->name);
      STextIO::WriteLn();
      return;
    case NodeKind::write:
      Line(depth, Word(kind), s->origin);
      STextIO::WriteLn();
      ShowExpression(As<WriteNode>(s)->value, depth + 1);
      return;
    case NodeKind::compound:
      Line(depth, Word(kind), s->origin);
      STextIO::WriteLn();
      for (Statement item : Items(s->link1)) ShowStatement(item, depth + 1);
      return;
    case NodeKind::ifThen:
    case NodeKind::whileDo:
      Line(depth, Word(kind), s->origin);
      STextIO::WriteLn();
      ShowExpression(As<ConditionalNode>(s)->condition, depth + 1);
      ShowStatement(s->link1, depth + 1);
      if (kind == NodeKind::ifThen && s->link2 != Belvano::NoStatement()) ShowStatement(s->link2, depth + 1);
      return;
    case NodeKind::sequence:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Misplaced("a statement", kind);
}

void ShowBlock(const ProcedureNode* block, int depth);

void ShowDeclaration(Declaration d, int depth) {
  switch (KindOf(d)) {
    case NodeKind::procedure: ShowBlock(As<ProcedureNode>(d), depth); return;
    case NodeKind::constant:
      Line(depth, Word(KindOf(d)), d->origin);
      Detail(NameOf(d));
      Detail(As<ConstantNode>(d)->value);
      STextIO::WriteLn();
      return;
    case NodeKind::variable:
      Line(depth, Word(KindOf(d)), d->origin);
      Detail(NameOf(d));
      STextIO::WriteLn();
      return;
    case NodeKind::none:
    case NodeKind::sequence:
    case NodeKind::program:
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Misplaced("a block's declaration", KindOf(d));
}

// The program's block or a procedure: its declarations, then its body.
void ShowBlock(const ProcedureNode* block, int depth) {
  Line(depth, Word(KindOf(&block->head)), block->head.origin);
  Detail(block->name);
  STextIO::WriteLn();
  for (Declaration item : Items(block->head.link1)) ShowDeclaration(item, depth + 1);
  ShowStatement(block->body, depth + 1);
}

}  // namespace

void ListTree(const Syntax::ProcedureNode* program) { ShowBlock(program, 0); }
