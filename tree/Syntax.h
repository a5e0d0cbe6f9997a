// The rest of the PL/0 syntax tree, beside Belvano's sequences and sentinels.
//
// Every node is one of Belvano's three records, alone or as the first member
// of a larger record, so a Declaration, Statement or Expression reference
// reaches every node of its family and `kind` tells which record it is. The
// kinds below start after Belvano's own two (none, sequence).
//
// Sequences are Belvano's sequence nodes: link1 is the item, link2 the next
// sequence node, and the family's sentinel ends the list (an empty list is the
// sentinel alone). A part that is absent (no else, an empty statement, no
// declarations) is the family's sentinel too.
//
// Storage: nodes come from the compilation's Arena and live as long as it;
// a node costs its record's size.
//
// Places: every node's origin is a Position word. A declaration's origin is
// its name's place; a use of a name keeps the name's place too (`name` of
// an assignment, a call and a read; a reference's origin). Where a node
// ends is End(node): just after its last token.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "tree/Arena.h"
#include "tree/Belvano.h"
#include "tree/Position.h"

namespace Syntax {

using Belvano::Declaration;
using Belvano::Expression;
using Belvano::Kind;
using Belvano::Origin;
using Belvano::Statement;

// An identifier, stored once however often it appears. `binding`, `depth`
// and `uses` are the front end's while it checks the program: the innermost
// declaration of the name in scope, the depth of the block that made it, and
// how that declaration has been used (for the warnings). After the checks
// they mean nothing. A name is written on one line, so it ends `length`
// columns after where it starts.
struct Name {
  const char* text;  // not NUL-terminated
  std::uint32_t length;
  std::uint32_t hash;
  Declaration binding;
  std::uint32_t depth;
  std::uint8_t uses;
};

// Every value a node's `kind` holds: Belvano's two, then this tree's by
// family. A walker switches over KindOf(node) with no default, so that the
// compiler's -Wswitch names each walker a new kind must reach; the kinds that
// cannot stand where it looks share one case that says so (Misplaced), the
// other families' kinds named by their lists below.
enum class NodeKind : std::underlying_type_t<Kind> {
  none = 0,      // Belvano's: a family's sentinel, an absent part
  sequence = 1,  // Belvano's: link1 the item, link2 the next sequence node

  // Declarations.
  constant = 2,   // ConstantNode
  variable = 3,   // VariableNode
  procedure = 4,  // ProcedureNode
  program = 5,    // ProcedureNode: the main block

  // Statements. A compound's link1 is its statement sequence; an if's link1
  // its then-part and link2 its else-part; a while's link1 its body. Every
  // statement keeps its end's Position word in head.extra.
  assign = 16,    // AssignNode
  call = 17,      // CallNode
  read = 18,      // ReadNode
  write = 19,     // WriteNode
  compound = 20,  // StatementNode
  ifThen = 21,    // ConditionalNode
  whileDo = 22,   // ConditionalNode

