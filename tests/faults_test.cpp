// Faults around every program, seen from outside: an input that cannot be
// opened, or holds every byte value, CRLF line ends or one very long line, or
// is also standard output; standard output that is full, closed, or a pipe
// whose reader stops early; standard input that is closed, empty, left
// non-blocking, cannot be read, or a terminal.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

using namespace testing_support;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

const std::string banner =
    "PL0 compiler from Tobri book 'Algorithms and Data Structures'\n"
    "Korvel <korvel@example.org>\n"
    "\n";
const std::string greeting = "Hello you all ! ... be ready for the ISO libs tests !\n";
const std::string charByChar = "trying to open a file and display the content,char by char\n";
const std::string answer = "prog.\n";
const std::string bye = "Leaving .... bye ! \n";

// A program as the fault rows see it: how it is started, and what it writes
// around the input that it opens.
struct Subject {
  std::string program;
  std::string input;                 // the file it opens; empty for vosket3
  std::vector<std::string> args;
  std::string answer;                // its standard input
  std::string asked;                 // written before it reads standard input
  std::string lead;                  // written before it reports the open
  std::string opened;                // the report of a good open, before the content
  std::string missing;               // the report of an input that names nothing
  int missingStatus;
  std::string otherFailure;          // the report of any other failure to open
  bool countsLines;                  // vosket6 ends every run with its count line
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.program; }

// korvel1 asks nothing, and leaves the answer unread.
Subject Stage(const std::string& program, std::vector<std::string> args, std::string asked, std::string echo) {
  return {program, "test1.pl0", std::move(args), answer, asked, asked + echo,
          "file opened!\n\n", "Sorry, this file doesn't exist ; halting\n", 1, "Error\n", false};
}

const Subject korvel1 = Stage("korvel1", {}, banner, "");
const Subject korvel2 = Stage("korvel2", {}, banner + "Enter the file name (ENTER to leave): ", "prog.");
const Subject korvel3 = Stage(
    "korvel3", {},
    banner + "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension): ",
    "prog.pl0\n");
const Subject korvel4 = Stage(
    "korvel4", {"alpha"},
    banner + "alpha\n" +
        "Enter the file name (ENTER to leave)(with an ending '.' to add automatcally the extension) : ",
    "prog.pl0\n");
const Subject vosket4 = {"vosket4", "vosket3", {}, "", "",
                         greeting + "trying to open a file and display the content\n\n",
                         "", "Error\n", 1, "Error\n", false};
const Subject vosket6 = {"vosket6", "vosket3", {}, "", "", greeting + charByChar + "\n",
                         "fichier ouvert!\n\n", "Error\n", 1, "Error\n", true};
const Subject vosket7 = {"vosket7", "test126", {}, "", "", greeting + charByChar + "trying exeptions ...\n",
                         "file opened!", "The file doesn't exist ; halting\n", 255, "Error opening the file\n", false};
const Subject vosket3 = {"vosket3", "", {}, "42\n", "", "", "", "", 0, "", false};

const Subject fileReaders[] = {korvel1, korvel2, korvel3, korvel4, vosket4, vosket6, vosket7};
const Subject consoleReaders[] = {korvel2, korvel3, korvel4, vosket3};
const Subject echoLoopPrograms[] = {korvel1, korvel2, korvel3, korvel4, vosket6};
const Subject everyProgram[] = {korvel1, korvel2, korvel3, korvel4, vosket3, vosket4, vosket6, vosket7};

std::string CountLine(std::size_t count) {
  char field[16];
  std::snprintf(field, sizeof field, "%6zu", count);
  return "\n\n nombre de lignes : "s + field + "\n";
}

// What a program writes when the open failed.
std::string Failed(const Subject& s, bool missing) {
  return s.lead + (missing ? s.missing : s.otherFailure) + (s.countsLines ? CountLine(1) : "");
}

