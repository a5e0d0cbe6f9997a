#include "tree/Syntax.h"

#include "textio/Runtime.h"
#include "textio/Storage.h"

namespace Syntax {
namespace {

// A record of the given kind, its head's links the family's sentinel.
template <class Record, class Head>
Record* New(Origin origin, Kind kind, Head* noLink) {
  Record* record;
  Storage::ALLOCATE(record, sizeof *record);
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

ConstantNode* NewConstant(Origin origin, const Name* name, std::int64_t value) {
  auto* node = New<ConstantNode>(origin, constant, Belvano::NoDeclaration());
  node->name = name;
  node->value = value;
  return node;
}

VariableNode* NewVariable(Origin origin, const Name* name, std::uint32_t level, std::uint32_t address) {
  auto* node = New<VariableNode>(origin, variable, Belvano::NoDeclaration());
  node->name = name;
  node->level = level;
  node->address = address;
  return node;
}

ProcedureNode* NewProcedure(Origin origin, Kind kind, const Name* name, std::uint32_t level) {
  auto* node = New<ProcedureNode>(origin, kind, Belvano::NoDeclaration());
  node->name = name;
  node->body = Belvano::NoStatement();
  node->level = level;
  node->frameSize = 3;
  return node;
}

AssignNode* NewAssign(Origin origin, const VariableNode* target, Expression value) {
  auto* node = New<AssignNode>(origin, assign, Belvano::NoStatement());
  node->head.extra = 0;
  node->target = target;
  node->value = value;
  return node;
}

CallNode* NewCall(Origin origin, const ProcedureNode* callee) {
  auto* node = New<CallNode>(origin, call, Belvano::NoStatement());
  node->head.extra = 0;
  node->callee = callee;
  return node;
}

ReadNode* NewRead(Origin origin, const VariableNode* target) {
  auto* node = New<ReadNode>(origin, read, Belvano::NoStatement());
  node->head.extra = 0;
  node->target = target;
  return node;
}

WriteNode* NewWrite(Origin origin, Expression value) {
  auto* node = New<WriteNode>(origin, write, Belvano::NoStatement());
  node->head.extra = 0;
  node->value = value;
  return node;
}

Statement NewCompound(Origin origin, Statement sequence) {
  auto* node = New<Bare<Belvano::StatementNode>>(origin, compound, Belvano::NoStatement());
  node->head.link1 = sequence;
  node->head.extra = 0;
  return &node->head;
}

ConditionalNode* NewConditional(Origin origin, Kind kind, Expression condition, Statement part1, Statement part2) {
  auto* node = New<ConditionalNode>(origin, kind, Belvano::NoStatement());
  node->head.link1 = part1;
  node->head.link2 = part2;
  node->head.extra = 0;
  node->condition = condition;
  return node;
}

Expression NewNumber(Origin origin, std::int64_t value) {
  auto* node = New<Bare<Belvano::ExpressionNode>>(origin, number, Belvano::NoExpression());
  node->head.extra = static_cast<std::uint64_t>(value);
  return &node->head;
}

ReferenceNode* NewReference(Origin origin, Declaration declaration) {
  auto* node = New<ReferenceNode>(origin, reference, Belvano::NoExpression());
  node->head.extra = 0;
  node->declaration = declaration;
  return node;
}

Expression NewOperation(Origin origin, Kind kind, Expression left, Expression right) {
  auto* node = New<Bare<Belvano::ExpressionNode>>(origin, kind, Belvano::NoExpression());
  node->head.link1 = left;
  node->head.link2 = right;
  node->head.extra = 0;
  return &node->head;
}

namespace {
// The creators use Belvano's sentinels, so this module starts after it.
const Runtime::Module syntax{"Syntax", nullptr, nullptr, {"Storage", "Belvano"}};
}  // namespace

}  // namespace Syntax
