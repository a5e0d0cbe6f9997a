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

const Name* NameOf(Declaration d) {
  if (d->kind == constant) return As<ConstantNode>(d)->name;
  if (d->kind == variable) return As<VariableNode>(d)->name;
  return As<ProcedureNode>(d)->name;
}

// The operations' kinds follow one another from negate on.
std::string_view ExpressionKind(Kind kind) {
  static constexpr std::string_view names[] = {"negate", "add",  "subtract",      "multiply", "divide",
                                               "odd",    "equal", "not-equal",    "less",     "less-or-equal",
                                               "greater", "greater-or-equal"};
  return names[static_cast<std::uint32_t>(kind) - static_cast<std::uint32_t>(negate)];
}

// A chain such as a + b + c leans left, as deep as it is long: the walk goes
// down the left operands by a loop and recurses only into the right ones.
void ShowExpression(Expression e, int depth) {
  std::vector<Expression> spine;
  for (; e->kind != number && e->kind != reference; e = e->link1) {
    Line(depth + static_cast<int>(spine.size()), ExpressionKind(e->kind), e->origin);
    STextIO::WriteLn();
    spine.push_back(e);
  }
  int leafDepth = depth + static_cast<int>(spine.size());
  if (e->kind == number) {
    Line(leafDepth, "number", e->origin);
    Detail(NumberValue(e));
  } else {
    Line(leafDepth, "reference", e->origin);
    Detail(NameOf(As<ReferenceNode>(e)->declaration));
  }
  STextIO::WriteLn();
  while (!spine.empty()) {
    Expression operation = spine.back();
    spine.pop_back();
    if (operation->link2 != Belvano::NoExpression())
      ShowExpression(operation->link2, depth + static_cast<int>(spine.size()) + 1);
  }
}

void ShowStatement(Statement s, int depth);

void ShowStatements(Statement sequence, int depth) {
  for (; sequence != Belvano::NoStatement(); sequence = sequence->link2) ShowStatement(sequence->link1, depth);
}

void ShowStatement(Statement s, int depth) {
  if (s == Belvano::NoStatement()) {
    for (int i = 0; i < depth; ++i) STextIO::WriteString("  ");
    STextIO::WriteString("empty");
    STextIO::WriteLn();
    return;
  }
  if (s->kind == assign) {
    Line(depth, "assign", s->origin);
    Detail(As<AssignNode>(s)->target->name);
    STextIO::WriteLn();
    ShowExpression(As<AssignNode>(s)->value, depth + 1);
  } else if (s->kind == call) {
    Line(depth, "call", s->origin);
    Detail(As<CallNode>(s)->callee->name);
    STextIO::WriteLn();
  } else if (s->kind == read) {
    Line(depth, "read", s->origin);
    Detail(As<ReadNode>(s)->target->name);
    STextIO::WriteLn();
  } else if (s->kind == write) {
    Line(depth, "write", s->origin);
    STextIO::WriteLn();
    ShowExpression(As<WriteNode>(s)->value, depth + 1);
  } else if (s->kind == compound) {
    Line(depth, "begin", s->origin);
    STextIO::WriteLn();
    ShowStatements(s->link1, depth + 1);
  } else {  // if and while
    const auto* c = As<ConditionalNode>(s);
    Line(depth, s->kind == ifThen ? "if" : "while", s->origin);
    STextIO::WriteLn();
    ShowExpression(c->condition, depth + 1);
    ShowStatement(s->link1, depth + 1);
    if (s->kind == ifThen && s->link2 != Belvano::NoStatement()) ShowStatement(s->link2, depth + 1);
  }
}

void ShowBlock(const ProcedureNode* block, int depth) {
  Line(depth, block->head.kind == program ? "program" : "procedure", block->head.origin);
  Detail(block->name);
  STextIO::WriteLn();
  for (Declaration d = block->head.link1; d != Belvano::NoDeclaration(); d = d->link2) {
    Declaration item = d->link1;
    if (item->kind == procedure) {
      ShowBlock(As<ProcedureNode>(item), depth + 1);
      continue;
    }
    Line(depth + 1, item->kind == constant ? "constant" : "variable", item->origin);
    Detail(NameOf(item));
    if (item->kind == constant) Detail(As<ConstantNode>(item)->value);
    STextIO::WriteLn();
  }
  ShowStatement(block->body, depth + 1);
}

}  // namespace

void ListTree(const Syntax::ProcedureNode* program) { ShowBlock(program, 0); }