// What a program of the echo loop writes for a file that it opened.
std::string Listed(const Subject& s, const std::string& content) {
  return s.lead + s.opened + content +
         (s.countsLines ? CountLine(1 + static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')))
                        : "");
}

// What a program that reads the console writes once it has its answer.
std::string Answered(const Subject& s, const std::string& content) {
  return s.program == "vosket3" ? "   42" : Listed(s, content);
}

Launch LaunchIn(const Subject& s, const fs::path& dir) { return {.args = s.args, .input = s.answer, .dir = dir}; }

// Byte strings too long to print whole: where they first differ.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = static_cast<std::size_t>(std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()),
                                                          want.begin()).first - got.begin());
  auto around = [at](const std::string& s) {
    std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::PrintToString(s.substr(from, 80));
  };
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, expected " << want.size()
                                       << "; first difference at byte " << at << "\n  got:      " << around(got)
                                       << "\n  expected: " << around(want);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A child process of the test's own, for what RunProgram does not offer: a
// user to run as, or standard output on a descriptor that the test holds.
struct Child {
  std::vector<std::string> argv;  // argv[0] is the path run
  fs::path dir;
  fs::path stdinPath;
  int stdoutFd;
  int stderrFd;
  const passwd* user = nullptr;  // run as this user instead
  int stdinFlags = O_RDONLY;     // how stdinPath is opened
  int stdinFd = -1;              // standard input instead of stdinPath
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

Child ChildOf(const Subject& s, const fs::path& dir, const fs::path& stdinPath, int stdoutFd, int stderrFd) {
  Child c{{ProgramPath(s.program)}, dir, stdinPath, stdoutFd, stderrFd};
  c.argv.insert(c.argv.end(), s.args.begin(), s.args.end());
  return c;
}

pid_t Start(const Child& c) {
  std::vector<std::string> args = c.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here to the exec.
  signal(SIGPIPE, SIG_DFL);
  int in = c.stdinFd >= 0 ? c.stdinFd : open(c.stdinPath.c_str(), c.stdinFlags);
  if (in < 0 || dup2(in, 0) < 0 || dup2(c.stdoutFd, 1) < 0 || dup2(c.stderrFd, 2) < 0) _exit(126);
  const rlimit fileSize{c.fileSizeLimit, c.fileSizeLimit};
  if (c.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(126);
  if (chdir(c.dir.c_str()) != 0) _exit(126);
  if (c.user && (setgroups(0, nullptr) != 0 || setgid(c.user->pw_gid) != 0 || setuid(c.user->pw_uid) != 0))
    _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}

constexpr auto harnessTimeout = std::chrono::seconds(30);

// The exit status, or 128 + the signal; -1 when the child had to be killed.
int WaitFor(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + harnessTimeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int OpenForWriting(const fs::path& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  return fd;
}

// Runs the child with standard output and error captured in files of
// `scratch`; `meanwhile` runs once it has started.
Outcome RunCaptured(Child c, const fs::path& scratch, const std::function<void(pid_t)>& meanwhile = {}) {
  int out = OpenForWriting(scratch / "stdout");
  int err = OpenForWriting(scratch / "stderr");
  c.stdoutFd = out;
  c.stderrFd = err;
  Outcome o;
  pid_t pid = Start(c);
  if (meanwhile) meanwhile(pid);
  o.status = WaitFor(pid);
  close(out);
  close(err);
  o.out = ReadFile(scratch / "stdout");
  o.err = ReadFile(scratch / "stderr");
  return o;
}

fs::path WriteAnswer(const Subject& s, const TempDir& scratch) {
  scratch.Write("stdin", s.answer);
  return scratch.path() / "stdin";
}

// --- An input that cannot be opened -------------------------------------

enum class Unopenable { directory, unreadable, danglingLink };

std::string UnopenableName(Unopenable u) {
  switch (u) {
    case Unopenable::directory: return "directory";
    case Unopenable::unreadable: return "unreadable";
    case Unopenable::danglingLink: return "danglingLink";
  }
  return "";
}

// Root reads any file, so the unreadable input is tried by an unprivileged
// user, with a copy of the program where that user may run it.
Outcome RunUnreadable(const Subject& s, const TempDir& dir) {
  const passwd* user = nullptr;
  fs::path program = ProgramPath(s.program);
  if (geteuid() == 0) {
    user = getpwnam("nobody");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    dir.MakeDir("bin");
    fs::copy_file(program, dir.path() / "bin" / s.program);
    program = dir.path() / "bin" / s.program;
  }
  TempDir scratch;
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), s.args.begin(), s.args.end());
  return RunCaptured({argv, dir.path(), WriteAnswer(s, scratch), -1, -1, user}, scratch.path());
}

class CannotBeOpened : public ::testing::TestWithParam<std::tuple<Subject, Unopenable>> {};

TEST_P(CannotBeOpened, IsReportedInOneLine) {
  const auto& [s, fixture] = GetParam();
  TempDir dir;
  Outcome o;
  switch (fixture) {
    case Unopenable::directory:
      dir.MakeDir(s.input);
      o = RunProgram(s.program, LaunchIn(s, dir.path()));
      break;
    case Unopenable::danglingLink:
      dir.Link(s.input, "nowhere");
      o = RunProgram(s.program, LaunchIn(s, dir.path()));
      break;
    case Unopenable::unreadable:
      if (geteuid() == 0 && !getpwnam("nobody")) GTEST_SKIP() << "running as root, and there is no user nobody";
      dir.Write(s.input, "begin end.\n");
      fs::permissions(dir.path() / s.input, fs::perms::none);
      o = RunUnreadable(s, dir);
      break;
  }
  bool missing = fixture == Unopenable::danglingLink;
  EXPECT_EQ(o.out, Failed(s, missing));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, missing ? s.missingStatus : 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, CannotBeOpened,
                         ::testing::Combine(::testing::ValuesIn(fileReaders),
                                            ::testing::Values(Unopenable::directory, Unopenable::unreadable,
                                                              Unopenable::danglingLink)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program + "_" + UnopenableName(std::get<1>(info.param));
                         });

// --- Unusual content, listed back byte for byte --------------------------

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (int i = 255; i >= 0; --i) bytes += static_cast<char>(i);  // ends in NUL, with no line mark
  return bytes;
}

