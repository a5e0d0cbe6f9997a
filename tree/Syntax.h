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

#include "tree/Arena.h"
#include "tree/Belvano.h"
#include "tree/Position.h"

namespace Syntax {

using Belvano::Declaration;
using Belvano::Expression;
using Belvano::Kind;
using Belvano::Origin;
using Belvano::Statement;

// An identifier, stored once however often it appears. `binding` and
// `depth` are the front end's while it checks the program: the innermost
// declaration of the name in scope, and the depth of the block that made it.
// After the checks they mean nothing. A name is written on one line, so it
// ends `length` columns after where it starts.
struct Name {
  const char* text;  // not NUL-terminated
  std::uint32_t length;
  std::uint32_t hash;
  Declaration binding;
  std::uint32_t depth;
};

// Kinds of declarations.
inline constexpr Kind constant{2};   // ConstantNode
inline constexpr Kind variable{3};   // VariableNode
inline constexpr Kind procedure{4};  // ProcedureNode
inline constexpr Kind program{5};    // ProcedureNode: the main block

// Kinds of statements. A compound's link1 is its statement sequence; an if's
// link1 its then-part and link2 its else-part; a while's link1 its body.
// Every statement keeps its end's Position word in head.extra.
inline constexpr Kind assign{16};    // AssignNode
inline constexpr Kind call{17};      // CallNode
inline constexpr Kind read{18};      // ReadNode
inline constexpr Kind write{19};     // WriteNode
inline constexpr Kind compound{20};  // StatementNode
inline constexpr Kind ifThen{21};    // ConditionalNode
inline constexpr Kind whileDo{22};   // ConditionalNode

// Kinds of expressions; conditions are expressions too. A unary node's
// operand is link1, a binary node's operands link1 and link2. A number keeps
// its value in `extra` (and is a NumberNode); an operation keeps its end's
// Position word in `extra`.
inline constexpr Kind number{32};    // ExpressionNode
inline constexpr Kind reference{33}; // ReferenceNode: a constant's or variable's value
inline constexpr Kind negate{34};
inline constexpr Kind add{35};
inline constexpr Kind subtract{36};
inline constexpr Kind multiply{37};
inline constexpr Kind divide{38};
inline constexpr Kind odd{39};
inline constexpr Kind equal{40};
inline constexpr Kind notEqual{41};
inline constexpr Kind less{42};
inline constexpr Kind lessOrEqual{43};
inline constexpr Kind greater{44};
inline constexpr Kind greaterOrEqual{45};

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

// A sequence node of Belvano's (kind sequence, both links null), from `arena`.
template <class Node>
Node* NewSequence(Arena& arena, Origin origin) {
  Node* node = arena.New<Node>();
  *node = {};
  node->origin = origin;
  node->kind = Belvano::Kind::sequence;
  return node;
}

inline std::int64_t NumberValue(Expression e) noexcept { return static_cast<std::int64_t>(e->extra); }

// Where a node ends: just after its last token.
Position End(const Belvano::DeclarationNode* d) noexcept;
Position End(const Belvano::StatementNode* s) noexcept;
Position End(const Belvano::ExpressionNode* e) noexcept;
inline void SetEnd(Statement s, Position end) noexcept { s->extra = end.Word(); }
inline void SetEnd(Expression operation, Position end) noexcept { operation->extra = end.Word(); }

}  // namespace Syntax
