// The tree module seen from a client program: its sentinels before and after
// its start-up, and the nodes that its creators make. A "Scanner" of the
// test's own looks at the module before it starts. The tests are the body of
// the client program, so they run once the module has started.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <type_traits>

#include "TestsAsProgram.h"
#include "textio/Runtime.h"
#include "test_scanner.h"
#include "tree/Belvano.h"

namespace {

using namespace Belvano;

// The families cannot be mixed up.
static_assert(!std::is_convertible_v<Declaration, Statement> && !std::is_convertible_v<Declaration, Expression>);
static_assert(!std::is_convertible_v<Statement, Declaration> && !std::is_convertible_v<Statement, Expression>);
static_assert(!std::is_convertible_v<Expression, Declaration> && !std::is_convertible_v<Expression, Statement>);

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

template <class Node>
void ExpectCreated(const char* creator, Node* node, Origin origin) {
  SCOPED_TRACE(::testing::Message() << creator << "(" << std::hex << std::showbase << origin << ")");
  EXPECT_TRUE(IsFresh(node)) << "not a fresh node";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(Node), 0u) << "misaligned";
  EXPECT_EQ(node->kind, Kind::sequence);
  EXPECT_EQ(node->link1, nullptr);
  EXPECT_EQ(node->link2, nullptr);
  EXPECT_EQ(node->origin, origin);
}

TEST(Sentinels, AreNullBeforeTheModuleStarts) {
  EXPECT_TRUE(TestScanner::started) << "the test's Scanner did not start";
  EXPECT_TRUE(TestScanner::sawNullSentinels) << "an accessor gave a node before the module's start-up";
}

TEST(Sentinels, AreThreeDistinctNodesOfKindNoneTheSameAtEveryCall) {
  Declaration noDeclaration = NoDeclaration();
  Statement noStatement = NoStatement();
  Expression noExpression = NoExpression();
  ASSERT_TRUE(noDeclaration && noStatement && noExpression) << "an accessor gave null after the start-up";
  EXPECT_EQ(NoDeclaration(), noDeclaration);
  EXPECT_EQ(NoStatement(), noStatement);
  EXPECT_EQ(NoExpression(), noExpression);
  EXPECT_TRUE(IsFresh(noDeclaration) && IsFresh(noStatement) && IsFresh(noExpression))
      << "the sentinels are not three distinct nodes";
  EXPECT_EQ(noDeclaration->kind, Kind::none);
  EXPECT_EQ(noStatement->kind, Kind::none);
  EXPECT_EQ(noExpression->kind, Kind::none);
}

// Repeats on purpose: an origin seen before still gives a fresh node.
constexpr Origin origins[] = {0, ~Origin{0}, 1, Origin{1} << 63, 0x0123456789ABCDEF, 0xFEDCBA9876543210,
                              0, ~Origin{0}};

TEST(Creators, EachGivesAFreshSequenceNodeWithNullLinksAndTheOriginBitForBit) {
  for (Origin origin : origins) {
    TestScanner::PoisonUpcomingStorage();
    ExpectCreated("NewDeclSequence", NewDeclSequence(origin), origin);
    ExpectCreated("NewStmtSequence", NewStmtSequence(origin), origin);
    ExpectCreated("NewExprSequence", NewExprSequence(origin), origin);
  }
}

// Enough nodes to fill several of the storage's chunks.
TEST(Creators, SixtyThousandMoreNodesAreFreshAndFilledIn) {
  for (Origin i = 0; i < 20000 && !::testing::Test::HasFailure(); ++i) {
    ExpectCreated("NewDeclSequence", NewDeclSequence(i), i);
    ExpectCreated("NewStmtSequence", NewStmtSequence(i), i);
    ExpectCreated("NewExprSequence", NewExprSequence(i), i);
  }
}

TEST(Sentinels, StayAsTheyWereWhileNodesAreMade) {
  Declaration noDeclaration = NoDeclaration();
  Statement noStatement = NoStatement();
  Expression noExpression = NoExpression();
  ASSERT_TRUE(noDeclaration && noStatement && noExpression);
  for (Origin i = 0; i < 1000; ++i) {
    NewDeclSequence(i);
    NewStmtSequence(i);
    NewExprSequence(i);
  }
  EXPECT_EQ(NoDeclaration(), noDeclaration);
  EXPECT_EQ(NoStatement(), noStatement);
  EXPECT_EQ(NoExpression(), noExpression);
  EXPECT_EQ(noDeclaration->kind, Kind::none);
  EXPECT_EQ(noStatement->kind, Kind::none);
  EXPECT_EQ(noExpression->kind, Kind::none);
}

const Runtime::Program client{"belvano_client", testing_support::RunAllTests, {"Belvano"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
