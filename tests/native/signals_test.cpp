// Output at a terminal goes out at each line end, and SIGINT, SIGTERM and
// SIGHUP end a program after what it wrote has gone out, with the status of
// the signal, in the three ways to run, at a pseudo-terminal and into a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "ThreeWays.h"

using namespace native_tests;

namespace {

// Writes a line, waits for one, writes it back and runs on without end.
const std::string program =
    "var x;\n"
    "begin\n"
    "  ! 1;\n"
    "  ? x;\n"
    "  ! x;\n"
    "  while 0 = 0 do x := x\n"
    "end.\n";

enum class Way { machine, jit, built };
enum class Console { terminal, file };

struct SignalCase {
  Way way;
  Console console;
  int signal;
};

std::string NameOf(const ::testing::TestParamInfo<SignalCase>& info) {
  const char* ways[] = {"run", "runNative", "built"};
  const char* consoles[] = {"Terminal", "File"};
  return std::string(ways[static_cast<int>(info.param.way)]) + consoles[static_cast<int>(info.param.console)] +
         sigabbrev_np(info.param.signal);
}

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, WrittenOutputGoesOutFirst) {
  const SignalCase& c = GetParam();
  for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);  // as a shell leaves them for its foreground job
  testing_support::TempDir dir;
  std::string executable = testing_support::ProgramPath("korvel");
  std::vector<std::string> args = {"run", sourceFile};
  if (c.way == Way::jit) args = {"run", "--native", sourceFile};
  if (c.way == Way::built) {
    ASSERT_EQ(Build(dir, program).status, 0);
    executable = (dir.path() / "prog").string();
    args = {};
  } else {
    dir.Write(sourceFile, program);
  }
  const bool terminal = c.console == Console::terminal;
  const auto file = dir.path() / "out";
  testing_support::Launch launch{.args = args, .input = "", .dir = dir.path(), .terminal = terminal,
                                 .timeoutSeconds = 30};
  if (!terminal) launch.out = testing_support::File(file, O_WRONLY | O_CREAT | O_TRUNC);
  testing_support::Process p(executable, launch);

  // The read shows what was written before it.
  if (terminal) {
    EXPECT_EQ(p.ReadUntil("1\r\n"), "1\r\n");
  } else {
    for (int i = 0; i < 3000 && testing_support::ReadFile(file).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testing_support::ReadFile(file), "1\n");
  }
  p.Type("42\n");
  if (terminal) {
    // At the line's end, while the program runs on.
    EXPECT_EQ(p.ReadUntil("42\r\n"), "1\r\n42\r\n");
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into its loop
    EXPECT_EQ(testing_support::ReadFile(file), "1\n") << "into a file, output waits for a full buffer";
  }
  EXPECT_TRUE(p.Running());
  kill(p.pid(), c.signal);
  testing_support::Outcome o = p.Finish();
  EXPECT_EQ(o.status, 128 + c.signal);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(terminal ? o.out : testing_support::ReadFile(file), terminal ? "1\r\n42\r\n" : "1\n42\n");
}

std::vector<SignalCase> Cases() {
  std::vector<SignalCase> cases;
  for (Way way : {Way::machine, Way::jit, Way::built})
    for (Console console : {Console::terminal, Console::file})
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) cases.push_back({way, console, signal});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ThreeWays, Signals, ::testing::ValuesIn(Cases()), NameOf);

// A signal that the program was started to ignore stays ignored, as a
// background job's SIGINT is.
TEST(IgnoredSignal, StaysIgnored) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, "var x;\nbegin ? x; ! x end.\n");
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before);
  testing_support::Process p(testing_support::ProgramPath("korvel"),
                             {.args = {"run", sourceFile}, .input = "", .dir = dir.path(), .timeoutSeconds = 30});
  sigaction(SIGINT, &before, nullptr);
  ASSERT_TRUE(testing_support::WaitUntilAsleep(p.pid()));
  kill(p.pid(), SIGINT);
  p.Type("7\n");
  testing_support::Outcome o = p.Finish();
  EXPECT_EQ(o.out, "7\n");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
