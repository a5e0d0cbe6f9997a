// A PL/0 program run the three ways there are: `korvel run` on the machine,
// `korvel run --native` through the JIT, and the executable that
// `korvel build` writes, each in a directory of its own as a user would.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace native_tests {

inline const std::string sourceFile = "prog.pl0";

struct ThreeWays {
  testing_support::Outcome machine;
  testing_support::Outcome jit;
  testing_support::Outcome built;
};

// The source as prog.pl0 in a fresh directory; each way gets `input`, and
// `options` (such as limits) go to run, run --native and build.
ThreeWays RunThreeWays(const std::string& source, const std::optional<std::string>& input,
                       const std::vector<std::string>& options = {});

// The source built into `dir`/prog; the outcome of korvel build.
testing_support::Outcome Build(const testing_support::TempDir& dir, const std::string& source);

// Runs an executable that a test built, as the project's own are run.
testing_support::Outcome RunBuilt(const std::filesystem::path& executable, const testing_support::Launch& launch);

// Equal outcomes: output bytes, error bytes and status.
testing::AssertionResult Same(const testing_support::Outcome& expected, const testing_support::Outcome& actual);

}  // namespace native_tests
