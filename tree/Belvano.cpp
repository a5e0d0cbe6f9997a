#include "tree/Belvano.h"

#include "textio/Runtime.h"
#include "textio/Storage.h"

namespace Belvano {
namespace {

// The sentinels: null until the start-up action makes them, fixed after that.
Declaration nodecl = nullptr;
Statement nostat = nullptr;
Expression noexpr = nullptr;

// Only kind is set: nothing may depend on the rest of a sentinel.
template <class Node>
Node* NewSentinel() {
  Node* node;
  Storage::ALLOCATE(node, sizeof *node);
  node->kind = Kind::none;
  return node;
}

// ALLOCATE never comes back empty (it raises instead), so there is nothing to test.
template <class Node>
Node* NewSequence(Origin origin) {
  Node* node;
  Storage::ALLOCATE(node, sizeof *node);
  node->kind = Kind::sequence;
  node->link1 = nullptr;
  node->link2 = nullptr;
  node->origin = origin;
  return node;
}

void StartUp() {
  nodecl = NewSentinel<DeclarationNode>();
  nostat = NewSentinel<StatementNode>();
  noexpr = NewSentinel<ExpressionNode>();
}

// In the same object file as the operations: a client that calls any of them
// pulls this file out of the library, and the registration with it. Nothing
// to finalise.
const Runtime::Module belvano{"Belvano", StartUp, nullptr, {"Storage", "Scanner"}};

}  // namespace

Declaration NewDeclSequence(Origin origin) { return NewSequence<DeclarationNode>(origin); }
Statement NewStmtSequence(Origin origin) { return NewSequence<StatementNode>(origin); }
Expression NewExprSequence(Origin origin) { return NewSequence<ExpressionNode>(origin); }

Declaration NoDeclaration() { return nodecl; }
Statement NoStatement() { return nostat; }
Expression NoExpression() { return noexpr; }

}  // namespace Belvano
