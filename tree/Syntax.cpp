#include "tree/Syntax.h"

#include "textio/Runtime.h"

namespace Syntax {
namespace {

// A record of the given kind, its head's links the family's sentinel.
template <class Record, class Head>
Record* New(Arena& arena, Origin origin, Kind kind, Head* noLink) {
  Record* record = arena.New<Record>();
  record->head.origin = origin;
  record->head.kind = kind;
  record->head.link1 = noLink;
  record->head.link2 = noLink;
  return record;
}

// A node that is a Belvano record alone.
template <class Node>
struct Bare {
  Node head;
};

}  // namespace

ConstantNode* NewConstant(Arena& arena, Origin origin, const Name* name, std::int64_t value) {
  auto* node = New<ConstantNode>(arena, origin, constant, Belvano::NoDeclaration());
  node->name = name;
  node->value = value;
  return node;
}

VariableNode* NewVariable(Arena& arena, Origin origin, const Name* name, std::uint32_t level, std::uint32_t address) {
  auto* node = New<VariableNode>(arena, origin, variable, Belvano::NoDeclaration());
  node->name = name;
  node->level = level;
  node->address = address;
  return node;
}

ProcedureNode* NewProcedure(Arena& arena, Origin origin, Kind kind, const Name* name, std::uint32_t level) {
  auto* node = New<ProcedureNode>(arena, origin, kind, Belvano::NoDeclaration());
  node->name = name;
  node->body = Belvano::NoStatement();
  node->level = level;
  node->frameSize = 3;
  node->end = origin;
  return node;
}

AssignNode* NewAssign(Arena& arena, Origin origin, const VariableNode* target, Origin name, Expression value) {
  auto* node = New<AssignNode>(arena, origin, assign, Belvano::NoStatement());
  node->head.extra = origin;
  node->target = target;
  node->value = value;
  node->name = name;
  return node;
}

CallNode* NewCall(Arena& arena, Origin origin, const ProcedureNode* callee, Origin name) {
  auto* node = New<CallNode>(arena, origin, call, Belvano::NoStatement());
  node->head.extra = origin;
  node->callee = callee;
  node->name = name;
  return node;
}

ReadNode* NewRead(Arena& arena, Origin origin, const VariableNode* target, Origin name) {
  auto* node = New<ReadNode>(arena, origin, read, Belvano::NoStatement());
  node->head.extra = origin;
  node->target = target;
  node->name = name;
  return node;
}

WriteNode* NewWrite(Arena& arena, Origin origin, Expression value) {
  auto* node = New<WriteNode>(arena, origin, write, Belvano::NoStatement());
  node->head.extra = origin;
  node->value = value;
  return node;
}

Statement NewCompound(Arena& arena, Origin origin, Statement sequence) {
  auto* node = New<Bare<Belvano::StatementNode>>(arena, origin, compound, Belvano::NoStatement());
  node->head.link1 = sequence;
  node->head.extra = origin;
  return &node->head;
}

ConditionalNode* NewConditional(Arena& arena, Origin origin, Kind kind, Expression condition, Statement part1, Statement part2) {
  auto* node = New<ConditionalNode>(arena, origin, kind, Belvano::NoStatement());
  node->head.link1 = part1;
  node->head.link2 = part2;
  node->head.extra = origin;
  node->condition = condition;
  return node;
}

Expression NewNumber(Arena& arena, Origin origin, std::int64_t value, Origin end) {
  auto* node = New<NumberNode>(arena, origin, number, Belvano::NoExpression());
  node->head.extra = static_cast<std::uint64_t>(value);
  node->end = end;
  return &node->head;
}

ReferenceNode* NewReference(Arena& arena, Origin origin, const Name* name, Declaration declaration) {
  auto* node = New<ReferenceNode>(arena, origin, reference, Belvano::NoExpression());
  node->head.extra = origin;
  node->declaration = declaration;
  node->name = name;
  return node;
}

Expression NewOperation(Arena& arena, Origin origin, Kind kind, Expression left, Expression right) {
  auto* node = New<Bare<Belvano::ExpressionNode>>(arena, origin, kind, Belvano::NoExpression());
  node->head.link1 = left;
  node->head.link2 = right;
  node->head.extra = origin;
  return &node->head;
}

Position End(const Belvano::DeclarationNode* d) noexcept {
  Position at = Position::FromWord(d->origin);
  const Name* name = nullptr;
  if (d->kind == constant) name = As<ConstantNode>(d)->name;
  if (d->kind == variable) name = As<VariableNode>(d)->name;
  if (d->kind == procedure || d->kind == program) return Position::FromWord(As<ProcedureNode>(d)->end);
  return name ? at.Plus(name->length) : at;
}

Position End(const Belvano::StatementNode* s) noexcept { return Position::FromWord(s->kind == Belvano::Kind::none ? s->origin : s->extra); }

Position End(const Belvano::ExpressionNode* e) noexcept {
  if (e->kind == number) return Position::FromWord(As<NumberNode>(e)->end);
  if (e->kind == reference) {
    const Name* name = As<ReferenceNode>(e)->name;
    return Position::FromWord(e->origin).Plus(name ? name->length : 0);
  }
  return Position::FromWord(e->extra);
}

namespace {
// The creators use Belvano's sentinels, so this module starts after it.
const Runtime::Module syntax{"Syntax", nullptr, nullptr, {"Belvano"}};
}  // namespace

}  // namespace Syntax
