// `korvel run` on the table of programs and the table of run-time errors
// (without the warnings: what a program does is the point here).
#include <gtest/gtest.h>

#include "KorvelRun.h"
#include "ProgramTable.h"

using namespace compiler_tests;
using programs::ProgramCase;
using programs::RunErrorCase;

namespace {

class KorvelRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(KorvelRun, Output) {
  const ProgramCase& c = GetParam();
  testing_support::Outcome o = RunKorvel({"run", "-w"}, c.source, c.input);
  EXPECT_TRUE(SameText(c.expectedOut, o.out));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramTable, KorvelRun, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class KorvelRunError : public ::testing::TestWithParam<RunErrorCase> {};

TEST_P(KorvelRunError, OutputThenError) {
  const RunErrorCase& c = GetParam();
  testing_support::Outcome o = RunKorvel({"run", "-w"}, c.source, c.input);
  EXPECT_TRUE(SameText(c.expectedOut, o.out));
  EXPECT_EQ(testing_support::FirstLine(o.err), programs::RunErrorLine(sourceFile, c));
  EXPECT_EQ(o.status, programs::runErrorStatus);
}

INSTANTIATE_TEST_SUITE_P(RunErrorTable, KorvelRunError, ::testing::ValuesIn(programs::RunErrorCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
