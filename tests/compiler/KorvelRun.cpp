/*
 * Runs korvel on a source in a directory made for that one run, and compares long texts briefly.
 * The source's name goes after the other arguments.
 */
#include "KorvelRun.h"

#include <algorithm>

namespace compiler_tests {

testing_support::Outcome RunKorvel(const std::vector<std::string>& args, const std::string& source,
                                   const std::optional<std::string>& input) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, source);
  std::vector<std::string> all = args;
  all.push_back(sourceFile);
  return testing_support::RunProgram("korvel", {.args = all, .input = input, .dir = dir.path()});
}

testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  if (expected.size() + actual.size() < 2000)
    return testing::AssertionFailure() << "expected\n\"" << expected << "\"\ngot\n\"" << actual << "\"";
  // Stops at the shorter text's end, so `at` lies within both and neither substr can throw. Texts
  // that part at byte 500 are shown from byte 420, up to 160 bytes of each.
  auto part = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  std::size_t at = static_cast<std::size_t>(part.first - expected.begin());
  std::size_t from = at < 80 ? 0 : at - 80;
  return testing::AssertionFailure() << "texts of " << expected.size() << " and " << actual.size()
                                     << " bytes part at byte " << at << ": expected \"" << expected.substr(from, 160)
                                     << "\", got \"" << actual.substr(from, 160) << "\"";
}

}  // namespace compiler_tests
