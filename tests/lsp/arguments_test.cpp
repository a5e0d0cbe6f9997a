// korvel lsp's arguments, as a user at a terminal gives them: help and the
// version instead of a server waiting for input, --stdio as clients say it,
// and any other a usage mistake.
#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

using testing_support::Launch;
using testing_support::RunProgram;

struct Case {
  std::vector<std::string> args;
  int status;
  std::string outStart, err;
};

class Arguments : public testing::TestWithParam<Case> {};

TEST_P(Arguments, AsTheUsageSays) {
  const Case& c = GetParam();
  Launch launch;
  launch.args = {"lsp"};
  launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
  launch.input = "";  // a server whose input ends at once: status 1, nothing written
  auto outcome = RunProgram(KORVEL_PROGRAM, launch);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
  EXPECT_EQ(outcome.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Lsp, Arguments,
    testing::Values(Case{{}, 1, "", ""}, Case{{"--stdio"}, 1, "", ""},
                    Case{{"--help"}, 0, "usage: korvel lsp [--stdio]\n\nA language server", ""},
                    Case{{"-h"}, 0, "usage: korvel lsp [--stdio]\n\n", ""}, Case{{"--version"}, 0, "korvel ", ""},
                    Case{{"--tcp"}, 2, "", "korvel: lsp: unknown argument '--tcp'\nusage: korvel lsp [--stdio]\n"}));

}  // namespace
