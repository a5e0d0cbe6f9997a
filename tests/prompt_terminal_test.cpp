// The prompt is shown before korvel3 waits for the answer: the test reads
// until the banner block and the whole prompt have arrived, with nothing typed
// yet, checks that the program is still waiting, only then types the answer
// line, and checks the rest. On a pseudo-terminal (its output processing
// shows each line end as CR LF) and through a pipe.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "RunProgram.h"
#include "Subjects.h"

using namespace testing_support;

namespace {

const std::string beforeAnswer = subjects::banner + subjects::prompt3;
const std::string source = "var x;\nbegin x := 1 end.\n";
const std::string answer = "abc.\n";
const std::string afterAnswer = "abc.pl0\n" + subjects::opened + source;

enum class Console { terminal, pipe };

void PrintTo(Console console, std::ostream* os) { *os << (console == Console::terminal ? "terminal" : "pipe"); }

// What the reading end shows of the program's output.
std::string Shown(Console console, const std::string& out) {
  if (console == Console::pipe) return out;
  std::string shown;
  for (char ch : out) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return shown;
}

class PromptBeforeWait : public ::testing::TestWithParam<Console> {};

TEST_P(PromptBeforeWait, PromptShownBeforeAnswerIsTyped) {
  const Console console = GetParam();
  TempDir dir;
  dir.Write("test1.pl0", source);
  Process korvel3("korvel3", {.input = "", .dir = dir.path(), .terminal = console == Console::terminal,
                              .timeoutSeconds = 20});
  EXPECT_EQ(korvel3.ReadUntil(Shown(console, beforeAnswer)), Shown(console, beforeAnswer))
      << "before anything was typed";
  EXPECT_TRUE(korvel3.Running()) << "korvel3 should be waiting for the answer";

  korvel3.Type(answer);
  korvel3.CloseInput();
  Outcome o = korvel3.Finish();
  EXPECT_EQ(o.out, Shown(console, beforeAnswer + afterAnswer));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Korvel3, PromptBeforeWait, ::testing::Values(Console::terminal, Console::pipe),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
