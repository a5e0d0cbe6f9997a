/*
 * Runs korvel on one source in processes that share a temporary directory, and compares what they
 * wrote. The executable runs only if its build succeeded; otherwise the build's own outcome stands
 * in its place. Sanitizer noise is cut from the errors of native code before they are compared,
 * because Same looks at the exact bytes.
 */
#include "ThreeWays.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace native_tests {

testing_support::Outcome Build(const testing_support::TempDir& dir, const std::string& source) {
  dir.Write(sourceFile, source);
  return testing_support::RunProgram("korvel", {.args = {"build", "-w", sourceFile}, .dir = dir.path()});
}

namespace {

// Under the address sanitizer, native code that unwinds a stack of its own
// larger than the sanitizer expects draws its warning of three lines: the
// sanitizer's, not the program's.
std::string WithoutSanitizerWarning(std::string err) {
  const std::string mark = "==WARNING: ASan is ignoring requested __asan_handle_no_return";
  // Each pass cuts from the start of the line with the mark, where the process number stands
  // before it, through the third newline from there. With "a\n" before "==7==WARNING", the mark is
  // at 5 and the cut starts at 2. If fewer newlines follow, the rest of the text goes.
  for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark)) {
    std::size_t start = err.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = at;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) end = err.find('\n', end + 1);
    err.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }
  return err;
}

}  // namespace

testing_support::Outcome RunBuilt(const std::filesystem::path& executable, const testing_support::Launch& launch) {
  testing_support::Outcome o = testing_support::RunProgram(executable.string(), launch);
  o.err = WithoutSanitizerWarning(o.err);
  return o;
}

ThreeWays RunThreeWays(const std::string& source, const std::optional<std::string>& input,
                       const std::vector<std::string>& options) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, source);
  auto with = [&](std::vector<std::string> words) {
    // Options go before the last word, the source's name: "run -w prog.pl0" becomes "run -w
    // OPTIONS prog.pl0". The list must not be empty.
    words.insert(words.end() - 1, options.begin(), options.end());
    return words;
  };
  ThreeWays o;
  // Without the warnings, which only compiling shows, never a built program.
  o.machine =
      testing_support::RunProgram("korvel", {.args = with({"run", "-w", sourceFile}), .input = input, .dir = dir.path()});
  o.jit = testing_support::RunProgram(
      "korvel", {.args = with({"run", "--native", "-w", sourceFile}), .input = input, .dir = dir.path()});
  o.jit.err = WithoutSanitizerWarning(o.jit.err);
  testing_support::Outcome built =
      testing_support::RunProgram("korvel", {.args = with({"build", "-w", sourceFile}), .dir = dir.path()});
  if (built.status != 0) {
    // The prefix keeps a failed build from comparing equal to a run that failed with the same
    // message and status.
    built.err = "korvel build failed: " + built.err;
    o.built = built;
  } else {
    o.built = RunBuilt(dir.path() / "prog", {.input = input, .dir = dir.path()});
  }
  return o;
}

testing::AssertionResult Same(const testing_support::Outcome& expected, const testing_support::Outcome& actual) {
  auto failure = testing::AssertionFailure();
  bool same = true;
  if (expected.out != actual.out) {
    same = false;
    auto part = std::mismatch(expected.out.begin(), expected.out.end(), actual.out.begin(), actual.out.end());
    // Where one output is the start of the other, this is the shorter one's length, so from does
    // not pass the end of either. For at = 200 the excerpts show bytes 120 to 279.
    std::size_t at = static_cast<std::size_t>(part.first - expected.out.begin());
    std::size_t from = at < 80 ? 0 : at - 80;
    failure << "outputs of " << expected.out.size() << " and " << actual.out.size() << " bytes part at byte " << at
            << ": \"" << expected.out.substr(from, 160) << "\" against \"" << actual.out.substr(from, 160) << "\"\n";
  }
  if (expected.err != actual.err) {
    same = false;
    failure << "errors \"" << expected.err << "\" against \"" << actual.err << "\"\n";
  }
  if (expected.status != actual.status) {
    same = false;
    failure << "statuses " << expected.status << " against " << actual.status << "\n";
  }
  return same ? testing::AssertionSuccess() : failure;
}

}  // namespace native_tests
