// korvel2, korvel3 and korvel4 as a user runs them: one table per program of
// (answer, arguments, fixture) against the bytes on standard output after the
// banner block and the exit status. An input that cannot be opened, and a
// standard input that is closed or empty, are fault tables of their own. The answer is only validated, completed
// and written back: every accepted name lists "test1.pl0", even one that names
// another existing file ("prog.pl0", "/etc/passwd").
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "Subjects.h"

using namespace testing_support;
using namespace subjects;

namespace {

const std::string source = "var x;\nbegin x := 1 end.\n";  // test1.pl0
const std::string decoy = "DECOY\n";  // prog.pl0 and .pl0, which no answer opens
const std::string listed = opened + source;
const std::string& leave = bye;

// Exit statuses: a normal end, and HALT(-1).
constexpr int ok = 0, halted = 255;

// n characters: n - 1 of c, then last.
std::string Name(std::size_t n, char last, char c = 'a') { return std::string(n - 1, c) + last; }

enum class Fixture { file, none };

struct DialogueCase {
  const char* name;
  std::optional<std::string> input;  // standard input; nullopt: closed
  std::vector<std::string> args;
  Fixture fixture;
  std::string expectedAfterBanner;
  int status;
};

struct Run {
  const char* program;
  DialogueCase c;
};

std::vector<Run> Table(const char* program, std::vector<DialogueCase> cases) {
  std::vector<Run> runs;
  for (DialogueCase& c : cases) runs.push_back({program, std::move(c)});
  return runs;
}

// Names the run in test listings instead of a dump of its bytes.
void PrintTo(const Run& run, std::ostream* os) { *os << run.program << ' ' << run.c.name; }

class Dialogue : public ::testing::TestWithParam<Run> {};

TEST_P(Dialogue, OutputAndStatus) {
  const auto& [program, c] = GetParam();
  TempDir dir;
  switch (c.fixture) {
    case Fixture::file:
      dir.Write("test1.pl0", source);
      dir.Write("prog.pl0", decoy);
      dir.Write(".pl0", decoy);
      break;
    case Fixture::none: break;
  }
  Outcome o = RunProgram(program, {.args = c.args, .input = c.input, .dir = dir.path()});
  EXPECT_EQ(o.out, banner + c.expectedAfterBanner);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, c.status);
}

std::string CaseName(const ::testing::TestParamInfo<Run>& info) { return info.param.c.name; }

const std::string long200 = Name(200, '.');          // its '.' lies past the 129 kept
const std::string dotAt129 = Name(129, '.') + "bbb";  // the 129 kept end in '.'

// Echoing form: the answer is written at once, and the listing's first message
// continues its line.
INSTANTIATE_TEST_SUITE_P(Korvel2, Dialogue, ::testing::ValuesIn(Table("korvel2", {
    {"emptyAnswer", "\n", {}, Fixture::file, prompt2 + leave, halted},
    {"blank", " \n", {}, Fixture::file, prompt2 + " " + listed, ok},
    {"abcOnListingLine", "abc\n", {}, Fixture::file, prompt2 + "abc" + listed, ok},
    {"abcDotNotCompleted", "abc.\n", {}, Fixture::file, prompt2 + "abc." + listed, ok},
    {"dot", ".\n", {}, Fixture::file, prompt2 + "." + listed, ok},
    {"otherExistingFile", "prog.pl0\n", {}, Fixture::file, prompt2 + "prog.pl0" + listed, ok},
    {"absolutePath", "/etc/passwd\n", {}, Fixture::file, prompt2 + "/etc/passwd" + listed, ok},
    {"dot125NotRefused", Name(125, '.') + "\n", {}, Fixture::file, prompt2 + Name(125, '.') + listed, ok},
    {"answer200KeepsFirst129", long200 + "\n", {}, Fixture::file, prompt2 + long200.substr(0, 129) + listed, ok},
    {"noFinalLineMark", "abc", {}, Fixture::file, prompt2 + "abc" + listed, ok},
    {"onlyFirstLineRead", "abc\n\nxyz\n", {}, Fixture::file, prompt2 + "abc" + listed, ok},
    {"argumentsIgnored", "abc\n", {"alpha", "beta"}, Fixture::file, prompt2 + "abc" + listed, ok},
    {"emptyAnswerFixtureMissing", "\n", {}, Fixture::none, prompt2 + leave, halted},
})), CaseName);

