// The prompt is shown before korvel3 waits for the answer: the test reads
// until the banner block and the whole prompt have arrived, with nothing typed
// yet, checks that the program is still waiting, only then types the answer
// line, and checks the rest. On a pseudo-terminal (the terminal's echo turned
// off, since it is not the program's output; its output processing shows each
// line end as CR LF) and through a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>

#include "RunProgram.h"

using namespace testing_support;

namespace {

const std::string beforeAnswer =
    "PL0 compiler from Tobri book 'Algorithms and Data Structures'\n"
    "Korvel <korvel@example.org>\n"
    "\n"
    "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension): ";
const std::string source = "var x;\nbegin x := 1 end.\n";
const std::string answer = "abc.\n";
const std::string afterAnswer = "abc.pl0\nfile opened!\n\n" + source;

enum class Console { terminal, pipe };

struct PromptCase {
  const char* name;
  Console console;
};

// What the reading end shows of the program's output.
std::string Shown(Console console, const std::string& out) {
  if (console == Console::pipe) return out;
  std::string shown;
  for (char ch : out) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return shown;
}

// Appends what fd delivers to got until got holds `until`, the fd ends (EOF,
// or EIO on a terminal whose program has gone) or the time is up.
void ReadUntil(int fd, std::string& got, const std::string& until, std::chrono::steady_clock::time_point deadline) {
  while (until.empty() || got.find(until) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) return;
  }
}

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptBeforeWait : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptBeforeWait, PromptShownBeforeAnswerIsTyped) {
  const Console console = GetParam().console;
  TempDir dir;
  dir.Write("test1.pl0", source);
  std::string path = ProgramPath("korvel3");
  int err[2], in[2] = {-1, -1}, out[2] = {-1, -1}, master = -1, slave = -1;
  ASSERT_EQ(pipe(err), 0);
  if (console == Console::terminal) {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode;
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  } else {
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
  }

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    if (console == Console::terminal) {
      close(master);
      if (login_tty(slave) != 0) _exit(126);  // the terminal becomes the session's, on 0, 1 and 2
    } else {
      dup2(in[0], 0);
      dup2(out[1], 1);
    }
    dup2(err[1], 2);  // standard error apart, to see that it stays empty
    char* argv[] = {path.data(), nullptr};
    execv(path.c_str(), argv);
    _exit(127);
  }
  close(err[1]);
  int toProgram = master, fromProgram = master;
  if (console == Console::terminal) {
    close(slave);
  } else {
    close(in[0]);
    close(out[1]);
    toProgram = in[1];
    fromProgram = out[0];
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string got;
  ReadUntil(fromProgram, got, Shown(console, beforeAnswer), deadline);
  EXPECT_EQ(got, Shown(console, beforeAnswer)) << "before anything was typed";
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "korvel3 should be waiting for the answer";

  ASSERT_EQ(write(toProgram, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  if (console == Console::pipe) close(toProgram);
  std::string rest, errors;
  ReadUntil(fromProgram, rest, "", deadline);
  ReadUntil(err[0], errors, "", deadline);
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(fromProgram);
  close(err[0]);

  EXPECT_EQ(rest, Shown(console, afterAnswer));
  EXPECT_EQ(errors, "");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Korvel3, PromptBeforeWait,
                         ::testing::Values(PromptCase{"terminal", Console::terminal}, PromptCase{"pipe", Console::pipe}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