const std::string crlf = "const max = 100;\r\nvar x;\r\n\r\nbegin x := max end.\r\n";

struct ContentCase {
  std::string name;
  Subject subject;
  std::string content;
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

std::vector<ContentCase> ByteForByteCases() {
  std::vector<ContentCase> cases;
  for (const Subject& s : echoLoopPrograms) {
    cases.push_back({s.program + "_allByteValues", s, AllByteValues()});
    cases.push_back({s.program + "_crlf", s, crlf});
  }
  cases.push_back({"vosket4_crlf", vosket4, crlf});  // its lines keep their CR
  return cases;
}

class ByteForByte : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ByteForByte, IsListedUnchanged) {
  const ContentCase& c = GetParam();
  TempDir dir;
  dir.Write(c.subject.input, c.content);
  Outcome o = RunProgram(c.subject.program, LaunchIn(c.subject, dir.path()));
  EXPECT_TRUE(SameBytes(o.out, Listed(c.subject, c.content)));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, ByteForByte, ::testing::ValuesIn(ByteForByteCases()),
                         [](const auto& info) { return info.param.name; });

// --- One line of 10 MiB, in constant memory ------------------------------

// A line that no buffer holds whole; its characters cycle with a period that
// divides no buffer size, so a lost or repeated block shows.
std::string TenMiBLine() {
  const std::string cycle = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ;:=";
  std::string line;
  line.reserve(10 << 20);
  while (line.size() < (10u << 20)) line += cycle;
  line.resize(10 << 20);
  return line;
}

struct Measured {
  Outcome outcome;
  long peakKiB;
};

