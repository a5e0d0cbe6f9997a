// The first piece of the syntax tree: node records for declarations, statements
// and expressions, a creator of sequence nodes for each family, and one shared
// sentinel per family that stands for "no declaration", "no statement" and "no
// expression".
//
// Storage policy: every node comes from the runtime's dynamic storage and is
// never freed. A compiler run is short, and that storage is a bump allocator, so
// a node costs its record's size and a few instructions. The sentinels live
// until the process ends and are shared by every client.
//
// A client imports "Belvano", so that the sentinels exist before its own
// start-up action or body runs. It tells a sentinel from a sequence node by
// comparing with the accessor's result, or by kind; both agree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Belvano {

// Where a node comes from in the source, as the client's scanner packs it into
// one word. Copied whole; this module never reads it.
using Origin = std::uint64_t;

// This module writes only these two kinds; a client may add its own values.
enum class Kind : std::uint32_t { none = 0, sequence = 1 };

struct DeclarationNode;
struct StatementNode;
struct ExpressionNode;

// Pointers to unrelated records, so one family's reference never converts to
// another's. The null reference is nullptr.
using Declaration = DeclarationNode*;
using Statement = StatementNode*;
using Expression = ExpressionNode*;

// The three records share one layout up to link2; statements and expressions
// carry one word more. Clients read and fill the fields directly.
struct DeclarationNode {
  Origin origin;
  Kind kind;
  Declaration link1;
  Declaration link2;
};

struct StatementNode {
  Origin origin;
  Kind kind;
  Statement link1;
  Statement link2;
  std::uint64_t extra;  // the client's word: this module neither sets nor reads it
};

struct ExpressionNode {
  Origin origin;
  Kind kind;
  Expression link1;
  Expression link2;
  std::uint64_t extra;  // the client's word: this module neither sets nor reads it
};

// A new node of kind sequence, both links null, origin as given; extra unset.
Declaration NewDeclSequence(Origin origin);
Statement NewStmtSequence(Origin origin);
Expression NewExprSequence(Origin origin);

// The family's sentinel (kind none; nothing else of it is set), the same at
// every call. Null until this module's start-up action has run.
Declaration NoDeclaration();
Statement NoStatement();
Expression NoExpression();

// The layout clients and other tools may rely on.
static_assert(sizeof(Declaration) == 8 && sizeof(Statement) == 8 && sizeof(Expression) == 8);
static_assert(offsetof(DeclarationNode, kind) == 8 && offsetof(DeclarationNode, link1) == 16 &&
              offsetof(DeclarationNode, link2) == 24 && sizeof(DeclarationNode) == 32);
static_assert(offsetof(StatementNode, link2) == 24 && offsetof(StatementNode, extra) == 32 &&
              sizeof(StatementNode) == 40);
static_assert(offsetof(ExpressionNode, link2) == 24 && offsetof(ExpressionNode, extra) == 32 &&
              sizeof(ExpressionNode) == 40);

}  // namespace Belvano