  // Expressions; conditions are expressions too. A unary node's operand is
  // link1, a binary node's operands link1 and link2. A number keeps its value
  // in `extra` (and is a NumberNode); an operation keeps its end's Position
  // word in `extra`.
  number = 32,     // ExpressionNode
  reference = 33,  // ReferenceNode: a constant's or variable's value
  negate = 34,
  add = 35,
  subtract = 36,
  multiply = 37,
  divide = 38,
  odd = 39,
  equal = 40,
  notEqual = 41,
  less = 42,
  lessOrEqual = 43,
  greater = 44,
  greaterOrEqual = 45,
};

// Each family's kinds as case labels (SYNTAX_STATEMENT_KINDS: ...), for a
// walker of another family to name in one line the kinds it never meets. A
// walker names its own family's kinds one by one, so that a kind added to a
// family (and to its list here) fails the build at each walker of that
// family, and only there; one added here alone fails it everywhere. The
// operations are a list of their own, for a walker of operands to name.
#define SYNTAX_DECLARATION_KINDS                                                                                      \
  case ::Syntax::NodeKind::constant:                                                                                  \
  case ::Syntax::NodeKind::variable:                                                                                  \
  case ::Syntax::NodeKind::procedure:                                                                                 \
  case ::Syntax::NodeKind::program
#define SYNTAX_STATEMENT_KINDS                                                                                        \
  case ::Syntax::NodeKind::assign:                                                                                    \
  case ::Syntax::NodeKind::call:                                                                                      \
  case ::Syntax::NodeKind::read:                                                                                      \
  case ::Syntax::NodeKind::write:                                                                                     \
  case ::Syntax::NodeKind::compound:                                                                                  \
  case ::Syntax::NodeKind::ifThen:                                                                                    \
  case ::Syntax::NodeKind::whileDo
#define SYNTAX_OPERATION_KINDS                                                                                        \
  case ::Syntax::NodeKind::negate:                                                                                    \
  case ::Syntax::NodeKind::add:                                                                                       \
  case ::Syntax::NodeKind::subtract:                                                                                  \
  case ::Syntax::NodeKind::multiply:                                                                                  \
  case ::Syntax::NodeKind::divide:                                                                                    \
  case ::Syntax::NodeKind::odd:                                                                                       \
  case ::Syntax::NodeKind::equal:                                                                                     \
  case ::Syntax::NodeKind::notEqual:                                                                                  \
  case ::Syntax::NodeKind::less:                                                                                      \
  case ::Syntax::NodeKind::lessOrEqual:                                                                               \
  case ::Syntax::NodeKind::greater:                                                                                   \
  case ::Syntax::NodeKind::greaterOrEqual
#define SYNTAX_EXPRESSION_KINDS                                                                                       \
  case ::Syntax::NodeKind::number:                                                                                    \
  case ::Syntax::NodeKind::reference:                                                                                 \
  SYNTAX_OPERATION_KINDS

constexpr Kind AsKind(NodeKind kind) noexcept { return static_cast<Kind>(kind); }
static_assert(AsKind(NodeKind::none) == Kind::none && AsKind(NodeKind::sequence) == Kind::sequence,
              "Belvano's kinds keep their values");

inline NodeKind KindOf(const Belvano::DeclarationNode* node) noexcept { return static_cast<NodeKind>(node->kind); }
inline NodeKind KindOf(const Belvano::StatementNode* node) noexcept { return static_cast<NodeKind>(node->kind); }
inline NodeKind KindOf(const Belvano::ExpressionNode* node) noexcept { return static_cast<NodeKind>(node->kind); }

// A node of a kind that cannot stand where a walker found it (`place`, such
// as "a statement"): the tree is broken. Says so on standard error and aborts.
[[noreturn]] void Misplaced(const char* place, NodeKind kind) noexcept;

// A unary or binary operator, whose first operand is link1.
constexpr bool IsOperation(NodeKind kind) noexcept {
  switch (kind) {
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
    case NodeKind::greaterOrEqual: return true;
    case NodeKind::none:
    case NodeKind::sequence:
    case NodeKind::number:
    case NodeKind::reference:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_STATEMENT_KINDS: return false;
  }
  return false;
}

// The same kinds as the Belvano::Kind values that the field holds, for code
// that compares the field itself.
inline constexpr Kind constant = AsKind(NodeKind::constant);
inline constexpr Kind variable = AsKind(NodeKind::variable);
inline constexpr Kind procedure = AsKind(NodeKind::procedure);
inline constexpr Kind program = AsKind(NodeKind::program);
inline constexpr Kind assign = AsKind(NodeKind::assign);
inline constexpr Kind call = AsKind(NodeKind::call);
inline constexpr Kind read = AsKind(NodeKind::read);
inline constexpr Kind write = AsKind(NodeKind::write);
inline constexpr Kind compound = AsKind(NodeKind::compound);
inline constexpr Kind ifThen = AsKind(NodeKind::ifThen);
inline constexpr Kind whileDo = AsKind(NodeKind::whileDo);
inline constexpr Kind number = AsKind(NodeKind::number);
inline constexpr Kind reference = AsKind(NodeKind::reference);
inline constexpr Kind negate = AsKind(NodeKind::negate);
inline constexpr Kind add = AsKind(NodeKind::add);
inline constexpr Kind subtract = AsKind(NodeKind::subtract);
inline constexpr Kind multiply = AsKind(NodeKind::multiply);
inline constexpr Kind divide = AsKind(NodeKind::divide);
inline constexpr Kind odd = AsKind(NodeKind::odd);
inline constexpr Kind equal = AsKind(NodeKind::equal);
inline constexpr Kind notEqual = AsKind(NodeKind::notEqual);
inline constexpr Kind less = AsKind(NodeKind::less);
inline constexpr Kind lessOrEqual = AsKind(NodeKind::lessOrEqual);
inline constexpr Kind greater = AsKind(NodeKind::greater);
inline constexpr Kind greaterOrEqual = AsKind(NodeKind::greaterOrEqual);

struct ConstantNode {
  Belvano::DeclarationNode head;
  const Name* name;
  std::int64_t value;
};

// A variable lives in the frame of the block that declares it: `level` is
// that block's depth (0 for the program's block), `address` its place in
// the frame, after the frame's three link words.
struct VariableNode {
  Belvano::DeclarationNode head;
  const Name* name;
  std::uint32_t level;
  std::uint32_t address;
};

// A procedure, or the program's block. head.link1 is the declaration
// sequence; `level` is the depth of the block (the program's is 0, a
// procedure declared in it 1); `frameSize` counts the three link words and
// the block's variables. The program's block has no name; its origin is 1:1.
// `end` is where the block ends (after its body).
struct ProcedureNode {
  Belvano::DeclarationNode head;
  const Name* name;
  Statement body;
  std::uint32_t level;
  std::uint32_t frameSize;
  Origin end;
};

// After a mistake a use may have resolved to nothing: its target, callee or
// declaration is then nullptr (and the source has an error).

// `target` is the assigned variable, written at `name`; origin is the place
// of ":=".
struct AssignNode {
  Belvano::StatementNode head;
  const VariableNode* target;
  Expression value;
  Origin name;
};

// origin is the place of "call", `name` of the procedure's name.
struct CallNode {
  Belvano::StatementNode head;
  const ProcedureNode* callee;
  Origin name;
};

// origin is the place of "?" or "read", `name` of the variable's name.
struct ReadNode {
  Belvano::StatementNode head;
  const VariableNode* target;
  Origin name;
};

struct WriteNode {
  Belvano::StatementNode head;
  Expression value;
};

// if and while: the condition beside the links to the parts.
struct ConditionalNode {
  Belvano::StatementNode head;
  Expression condition;
};

// A name used as a value: `declaration` is a ConstantNode or a VariableNode
// (or, after a mistake, a procedure or nullptr). origin is the name's place.
struct ReferenceNode {
  Belvano::ExpressionNode head;
  Declaration declaration;
  const Name* name;
};

// A number as written: `end` is just after its last digit.
struct NumberNode {
  Belvano::ExpressionNode head;
  Origin end;
};

// Each record above is reached by a reference to its first member.
template <class Record, class Node>
Record* As(Node* node) noexcept {
  return reinterpret_cast<Record*>(node);
}
template <class Record, class Node>
const Record* As(const Node* node) noexcept {
  return reinterpret_cast<const Record*>(node);
}

// Creators: each node comes back with every field set, from `arena`. A
// record's family reference is &record->head. The parts of a compound,
// conditional or operation are given; a unary operation's right operand is
// NoExpression(). A statement's or operation's end is set when its last
// token has been read (SetEnd); until then it is its origin.
ConstantNode* NewConstant(Arena& arena, Origin origin, const Name* name, std::int64_t value);
VariableNode* NewVariable(Arena& arena, Origin origin, const Name* name, std::uint32_t level, std::uint32_t address);
ProcedureNode* NewProcedure(Arena& arena, Origin origin, Kind kind, const Name* name, std::uint32_t level);

AssignNode* NewAssign(Arena& arena, Origin origin, const VariableNode* target, Origin name, Expression value);
CallNode* NewCall(Arena& arena, Origin origin, const ProcedureNode* callee, Origin name);
ReadNode* NewRead(Arena& arena, Origin origin, const VariableNode* target, Origin name);
WriteNode* NewWrite(Arena& arena, Origin origin, Expression value);
Statement NewCompound(Arena& arena, Origin origin, Statement sequence);
ConditionalNode* NewConditional(Arena& arena, Origin origin, Kind kind, Expression condition, Statement part1,
                                Statement part2);

Expression NewNumber(Arena& arena, Origin origin, std::int64_t value, Origin end);
ReferenceNode* NewReference(Arena& arena, Origin origin, const Name* name, Declaration declaration);
Expression NewOperation(Arena& arena, Origin origin, Kind kind, Expression left, Expression right);
inline ProcedureNode* NewProcedure(Arena& arena, Origin origin, NodeKind kind, const Name* name, std::uint32_t level) {
  return NewProcedure(arena, origin, AsKind(kind), name, level);
}
inline ConditionalNode* NewConditional(Arena& arena, Origin origin, NodeKind kind, Expression condition,
                                       Statement part1, Statement part2) {
  return NewConditional(arena, origin, AsKind(kind), condition, part1, part2);
}
inline Expression NewOperation(Arena& arena, Origin origin, NodeKind kind, Expression left, Expression right) {
  return NewOperation(arena, origin, AsKind(kind), left, right);
}

// A sequence node of Belvano's (kind sequence, both links null), from `arena`.
template <class Node>
Node* NewSequence(Arena& arena, Origin origin) {
  Node* node = arena.New<Node>();
  *node = {};
  node->origin = origin;
  node->kind = Belvano::Kind::sequence;
  return node;
}

// The items of a sequence in order, the family's sentinel ending it:
//   for (Syntax::Declaration item : Syntax::Items(block->head.link1)) ...
template <class Node>
class Items {
public:
  explicit Items(Node* sequence) noexcept : first_(sequence) {}

  class Iterator {
  public:
    explicit Iterator(Node* at) noexcept : at_(at) {}
    Node* operator*() const noexcept { return at_->link1; }
    Iterator& operator++() noexcept {
      at_ = at_->link2;
      return *this;
    }
    bool operator==(std::default_sentinel_t) const noexcept { return at_->kind == Kind::none; }

  private:
    Node* at_;
  };

  Iterator begin() const noexcept { return Iterator(first_); }
  std::default_sentinel_t end() const noexcept { return {}; }

private:
  Node* first_;
};

inline std::int64_t NumberValue(Expression e) noexcept { return static_cast<std::int64_t>(e->extra); }

// Where a node ends: just after its last token.
Position End(const Belvano::DeclarationNode* d) noexcept;
Position End(const Belvano::StatementNode* s) noexcept;
Position End(const Belvano::ExpressionNode* e) noexcept;
inline void SetEnd(Statement s, Position end) noexcept { s->extra = end.Word(); }
inline void SetEnd(Expression operation, Position end) noexcept { operation->extra = end.Word(); }

}  // namespace Syntax