Measured RunMeasured(const Subject& s, const std::string& content) {
  TempDir dir, scratch;
  dir.Write(s.input, content);
  std::vector<std::string> argv{ProgramPath("peak_rss_probe"), (scratch.path() / "peak").string(),
                                ProgramPath(s.program)};
  argv.insert(argv.end(), s.args.begin(), s.args.end());
  Outcome o = RunCaptured({argv, dir.path(), WriteAnswer(s, scratch), -1, -1}, scratch.path());
  std::string peak = ReadFile(scratch.path() / "peak");
  return {o, peak.empty() ? -1 : std::stol(peak)};
}

struct LongLineCase {
  Subject subject;
  bool cutAt8192;
};

void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.subject.program; }

class LongLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(LongLine, IsListedWithoutGrowingMemory) {
  const Subject& s = GetParam().subject;
  const std::string line = TenMiBLine();
  const std::string content = line + "\nafter\n";
  Measured big = RunMeasured(s, content);
  std::string expected = GetParam().cutAt8192 ? s.lead + line.substr(0, 8192) + "\nafter\n" : Listed(s, content);
  EXPECT_TRUE(SameBytes(big.outcome.out, expected));
  EXPECT_EQ(big.outcome.err, "");
  EXPECT_EQ(big.outcome.status, 0);

  // A generous bound, far below the line's size: the line is never held whole.
  Measured small = RunMeasured(s, "short\nafter\n");
  ASSERT_GT(small.peakKiB, 0);
  ASSERT_GT(big.peakKiB, 0);
  EXPECT_LE(big.peakKiB, small.peakKiB + 4096) << "peak KiB on one short line: " << small.peakKiB;
}

INSTANTIATE_TEST_SUITE_P(Faults, LongLine,
                         ::testing::Values(LongLineCase{korvel1, false}, LongLineCase{korvel2, false},
                                           LongLineCase{korvel3, false}, LongLineCase{korvel4, false},
                                           LongLineCase{vosket6, false}, LongLineCase{vosket4, true}),
                         [](const auto& info) { return info.param.subject.program; });

// --- An input that is also standard output --------------------------------

struct SelfCase {
  Subject subject;
  bool readsIt;  // vosket7 opens its file and never reads it
};

void PrintTo(const SelfCase& c, std::ostream* os) { *os << c.subject.program; }

class InputIsOutput : public ::testing::TestWithParam<SelfCase> {};

