// Native code unoptimised and at -O1, with debug information, against the
// machine: -g, -O0 and -O1 change what a debugger finds, never what a
// program does. The compiler's tables give the same bytes and status
// through run --native and the built executable.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ProgramTable.h"
#include "ThreeWays.h"

using namespace native_tests;
using testing_support::RunProgram;

namespace {

const char* const levels[] = {"-O0", "-O1"};

struct Case {
  std::string name, source, input;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const programs::ProgramCase& c : programs::ProgramCases()) cases.push_back({c.name, c.source, c.input});
  for (const programs::RunErrorCase& c : programs::RunErrorCases()) cases.push_back({c.name, c.source, c.input});
  return cases;
}

class Levels : public testing::TestWithParam<std::tuple<const char*, Case>> {};

TEST_P(Levels, RunAsTheMachineDoes) {
  const auto& [level, c] = GetParam();
  testing_support::TempDir dir;
  dir.Write(sourceFile, c.source);
  testing_support::Outcome machine =
      RunProgram("korvel", {.args = {"run", "-w", sourceFile}, .input = c.input, .dir = dir.path()});
  // As a built program is run: native code under the sanitizers draws a
  // warning of theirs, which is no output of the program's.
  testing_support::Outcome jit = RunBuilt(
      "korvel", {.args = {"run", "--native", "-g", level, "-w", sourceFile}, .input = c.input, .dir = dir.path()});
  EXPECT_TRUE(Same(machine, jit)) << "korvel run --native -g " << level;
  testing_support::Outcome built =
      RunProgram("korvel", {.args = {"build", "-g", level, "-w", sourceFile}, .dir = dir.path()});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(Same(machine, RunBuilt(dir.path() / "prog", {.input = c.input, .dir = dir.path()})))
      << "korvel build -g " << level;
}

INSTANTIATE_TEST_SUITE_P(Tables, Levels, testing::Combine(testing::ValuesIn(levels), testing::ValuesIn(Cases())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) + 1) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
