/*
 * Fills in the tree's nodes and works out where each one ends. The creators share one helper that
 * cuts a record from the arena and sets its head; each then stores its own fields and replaces the
 * sentinel links where it was given parts. The End overloads switch on the kind, because the end
 * is kept in different places: a name's length, a field of the record, or the head's extra word. A
 * kind from the wrong family leads to Misplaced, which stops the process.
 */
#include "tree/Syntax.h"

#include <cstdio>
#include <cstdlib>

#include "textio/Runtime.h"

namespace Syntax {
namespace {

// A record of the given kind, its head's links the family's sentinel.
template <class Record, class Head>
Record* New(Arena& arena, Origin origin, Kind kind, Head* noLink) {
  // The arena hands out raw storage, so a field that neither this helper nor the creator sets
  // holds garbage. That includes extra, which declaration heads lack and this shared code
  // therefore cannot set.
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
  // Gives a plain record the `head` member that New writes through, without adding to its size.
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
  // The three link words alone, since no variable is declared yet; a block with two variables
  // counts 5.
  node->frameSize = 3;
  // Provisional, like the ends of statements, but kept in a field of its own: a declaration's head
  // has no extra word, and SetEnd has no overload for it.
  node->end = origin;
  return node;
}

// In "x := 1" starting at 4:1, name is 4:1 and origin is 4:3, the place of the operator.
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

ConditionalNode* NewConditional(Arena& arena, Origin origin, Kind kind, Expression condition, Statement part1,
                                Statement part2) {
  auto* node = New<ConditionalNode>(arena, origin, kind, Belvano::NoStatement());
  // Stored as given, so an absent part must come in as NoStatement(): a nullptr would replace the
  // sentinel, and KindOf or Items would then dereference it.
  node->head.link1 = part1;
  node->head.link2 = part2;
  node->head.extra = origin;
  node->condition = condition;
  return node;
}

Expression NewNumber(Arena& arena, Origin origin, std::int64_t value, Origin end) {
  auto* node = New<NumberNode>(arena, origin, number, Belvano::NoExpression());
  // The value takes the word that holds the end in other expressions, hence the separate `end`
  // field. SetEnd must not be called on a number: an end of 1:3 would turn its value into
  // 4294967299. A negative value survives the cast, as NumberValue casts it back.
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

// A sentinel or a sequence node ends where it starts: its items have their
// own ends.
static Position NameEnd(Position at, const Name* name) noexcept { return name ? at.Plus(name->length) : at; }

Position End(const Belvano::DeclarationNode* d) noexcept {
  Position at = Position::FromWord(d->origin);
  switch (KindOf(d)) {
    case NodeKind::none:
    case NodeKind::sequence: return at;
    case NodeKind::constant: return NameEnd(at, As<ConstantNode>(d)->name);
    case NodeKind::variable: return NameEnd(at, As<VariableNode>(d)->name);
    case NodeKind::procedure:
    case NodeKind::program: return Position::FromWord(As<ProcedureNode>(d)->end);
    // These labels and any value outside the enumeration both reach the call after the switch.
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Misplaced("a declaration", KindOf(d));
}

Position End(const Belvano::StatementNode* s) noexcept {
  switch (KindOf(s)) {
    case NodeKind::none:
    case NodeKind::sequence: return Position::FromWord(s->origin);
    case NodeKind::assign:
    case NodeKind::call:
    case NodeKind::read:
    case NodeKind::write:
    case NodeKind::compound:
    case NodeKind::ifThen:
    // Equals the origin until SetEnd has stored the real end.
    case NodeKind::whileDo: return Position::FromWord(s->extra);
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Misplaced("a statement", KindOf(s));
}

Position End(const Belvano::ExpressionNode* e) noexcept {
  switch (KindOf(e)) {
    case NodeKind::none:
    case NodeKind::sequence: return Position::FromWord(e->origin);
    case NodeKind::number: return Position::FromWord(As<NumberNode>(e)->end);
    // Computed from the spelling, not from extra: a five-letter name at 3:7 ends at 3:12.
    case NodeKind::reference: return NameEnd(Position::FromWord(e->origin), As<ReferenceNode>(e)->name);
    case NodeKind::negate:
    case NodeKind::add:
    case NodeKind::subtract:
    case NodeKind::multiply:
    case NodeKind::divide:
    case NodeKind::odd:
    case NodeKind::equal:
    case NodeKind::notEqual:
    case NodeKind::less:
    case NodeKind::lessOrEqual:
    case NodeKind::greater:
    case NodeKind::greaterOrEqual: return Position::FromWord(e->extra);
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_STATEMENT_KINDS: break;
  }
  Misplaced("an expression", KindOf(e));
}

void Misplaced(const char* place, NodeKind kind) noexcept {
  std::fprintf(stderr, "internal error: a node of kind %u where %s stands\n", static_cast<unsigned>(kind), place);
  // Never returning is what lets the End overloads finish without a return value after their
  // switch.
  std::abort();
}

namespace {
// The creators use Belvano's sentinels, so this module starts after it.
const Runtime::Module syntax{"Syntax", nullptr, nullptr, {"Belvano"}};
}  // namespace

}  // namespace Syntax