// As `korvel1 >> test1.pl0`: listing the file onto its own end would grow it
// as fast as it is read. Nothing of it is written; only what comes before.
TEST_P(InputIsOutput, IsRefusedBeforeAnyOfItIsWritten) {
  const Subject& s = GetParam().subject;
  TempDir dir, scratch;
  std::string content;
  while (content.size() < 300 * 1024) content += "begin x := x + 1; call primes end;\n";  // past one output buffer
  dir.Write(s.input, content);
  int out = open((dir.path() / s.input).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(out, 0);
  int err = OpenForWriting(scratch.path() / "stderr");
  Child c = ChildOf(s, dir.path(), WriteAnswer(s, scratch), out, err);
  c.fileSizeLimit = 64 << 20;  // should the file grow after all, not past this
  int status = WaitFor(Start(c));
  close(out);
  close(err);

  EXPECT_TRUE(SameBytes(ReadFile(dir.path() / s.input), content + s.lead + s.opened));
  if (GetParam().readsIt) {
    EXPECT_EQ(ReadFile(scratch.path() / "stderr"), s.program + ": " + s.input + ": input file is output file\n");
    EXPECT_EQ(status, 1);
  } else {
    EXPECT_EQ(ReadFile(scratch.path() / "stderr"), "");
    EXPECT_EQ(status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, InputIsOutput,
                         ::testing::Values(SelfCase{korvel1, true}, SelfCase{korvel2, true}, SelfCase{korvel3, true},
                                           SelfCase{korvel4, true}, SelfCase{vosket4, true},
                                           SelfCase{vosket6, true}, SelfCase{vosket7, false}),
                         [](const auto& info) { return info.param.subject.program; });

// --- Standard output that cannot be written ------------------------------

enum class Output { full, closed };

class OutputFails : public ::testing::TestWithParam<std::tuple<Subject, Output>> {};

TEST_P(OutputFails, IsOneLineOnStandardErrorAndStatus1) {
  const auto& [s, output] = GetParam();
  TempDir dir;
  if (!s.input.empty()) dir.Write(s.input, "begin end.\n");
  Launch launch = LaunchIn(s, dir.path());
  if (output == Output::full)
    launch.stdoutPath = "/dev/full";
  else
    launch.closeStdout = true;
  Outcome o = RunProgram(s.program, launch);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, s.program + (output == Output::full ? ": write error: No space left on device\n"
                                                       : ": write error: Bad file descriptor\n"));
  EXPECT_EQ(o.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputFails,
                         ::testing::Combine(::testing::ValuesIn(everyProgram),
                                            ::testing::Values(Output::full, Output::closed)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program +
                                  (std::get<1>(info.param) == Output::full ? "_devFull" : "_closed");
                         });

// --- Standard input that ends at once ------------------------------------

class NoAnswer : public ::testing::TestWithParam<std::tuple<Subject, bool>> {};

TEST_P(NoAnswer, LeavesWithStatus255) {
  const auto& [s, closed] = GetParam();
  TempDir dir;
  dir.Write(s.input, "begin end.\n");
  Launch launch = LaunchIn(s, dir.path());
  launch.input = closed ? std::nullopt : std::optional<std::string>("");
  Outcome o = RunProgram(s.program, launch);
  EXPECT_EQ(o.out, s.asked + bye);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 255);
}

INSTANTIATE_TEST_SUITE_P(Faults, NoAnswer,
                         ::testing::Combine(::testing::Values(korvel2, korvel3, korvel4), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param).program +
                                  (std::get<1>(info.param) ? "_stdinClosed" : "_stdinEmpty");
                         });

// --- One answers file for several programs -------------------------------

class SharedAnswers : public ::testing::TestWithParam<std::tuple<Subject, bool>> {};

// As `{ prog; prog; } < answers` in a script: each run takes its own answer
// and gives back what it read ahead, also when it leaves by HALT.
TEST_P(SharedAnswers, EachRunTakesOnlyItsOwn) {
  const auto& [s, leavesFirst] = GetParam();
  TempDir dir, scratch;
  dir.Write("test1.pl0", "begin end.\n");
  const std::string first = leavesFirst ? "\n" : s.answer;
  scratch.Write("answers", first + s.answer + "rest\n");
  int fd = open((scratch.path() / "answers").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string& expected : {first == "\n" ? s.asked + bye : Answered(s, "begin end.\n"),
                                      Answered(s, "begin end.\n")}) {
    Child c = ChildOf(s, dir.path(), {}, -1, -1);
    c.stdinFd = fd;  // one open file, whose offset each run moves on
    Outcome o = RunCaptured(c, scratch.path());
    EXPECT_EQ(o.out, expected);
  }
  // A number's reader stops before the line end after it.
  const std::string rest = (s.program == "vosket3" ? "\n" : "") + "rest\n"s;
  char left[16] = {};
  EXPECT_EQ(read(fd, left, sizeof left), static_cast<ssize_t>(rest.size()));
  EXPECT_EQ(left, rest);
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(Faults, SharedAnswers,
                         ::testing::Values(std::tuple(korvel2, false), std::tuple(korvel2, true),
                                           std::tuple(korvel3, false), std::tuple(korvel3, true),
                                           std::tuple(korvel4, false), std::tuple(korvel4, true),
                                           std::tuple(vosket3, false)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program + (std::get<1>(info.param) ? "_leavesFirst" : "");
                         });

// --- Standard input that cannot be read ----------------------------------

enum class Unreadable { directory, writeOnly };

class InputUnreadable : public ::testing::TestWithParam<std::tuple<Subject, Unreadable>> {};

// Not the end of the input, which a dialogue would take for leaving: the
// cause is reported, as a read error on a file is.
TEST_P(InputUnreadable, IsAReadErrorForTheDefaultReport) {
  const auto& [s, fixture] = GetParam();
  TempDir dir, scratch;
  dir.Write("test1.pl0", "begin end.\n");
  Child c = ChildOf(s, dir.path(), scratch.path(), -1, -1);  // the scratch directory itself
  if (fixture == Unreadable::writeOnly) {
    c.stdinPath = WriteAnswer(s, scratch);
    c.stdinFlags = O_WRONLY;
  }
  Outcome o = RunCaptured(c, scratch.path());
  EXPECT_EQ(o.out, s.asked);
  EXPECT_EQ(o.err, s.program + ": read error on standard input: " +
                       (fixture == Unreadable::directory ? "Is a directory\n" : "Bad file descriptor\n"));
  EXPECT_EQ(o.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, InputUnreadable,
                         ::testing::Combine(::testing::ValuesIn(consoleReaders),
                                            ::testing::Values(Unreadable::directory, Unreadable::writeOnly)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program +
                                  (std::get<1>(info.param) == Unreadable::directory ? "_directory" : "_writeOnly");
                         });

// --- Standard input left non-blocking ------------------------------------

class NonBlockingInput : public ::testing::TestWithParam<Subject> {};

// As when a shell or a program before it left the descriptor non-blocking:
// the answer comes only once the program waits for it, and is waited for.
TEST_P(NonBlockingInput, IsWaitedFor) {
  const Subject& s = GetParam();
  signal(SIGPIPE, SIG_IGN);  // a program that did not wait is gone when the answer is written
  TempDir dir, scratch;
  dir.Write("test1.pl0", "begin end.\n");
  int answer[2];
  ASSERT_EQ(pipe2(answer, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(answer[0], F_SETFL, O_NONBLOCK), 0);  // a flag of the open pipe, which the program shares
  Child c = ChildOf(s, dir.path(), {}, -1, -1);
  c.stdinFd = answer[0];
  Outcome o = RunCaptured(c, scratch.path(), [&](pid_t pid) {
    close(answer[0]);
    EXPECT_TRUE(WaitUntilAsleep(pid)) << "the program did not wait for its answer";
    EXPECT_EQ(write(answer[1], s.answer.data(), s.answer.size()), static_cast<ssize_t>(s.answer.size()));
    close(answer[1]);
  });
  EXPECT_EQ(o.out, Answered(s, "begin end.\n"));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, NonBlockingInput, ::testing::ValuesIn(consoleReaders),
                         [](const auto& info) { return info.param.program; });

// A non-blocking standard output (a terminal shares its flags between input
// and output) fills and is waited for, never taken for a write error: the
// reader here starts only once the program sleeps on a full pipe.
class NonBlockingOutput : public ::testing::TestWithParam<Subject> {};

TEST_P(NonBlockingOutput, IsWaitedFor) {
  const Subject& s = GetParam();
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + " of a file longer than a pipe holds\n";
  TempDir dir, scratch;
  dir.Write(s.input, content);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
  int err = OpenForWriting(scratch.path() / "stderr");
  pid_t pid = Start(ChildOf(s, dir.path(), WriteAnswer(s, scratch), out[1], err));
  close(out[1]);
  close(err);
  EXPECT_TRUE(WaitUntilAsleep(pid)) << "the program did not wait for its reader";
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  close(out[0]);
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_TRUE(SameBytes(got, Answered(s, content)));
  EXPECT_EQ(ReadFile(scratch.path() / "stderr"), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, NonBlockingOutput, ::testing::Values(korvel1, vosket4, vosket6),
                         [](const auto& info) { return info.param.program; });

// --- Standard input on a terminal ----------------------------------------

struct TerminalCase {
  Subject subject;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.subject.program; }

class TerminalInput : public ::testing::TestWithParam<TerminalCase> {};

// One end-of-file key (Ctrl-D) on an empty line ends the input, however
// often the program looks for more. The terminal's echo is off; its output
// processing shows each line end as CR LF.
TEST_P(TerminalInput, EndsAtOneEndOfFileKey) {
  const TerminalCase& t = GetParam();
  TempDir dir;
  dir.Write("test1.pl0", "begin end.\n");
  std::string path = ProgramPath(t.subject.program);
  int master = -1, slave = -1, err[2];
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios mode;
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(master);
    if (chdir(dir.path().c_str()) != 0 || login_tty(slave) != 0) _exit(126);  // the terminal on 0, 1 and 2
    dup2(err[1], 2);
    char* argv[] = {path.data(), nullptr};
    execv(path.c_str(), argv);
    _exit(127);
  }
  close(slave);
  close(err[1]);
  const char endOfFile = static_cast<char>(mode.c_cc[VEOF]);
  ASSERT_EQ(write(master, &endOfFile, 1), 1);  // kept by the terminal until the program reads

  // Until the program has gone: then the terminal's master reads EIO, and the pipe its end.
  std::string out, errors;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int fd : {master, err[0]}) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      (fd == master ? out : errors).append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "still waiting for input after one end-of-file key";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(master);
  close(err[0]);

  std::string shown;
  for (char ch : t.out) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(out, shown);
  EXPECT_EQ(errors, t.err);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), t.status);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TerminalInput,
    ::testing::Values(TerminalCase{korvel2, korvel2.asked + bye, "", 255},
                      TerminalCase{vosket3, "", "vosket3: bad input: the input ended before a whole number\n", 1}),
    [](const auto& info) { return info.param.subject.program; });

// --- A reader that stops early --------------------------------------------

// One input of 32 MiB of ordinary lines, under every name that is read.
class EarlyReader : public ::testing::TestWithParam<Subject> {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    std::ofstream file(dir->path() / "test1.pl0", std::ios::binary);
    std::string block;
    while (block.size() < (1u << 20)) block += "begin x := x + 1; call primes end;\n";
    for (int i = 0; i < 32; ++i) file.write(block.data(), static_cast<std::streamsize>(block.size()));
    file.close();
    fs::create_hard_link(dir->path() / "test1.pl0", dir->path() / "vosket3");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static TempDir* dir;
};

TempDir* EarlyReader::dir = nullptr;

// As `program | head -c 10`: the program must end at once, not hang and not
// go on writing.
TEST_P(EarlyReader, EndsTheProgramAtOnce) {
  const Subject& s = GetParam();
  TempDir scratch;
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  int err = OpenForWriting(scratch.path() / "stderr");
  std::vector<std::string> argv{ProgramPath(s.program)};
  argv.insert(argv.end(), s.args.begin(), s.args.end());
  pid_t pid = Start({argv, dir->path(), WriteAnswer(s, scratch), pipeFds[1], err});
  close(pipeFds[1]);
  close(err);

  std::string head;
  auto deadline = std::chrono::steady_clock::now() + harnessTimeout;
  while (head.size() < 10 && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[10];
    ssize_t n = read(pipeFds[0], buffer, 10 - head.size());
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = WaitFor(pid);

  EXPECT_EQ(head, s.lead.substr(0, 10));
  std::string errText = ReadFile(scratch.path() / "stderr");
  if (status == 128 + SIGPIPE) {
    EXPECT_EQ(errText, "");
  } else {
    EXPECT_EQ(status, 1) << "neither killed by SIGPIPE nor a write error (-1: still running at the timeout)";
    EXPECT_EQ(errText, s.program + ": write error: Broken pipe\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EarlyReader,
                         ::testing::Values(korvel1, korvel2, korvel3, korvel4, vosket4, vosket6),
                         [](const auto& info) { return info.param.program; });

}  // namespace

