// The tree module seen from a client program: its sentinels before and after
// its start-up, and the nodes that its creators make. A "Scanner" of the
// test's own looks at the module before it starts. Writes one line per group
// of checks and the details of each failure; the exit status is 1 if any failed.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string_view>
#include <type_traits>

#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "test_scanner.h"
#include "tree/Belvano.h"

namespace {

using namespace Belvano;

// The families cannot be mixed up.
static_assert(!std::is_convertible_v<Declaration, Statement> && !std::is_convertible_v<Declaration, Expression>);
static_assert(!std::is_convertible_v<Statement, Declaration> && !std::is_convertible_v<Statement, Expression>);
static_assert(!std::is_convertible_v<Expression, Declaration> && !std::is_convertible_v<Expression, Statement>);

int failuresInGroup = 0;
bool anyFailure = false;

void Say(std::string_view text) {
  STextIO::WriteString(text);
  STextIO::WriteLn();
}

[[gnu::format(printf, 2, 3)]] void Check(bool ok, const char* format, ...) {
  if (ok) return;
  ++failuresInGroup;
  char detail[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  STextIO::WriteString("  failed: ");
  Say(detail);
}

void Group(std::string_view name, void (*checks)()) {
  failuresInGroup = 0;
  checks();
  STextIO::WriteString(failuresInGroup == 0 ? "ok    " : "FAIL  ");
  Say(name);
  anyFailure = anyFailure || failuresInGroup != 0;
}

// Every node seen so far, by the bytes it spans: a fresh node overlaps none.
std::map<std::uintptr_t, std::uintptr_t> extents;

template <class Node>
bool IsFresh(const Node* node) {
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(node);
  std::uintptr_t end = start + sizeof(Node);
  auto next = extents.lower_bound(start);
  if (next != extents.end() && next->first < end) return false;
  if (next != extents.begin() && std::prev(next)->second > start) return false;
  extents.emplace(start, end);
  return true;
}

// The sentinels as the body first found them.
Declaration firstNoDeclaration;
Statement firstNoStatement;
Expression firstNoExpression;

template <class Node>
bool IsIntactSentinel(Node* sentinel, Node* first) {
  return sentinel == first && sentinel->kind == Kind::none;
}

void SentinelsAreNullBeforeTheModuleStarts() {
  Check(TestScanner::started, "the test's Scanner did not start");
  Check(TestScanner::sawNullSentinels, "an accessor gave a node before the module's start-up");
}

void SentinelsExistOnceStarted() {
  firstNoDeclaration = NoDeclaration();
  firstNoStatement = NoStatement();
  firstNoExpression = NoExpression();
  Check(firstNoDeclaration && firstNoStatement && firstNoExpression, "an accessor gave null after the start-up");
  if (!firstNoDeclaration || !firstNoStatement || !firstNoExpression) return;
  Check(NoDeclaration() == firstNoDeclaration, "NoDeclaration changed between calls");
  Check(NoStatement() == firstNoStatement, "NoStatement changed between calls");
  Check(NoExpression() == firstNoExpression, "NoExpression changed between calls");
  Check(IsFresh(firstNoDeclaration) && IsFresh(firstNoStatement) && IsFresh(firstNoExpression),
        "the sentinels are not three distinct nodes");
  Check(firstNoDeclaration->kind == Kind::none && firstNoStatement->kind == Kind::none &&
            firstNoExpression->kind == Kind::none,
        "a sentinel's kind is not 0");
}

// Repeats on purpose: an origin seen before still gives a fresh node.
constexpr Origin origins[] = {0, ~Origin{0}, 1, Origin{1} << 63, 0x0123456789ABCDEF, 0xFEDCBA9876543210,
                              0, ~Origin{0}};

template <class Node>
void CheckCreated(const char* creator, Node* node, Origin origin) {
  Check(IsFresh(node), "%s(%#llx) gave a node that is not fresh", creator, static_cast<unsigned long long>(origin));
  Check(reinterpret_cast<std::uintptr_t>(node) % alignof(Node) == 0, "%s gave a misaligned node", creator);
  Check(node->kind == Kind::sequence, "%s: kind %u, not 1", creator, static_cast<unsigned>(node->kind));
  Check(node->link1 == nullptr && node->link2 == nullptr, "%s: a link is not null", creator);
  Check(node->origin == origin, "%s: origin %#llx, not %#llx", creator,
        static_cast<unsigned long long>(node->origin), static_cast<unsigned long long>(origin));
}

void CreatorsMakeFreshSequenceNodes() {
  for (Origin origin : origins) {
    TestScanner::PoisonUpcomingStorage();
    CheckCreated("NewDeclSequence", NewDeclSequence(origin), origin);
    CheckCreated("NewStmtSequence", NewStmtSequence(origin), origin);
    CheckCreated("NewExprSequence", NewExprSequence(origin), origin);
  }
}

// Enough nodes to fill several of the storage's chunks.
void ManyNodesStayFresh() {
  for (Origin i = 0; i < 20000; ++i) {
    CheckCreated("NewDeclSequence", NewDeclSequence(i), i);
    CheckCreated("NewStmtSequence", NewStmtSequence(i), i);
    CheckCreated("NewExprSequence", NewExprSequence(i), i);
    if (failuresInGroup) return;
  }
}

void MakingNodesLeavesTheSentinelsAlone() {
  if (!firstNoDeclaration || !firstNoStatement || !firstNoExpression) return Check(false, "no sentinels");
  Check(IsIntactSentinel(NoDeclaration(), firstNoDeclaration), "the declaration sentinel changed");
  Check(IsIntactSentinel(NoStatement(), firstNoStatement), "the statement sentinel changed");
  Check(IsIntactSentinel(NoExpression(), firstNoExpression), "the expression sentinel changed");
}

void Body() {
  Group("Scanner starts before the module and finds the sentinels null",
        SentinelsAreNullBeforeTheModuleStarts);
  Group("sentinels exist before the client: three distinct nodes of kind 0, the same at every call",
        SentinelsExistOnceStarted);
  Group("each creator gives a fresh node of kind 1, null links and origin bit for bit",
        CreatorsMakeFreshSequenceNodes);
  Group("60000 more nodes are fresh and filled in", ManyNodesStayFresh);
  Group("making nodes leaves the sentinels alone", MakingNodesLeavesTheSentinelsAlone);
  if (anyFailure) Runtime::FailAtEnd();
}

const Runtime::Program client{"belvano_client", Body, {"Belvano", "STextIO"}};

}  // namespace