// Completing form: a name ending in '.' of at most 124 characters gets "pl0";
// an answer keeps at most the 129 characters of theFileName.
INSTANTIATE_TEST_SUITE_P(Korvel3, Dialogue, ::testing::ValuesIn(Table("korvel3", {
    {"emptyAnswer", "\n", {}, Fixture::file, prompt3 + leave, halted},
    {"blank", " \n", {}, Fixture::file, prompt3 + " \n" + listed, ok},
    {"abc", "abc\n", {}, Fixture::file, prompt3 + "abc\n" + listed, ok},
    {"dot", ".\n", {}, Fixture::file, prompt3 + ".pl0\n" + listed, ok},
    {"twoDots", "a..\n", {}, Fixture::file, prompt3 + "a..pl0\n" + listed, ok},
    {"progPl0", "prog.pl0\n", {}, Fixture::file, prompt3 + "prog.pl0\n" + listed, ok},
    {"parentPath", "../x\n", {}, Fixture::file, prompt3 + "../x\n" + listed, ok},
    {"absolutePath", "/etc/passwd\n", {}, Fixture::file, prompt3 + "/etc/passwd\n" + listed, ok},
    {"dot124Completed", Name(124, '.') + "\n", {}, Fixture::file, prompt3 + Name(124, '.') + "pl0\n" + listed, ok},
    {"dot125TooLong", Name(125, '.') + "\n", {}, Fixture::file, prompt3 + tooLong, halted},
    {"dot129TooLong", Name(129, '.') + "\n", {}, Fixture::file, prompt3 + tooLong, halted},
    {"long129WithoutDot", Name(129, 'z') + "\n", {}, Fixture::file, prompt3 + Name(129, 'z') + "\n" + listed, ok},
    {"long125WithoutDot", Name(125, 'z') + "\n", {}, Fixture::file, prompt3 + Name(125, 'z') + "\n" + listed, ok},
    {"answer200KeepsFirst129", long200 + "\n", {}, Fixture::file, prompt3 + long200.substr(0, 129) + "\n" + listed, ok},
    {"answer132DotAt129TooLong", dotAt129 + "\n", {}, Fixture::file, prompt3 + tooLong, halted},
    {"answerBeyondInputBuffer", Name(70000, '.') + "\n", {}, Fixture::file, prompt3 + Name(129, 'a') + "\n" + listed, ok},
    {"noFinalLineMark", "abc.", {}, Fixture::file, prompt3 + "abc.pl0\n" + listed, ok},
    {"argumentsIgnored", "abc.\n", {"alpha"}, Fixture::file, prompt3 + "abc.pl0\n" + listed, ok},
    {"tooLongFixtureMissing", Name(125, '.') + "\n", {}, Fixture::none, prompt3 + tooLong, halted},
})), CaseName);

// korvel3's dialogue after one line per argument: one token each, blanks
// skipped before it, at most 21 characters; the program's name is not echoed.
INSTANTIATE_TEST_SUITE_P(Korvel4, Dialogue, ::testing::ValuesIn(Table("korvel4", {
    {"noArguments", "abc.\n", {}, Fixture::file, prompt4 + "abc.pl0\n" + listed, ok},
    {"twoArguments", "abc\n", {"alpha", "beta"}, Fixture::file, "alpha\nbeta\n" + prompt4 + "abc\n" + listed, ok},
    {"longArgumentsKeep21", "x\n", {std::string(30, 'p'), std::string(21, 'q'), "r"}, Fixture::file,
     std::string(21, 'p') + "\n" + std::string(21, 'q') + "\nr\n" + prompt4 + "x\n" + listed, ok},
    {"emptyArguments", "x\n", {"", "alpha", ""}, Fixture::file, "\nalpha\n\n" + prompt4 + "x\n" + listed, ok},
    {"argumentsWithBlanks", "x\n", {"two words", "   lead tail", "   ", "last "}, Fixture::file,
     "two\nlead\n\nlast\n" + prompt4 + "x\n" + listed, ok},
    {"optionLikeArguments", "x\n", {"--help", "-v"}, Fixture::file, "--help\n-v\n" + prompt4 + "x\n" + listed, ok},
    {"argumentsThenEmptyAnswer", "\n", {"alpha", "beta"}, Fixture::file, "alpha\nbeta\n" + prompt4 + leave, halted},
    {"blank", " \n", {}, Fixture::file, prompt4 + " \n" + listed, ok},
    {"dot", ".\n", {"alpha"}, Fixture::file, "alpha\n" + prompt4 + ".pl0\n" + listed, ok},
    {"twoDots", "a..\n", {}, Fixture::file, prompt4 + "a..pl0\n" + listed, ok},
    {"progPl0", "prog.pl0\n", {"prog.pl0"}, Fixture::file, "prog.pl0\n" + prompt4 + "prog.pl0\n" + listed, ok},
    {"dot124Completed", Name(124, '.') + "\n", {"alpha"}, Fixture::file,
     "alpha\n" + prompt4 + Name(124, '.') + "pl0\n" + listed, ok},
    {"dot125TooLong", Name(125, '.') + "\n", {"alpha"}, Fixture::file, "alpha\n" + prompt4 + tooLong, halted},
    {"long129WithoutDot", Name(129, 'z') + "\n", {}, Fixture::file, prompt4 + Name(129, 'z') + "\n" + listed, ok},
    {"answer200KeepsFirst129", long200 + "\n", {}, Fixture::file, prompt4 + long200.substr(0, 129) + "\n" + listed, ok},
    {"answer132DotAt129TooLong", dotAt129 + "\n", {}, Fixture::file, prompt4 + tooLong, halted},
    {"noFinalLineMark", "abc", {}, Fixture::file, prompt4 + "abc\n" + listed, ok},
})), CaseName);

}  // namespace
