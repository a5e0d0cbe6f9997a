// The reference model against the tables and against `korvel run` on random
// programs. The model runs in this process on the tree of the front end, so
// the test is the program of the runtime frame: its body runs the tests once
// the tree's modules have started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KorvelRun.h"
#include "ProgramTable.h"
#include "RandomProgram.h"
#include "ReferenceEvaluator.h"
#include "TestsAsProgram.h"
#include "frontend/Compiler.h"
#include "textio/Runtime.h"

using namespace compiler_tests;

namespace {

// The source must outlive the tree: names may point into it.
const Syntax::ProcedureNode* Compile(const std::string& text) {
  return Frontend::Compile({sourceFile.c_str(), text.c_str(), text.size()});
}

class Reference : public ::testing::TestWithParam<programs::ProgramCase> {};

TEST_P(Reference, Output) {
  const programs::ProgramCase& c = GetParam();
  const Syntax::ProcedureNode* program = Compile(c.source);
  ASSERT_NE(program, nullptr);
  reference::Outcome o = reference::Evaluate(program, c.input);
  EXPECT_TRUE(SameText(c.expectedOut, o.out));
  EXPECT_FALSE(o.failure) << reference::ErrorLine(sourceFile, *o.failure);
}

INSTANTIATE_TEST_SUITE_P(ProgramTable, Reference, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class ReferenceError : public ::testing::TestWithParam<programs::RunErrorCase> {};

TEST_P(ReferenceError, OutputThenError) {
  const programs::RunErrorCase& c = GetParam();
  const Syntax::ProcedureNode* program = Compile(c.source);
  ASSERT_NE(program, nullptr);
  reference::Outcome o = reference::Evaluate(program, c.input);
  EXPECT_TRUE(SameText(c.expectedOut, o.out));
  ASSERT_TRUE(o.failure);
  EXPECT_EQ(reference::ErrorLine(sourceFile, *o.failure), programs::RunErrorLine(sourceFile, c));
}

INSTANTIATE_TEST_SUITE_P(RunErrorTable, ReferenceError, ::testing::ValuesIn(programs::RunErrorCases()),
                         [](const auto& info) { return info.param.name; });

// The same outcome, byte for byte: output, error line and status.
class ReferenceAgainstKorvel : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceAgainstKorvel, SameOutcome) {
  random_program::Program p = random_program::Generate(static_cast<std::uint64_t>(GetParam()));
  SCOPED_TRACE("program:\n" + p.source + "\ninput: \"" + p.input + "\"");
  const Syntax::ProcedureNode* program = Compile(p.source);
  ASSERT_NE(program, nullptr) << "the generator made a program that does not compile";
  reference::Outcome expected = reference::Evaluate(program, p.input);
  testing_support::Outcome o = RunKorvel({"run", "-w"}, p.source, p.input);
  EXPECT_TRUE(SameText(expected.out, o.out));
  EXPECT_EQ(testing_support::FirstLine(o.err), expected.failure ? reference::ErrorLine(sourceFile, *expected.failure) : "");
  EXPECT_EQ(o.status, expected.failure ? programs::runErrorStatus : 0);
}

// KORVEL_RANDOM_PROGRAMS=N runs N programs instead of the fixed set.
int RandomProgramCount() {
  const char* count = std::getenv("KORVEL_RANDOM_PROGRAMS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : 300;
}

INSTANTIATE_TEST_SUITE_P(RandomPrograms, ReferenceAgainstKorvel, ::testing::Range(1, 1 + RandomProgramCount()),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

const Runtime::Program program{"reference_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
