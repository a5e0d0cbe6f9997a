// The front end as a value, in process: messages collected as values with
// their ranges, the tree kept after mistakes, uses bound to their
// declarations at their names' places, and two compilations at once in two
// threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestsAsProgram.h"
#include "frontend/Compiler.h"
#include "textio/Runtime.h"

namespace {

using Diagnostics::Collected;
using Syntax::As;
using Syntax::Position;

// Passes on a pointer into the caller's string with its length, so the string must outlive the
// compilation. The tests keep it in a named variable declared before the Compilation, never in a
// temporary.
Frontend::Source SourceOf(const std::string& text) { return {"prog.pl0", text.c_str(), text.size()}; }

// The first statement of the program's body, a compound.
Syntax::Statement FirstStatement(const Syntax::ProcedureNode* program, int index = 0) {
  // The body's link1 starts a chain of cells: link2 leads to the next cell, and a cell's link1
  // holds its statement. Index 2 takes two steps. The index must be below the number of statements
  // in the compound.
  Syntax::Statement s = program->body->link1;
  for (int i = 0; i < index; ++i) s = s->link2;
  return s->link1;
}

TEST(Compilation, CollectsItsMessagesAsValuesWithTheirRanges) {
  std::string text = "var x;\nbegin\n  y := 1;\n  x := 3 * -2\nend.\n";
  Collected sink;
  Frontend::Compilation c(SourceOf(text), sink);
  c.Program();
  ASSERT_EQ(sink.all.size(), 2u);
  EXPECT_EQ(sink.all[0].message, "'y' is not declared");
  EXPECT_EQ(sink.all[0].where, Position(3, 3));
  // The end is exclusive: 'y' fills column 3 alone, so its range ends at column 4.
  EXPECT_EQ(sink.all[0].end, Position(3, 4));
  EXPECT_EQ(sink.all[0].severity, Diagnostics::Severity::error);
  // In "  x := 3 * -2" the '*' is in column 10 and the refused minus sign in column 12.
  EXPECT_EQ(sink.all[1].where, Position(4, 12));
  EXPECT_EQ(c.ErrorCount(), 2);
}

TEST(Compilation, KeepsTheTreeAfterMistakes) {
  std::string text = "var x;\nprocedure p; x := 1;\nbegin\n  y := 1;\n  call p;\n  ! x +\nend.\n";
  Collected sink;
  Frontend::Compilation c(SourceOf(text), sink);
  const Syntax::ProcedureNode* program = c.Program();
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(c.ErrorCount(), 2);
  // Every declaration and use that was reached: the unknown name unbound, the
  // call bound to its procedure, the write with a stand-in operand.
  const auto* assign = As<Syntax::AssignNode>(FirstStatement(program, 0));
  EXPECT_EQ(assign->head.kind, Syntax::assign);
  EXPECT_EQ(assign->target, nullptr);
  const auto* call = As<Syntax::CallNode>(FirstStatement(program, 1));
  ASSERT_NE(call->callee, nullptr);
  EXPECT_EQ(std::string(call->callee->name->text, call->callee->name->length), "p");
  EXPECT_EQ(FirstStatement(program, 2)->kind, Syntax::write);
}

TEST(Compilation, UsesKeepTheirNamesPlacesAndEveryNodeItsEnd) {
  std::string text = "var count;\nprocedure tick; count := count + 10;\nbegin\n  call tick;\n  read count\nend.\n";
  Collected sink;
  Frontend::Compilation c(SourceOf(text), sink);
  const Syntax::ProcedureNode* program = c.Program();
  ASSERT_EQ(c.ErrorCount(), 0);
  // Declarations hang in a chain as statements do: the first cell's link1 is count, and the next
  // cell, reached by link2, holds tick.
  const auto* variable = As<Syntax::VariableNode>(program->head.link1->link1);
  EXPECT_EQ(Position::FromWord(variable->head.origin), Position(1, 5));
  EXPECT_EQ(Syntax::End(&variable->head), Position(1, 10));
  const auto* tick = As<Syntax::ProcedureNode>(program->head.link1->link2->link1);
  EXPECT_EQ(Position::FromWord(tick->head.origin), Position(2, 11));

  // The body of tick is one statement without begin and end, so the node is the assignment itself
  // and no chain is walked.
  const auto* assign = As<Syntax::AssignNode>(tick->body);
  EXPECT_EQ(assign->target, variable);
  EXPECT_EQ(Position::FromWord(assign->name), Position(2, 17));
  EXPECT_EQ(Syntax::End(tick->body), Position(2, 36));
  const auto* reference = As<Syntax::ReferenceNode>(assign->value->link1);
  EXPECT_EQ(reference->declaration, &variable->head);
  EXPECT_EQ(Position::FromWord(reference->head.origin), Position(2, 26));
  EXPECT_EQ(Syntax::End(assign->value), Position(2, 36));
  // The right operand 10 fills columns 34 and 35, so it, the sum and the whole assignment share
  // the end 2:36, where the semicolon stands.
  EXPECT_EQ(Syntax::End(assign->value->link2), Position(2, 36));

  const auto* call = As<Syntax::CallNode>(FirstStatement(program, 0));
  EXPECT_EQ(call->callee, tick);
  EXPECT_EQ(Position::FromWord(call->name), Position(4, 8));
  const auto* read = As<Syntax::ReadNode>(FirstStatement(program, 1));
  EXPECT_EQ(read->target, variable);
  EXPECT_EQ(Position::FromWord(read->name), Position(5, 8));
  EXPECT_EQ(Syntax::End(&program->head), Position(6, 5));
}

TEST(Compilation, StopsWhenItsSinkAsks) {
  struct StopAtTwo final : Diagnostics::Sink {
    int taken = 0;
    // True asks for more, false stops: the first call gives 1 < 2, the second 2 < 2. The source
    // has four undeclared names, so a count still at 2 shows that no message came after the
    // refusal.
    bool Take(const Diagnostics::Diagnostic&) override { return ++taken < 2; }
  } sink;
  std::string text = "begin a := 1; b := 2; c := 3; d := 4 end.";
  Frontend::Compilation c(SourceOf(text), sink);
  c.Program();
  EXPECT_EQ(sink.taken, 2);
}

TEST(Compilation, NestingBoundIsALimitOfTheCaller) {
  std::string text = "begin ! ((((1)))) end.";
  Collected sink;
  // Four parentheses exceed a limit of 3. The message quotes the limit given here, and its being
  // the only one shows that giving up adds no follow-up errors.
  Frontend::Compilation c(SourceOf(text), sink, Parser::Limits{3});
  c.Program();
  ASSERT_EQ(sink.all.size(), 1u);
  EXPECT_EQ(sink.all[0].message, "statements, blocks and parentheses nested deeper than 3 levels");
}

// Two sources at once, each many times: each gets its own messages and tree.
TEST(Compilation, TwoSourcesCompileAtOnceInTwoThreads) {
  const std::string good = "var a, b; procedure p; a := a + b * 2; begin b := 3; call p; ! a end.";
  const std::string bad = "var x; begin x := 1; y := 2; call x end.";
  auto compileMany = [](const std::string& text, std::vector<std::string>& messages, int& variables) {
    for (int i = 0; i < 200; ++i) {
      Collected sink;
      Frontend::Compilation c(SourceOf(text), sink);
      const Syntax::ProcedureNode* program = c.Program();
      // The frame size is three more than the number of variables: 5 for a and b, which gives 2.
      variables = static_cast<int>(program->frameSize) - 3;
      messages.clear();
      for (const auto& d : sink.all) messages.push_back(d.message);
    }
  };
  std::vector<std::string> goodMessages, badMessages;
  int goodVariables = 0, badVariables = 0;
  // A thread copies its arguments unless they are wrapped as references. Each thread writes to its
  // own pair of results, and the checks read them after both joins, so nothing written is shared
  // while the threads run.
  std::thread one(compileMany, std::cref(good), std::ref(goodMessages), std::ref(goodVariables));
  std::thread two(compileMany, std::cref(bad), std::ref(badMessages), std::ref(badVariables));
  one.join();
  two.join();
  EXPECT_TRUE(goodMessages.empty());
  EXPECT_EQ(goodVariables, 2);
  EXPECT_EQ(badMessages, (std::vector<std::string>{"'y' is not declared", "cannot call variable 'x'"}));
  EXPECT_EQ(badVariables, 1);
}

const Runtime::Program program{"compilation_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
