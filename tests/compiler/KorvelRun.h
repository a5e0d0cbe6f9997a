// Runs the built korvel on a source written to a file of the test's own, as
// a user would: `korvel ARGS... prog.pl0` in that file's directory, so that
// messages name the file "prog.pl0".
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace compiler_tests {

inline const std::string sourceFile = "prog.pl0";

testing_support::Outcome RunKorvel(const std::vector<std::string>& args, const std::string& source,
                                   const std::optional<std::string>& input = std::string());

// Equal texts; a mismatch shows where the texts part instead of both whole,
// which matters for long outputs.
testing::AssertionResult SameText(const std::string& expected, const std::string& actual);

}  // namespace compiler_tests
