// Every recorded session of sessions/ against korvel-lsp, one test each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Session.h"

namespace {

std::vector<std::string> Sessions() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(KORVEL_LSP_SESSIONS))
    if (entry.path().extension() == ".session") found.push_back(entry.path().stem());
  // The order of a directory's entries is not specified; sorting keeps the tests in the same order
  // from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

class Session : public testing::TestWithParam<std::string> {};

TEST_P(Session, AnswersAsRecorded) {
  std::string path = std::string(KORVEL_LSP_SESSIONS) + "/" + GetParam() + ".session";
  EXPECT_EQ(lsp_tests::Play(path, KORVEL_LSP_SERVER), "");
}

// The stem becomes part of the test's name, where GoogleTest takes just letters, digits and
// underscores: a file called a-b.session would not do.
INSTANTIATE_TEST_SUITE_P(Lsp, Session, testing::ValuesIn(Sessions()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
