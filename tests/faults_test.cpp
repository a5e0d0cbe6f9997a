// Faults around every program, seen from outside: an input that is missing
// or cannot be opened, or holds every byte value, CRLF line ends or one very
// long line, or is also standard output; standard output that is full,
// closed, or a pipe whose reader stops early; standard input that is closed,
// empty, left non-blocking, cannot be read, or a terminal. Each concern is one
// table over the programs it applies to.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"
#include "Subjects.h"

using namespace testing_support;
using namespace subjects;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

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

fs::path WriteAnswer(const Subject& s, const TempDir& scratch) {
  scratch.Write("stdin", s.answer);
  return scratch.path() / "stdin";
}

// --- An input that is missing or cannot be opened -----------------------

enum class Unopenable { missing, directory, unreadable, danglingLink };

std::string UnopenableName(Unopenable u) {
  switch (u) {
    case Unopenable::missing: return "missing";
    case Unopenable::directory: return "directory";
    case Unopenable::unreadable: return "unreadable";
    case Unopenable::danglingLink: return "danglingLink";
  }
  return "";
}

void PrintTo(Unopenable u, std::ostream* os) { *os << UnopenableName(u); }

// Root reads any file, so the unreadable input is tried by an unprivileged
// user, with a copy of the program (and of the shared libraries it loads)
// where that user may run it: the build's own folders may be closed to others.
Outcome RunUnreadable(const Subject& s, const TempDir& dir) {
  Launch launch = LaunchIn(s, dir.path());
  fs::path program = ProgramPath(s.program);
  if (geteuid() == 0) {
    launch.user = "nobody";
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    dir.MakeDir("bin");
    fs::copy_file(program, dir.path() / "bin" / s.program);
    program = dir.path() / "bin" / s.program;
    for (const std::string& library : SharedLibraries())
      fs::copy_file(library, dir.path() / "bin" / fs::path(library).filename());
    launch.environment.push_back("LD_LIBRARY_PATH=" + (dir.path() / "bin").string());
  }
  return RunProgram(program.string(), launch);
}

class CannotBeOpened : public ::testing::TestWithParam<std::tuple<Subject, Unopenable>> {};

// A name that leads nowhere (nothing there, or a link to nothing) is missing;
// anything else is the other failure.
TEST_P(CannotBeOpened, IsReportedInOneLine) {
  const auto& [s, fixture] = GetParam();
  TempDir dir;
  Outcome o;
  switch (fixture) {
    case Unopenable::missing:
      o = RunProgram(s.program, LaunchIn(s, dir.path()));
      break;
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
  bool missing = fixture == Unopenable::missing || fixture == Unopenable::danglingLink;
  EXPECT_EQ(o.out, Failed(s, missing));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, missing ? s.missingStatus : 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, CannotBeOpened,
                         ::testing::Combine(::testing::ValuesIn(fileReaders),
                                            ::testing::Values(Unopenable::missing, Unopenable::directory,
                                                              Unopenable::unreadable, Unopenable::danglingLink)),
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
  std::vector<std::string> args{(scratch.path() / "peak").string(), ProgramPath(s.program)};
  args.insert(args.end(), s.args.begin(), s.args.end());
  Outcome o = RunProgram("peak_rss_probe", {.args = args, .input = s.answer, .dir = dir.path()});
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
  Outcome o = RunProgram(s.program, {.args = s.args,
                                     .dir = dir.path(),
                                     .in = File(WriteAnswer(s, scratch), O_RDONLY),
                                     .out = Descriptor(out),
                                     .fileSizeLimit = 64 << 20,  // should the file grow after all, not past this
                                     .timeoutSeconds = 30});
  close(out);

  EXPECT_TRUE(SameBytes(ReadFile(dir.path() / s.input), content + s.lead + s.opened));
  if (GetParam().readsIt) {
    EXPECT_EQ(o.err, s.program + ": " + s.input + ": input file is output file\n");
    EXPECT_EQ(o.status, 1);
  } else {
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, InputIsOutput,
                         ::testing::Values(SelfCase{korvel1, true}, SelfCase{korvel2, true}, SelfCase{korvel3, true},
                                           SelfCase{korvel4, true}, SelfCase{vosket4, true},
                                           SelfCase{vosket6, true}, SelfCase{vosket7, false}),
                         [](const auto& info) { return info.param.subject.program; });

// --- Standard output that cannot be written ------------------------------

enum class Output { full, closed };

void PrintTo(Output output, std::ostream* os) { *os << (output == Output::full ? "devFull" : "closed"); }

class OutputFails : public ::testing::TestWithParam<std::tuple<Subject, Output>> {};

TEST_P(OutputFails, IsOneLineOnStandardErrorAndStatus1) {
  const auto& [s, output] = GetParam();
  TempDir dir;
  if (!s.input.empty()) dir.Write(s.input, "begin end.\n");
  Launch launch = LaunchIn(s, dir.path());
  launch.out = output == Output::full ? File("/dev/full", O_WRONLY) : Closed();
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
                           return std::get<0>(info.param).program + "_" +
                                  ::testing::PrintToString(std::get<1>(info.param));
                         });

// --- Standard input that ends at once ------------------------------------

enum class NoInput { closed, empty };

void PrintTo(NoInput input, std::ostream* os) { *os << (input == NoInput::closed ? "stdinClosed" : "stdinEmpty"); }

// A dialogue takes it for leaving; vosket3 has no number to write back.
Outcome WithoutInput(const Subject& s) {
  if (s.program == "vosket3") return {"", noNumber, 1};
  return {s.asked + bye, "", 255};
}

class NoAnswer : public ::testing::TestWithParam<std::tuple<Subject, NoInput>> {};

TEST_P(NoAnswer, IsTheEndOfTheInput) {
  const auto& [s, input] = GetParam();
  TempDir dir;
  dir.Write("test1.pl0", "begin end.\n");
  Launch launch = LaunchIn(s, dir.path());
  launch.input = input == NoInput::closed ? std::nullopt : std::optional<std::string>("");
  Outcome o = RunProgram(s.program, launch);
  Outcome expected = WithoutInput(s);
  EXPECT_EQ(o.out, expected.out);
  EXPECT_EQ(o.err, expected.err);
  EXPECT_EQ(o.status, expected.status);
}

INSTANTIATE_TEST_SUITE_P(Faults, NoAnswer,
                         ::testing::Combine(::testing::ValuesIn(consoleReaders),
                                            ::testing::Values(NoInput::closed, NoInput::empty)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program + "_" +
                                  ::testing::PrintToString(std::get<1>(info.param));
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
    // One open file, whose offset each run moves on.
    Outcome o = RunProgram(s.program, {.args = s.args, .dir = dir.path(), .in = Descriptor(fd)});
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

void PrintTo(Unreadable u, std::ostream* os) { *os << (u == Unreadable::directory ? "directory" : "writeOnly"); }

class InputUnreadable : public ::testing::TestWithParam<std::tuple<Subject, Unreadable>> {};

// Not the end of the input, which a dialogue would take for leaving: the
// cause is reported, as a read error on a file is.
TEST_P(InputUnreadable, IsAReadErrorForTheDefaultReport) {
  const auto& [s, fixture] = GetParam();
  TempDir dir, scratch;
  dir.Write("test1.pl0", "begin end.\n");
  Redirect in = fixture == Unreadable::directory ? File(scratch.path(), O_RDONLY)
                                                 : File(WriteAnswer(s, scratch), O_WRONLY);
  Outcome o = RunProgram(s.program, {.args = s.args, .dir = dir.path(), .in = in});
  EXPECT_EQ(o.out, s.asked);
  EXPECT_EQ(o.err, s.program + ": read error on standard input: " +
                       (fixture == Unreadable::directory ? "Is a directory\n" : "Bad file descriptor\n"));
  EXPECT_EQ(o.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, InputUnreadable,
                         ::testing::Combine(::testing::ValuesIn(consoleReaders),
                                            ::testing::Values(Unreadable::directory, Unreadable::writeOnly)),
                         [](const auto& info) {
                           return std::get<0>(info.param).program + "_" +
                                  ::testing::PrintToString(std::get<1>(info.param));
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
  Process program(s.program, {.args = s.args, .dir = dir.path(), .in = Descriptor(answer[0]), .timeoutSeconds = 30});
  close(answer[0]);
  EXPECT_TRUE(WaitUntilAsleep(program.pid())) << "the program did not wait for its answer";
  EXPECT_EQ(write(answer[1], s.answer.data(), s.answer.size()), static_cast<ssize_t>(s.answer.size()));
  close(answer[1]);
  Outcome o = program.Finish();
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
  Process program(s.program, {.args = s.args,
                              .dir = dir.path(),
                              .in = File(WriteAnswer(s, scratch), O_RDONLY),
                              .out = Descriptor(out[1]),
                              .timeoutSeconds = 30});
  close(out[1]);
  EXPECT_TRUE(WaitUntilAsleep(program.pid())) << "the program did not wait for its reader";
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  close(out[0]);
  Outcome o = program.Finish();
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(got, Answered(s, content)));
  EXPECT_EQ(o.err, "");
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
  // The key is kept by the terminal until the program reads.
  Outcome o = RunProgram(t.subject.program, {.input = "\x04", .dir = dir.path(), .terminal = true, .timeoutSeconds = 10});
  std::string shown;
  for (char ch : t.out) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(o.out, shown);
  EXPECT_EQ(o.err, t.err);
  EXPECT_EQ(o.status, t.status) << "-1: still waiting for input after one end-of-file key";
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
  Process program(s.program, {.args = s.args,
                              .dir = dir->path(),
                              .in = File(WriteAnswer(s, scratch), O_RDONLY),
                              .out = Descriptor(pipeFds[1]),
                              .timeoutSeconds = 30});
  close(pipeFds[1]);

  std::string head;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (head.size() < 10 && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[10];
    ssize_t n = read(pipeFds[0], buffer, 10 - head.size());
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  Outcome o = program.Finish();

  EXPECT_EQ(head, s.lead.substr(0, 10));
  if (o.status == 128 + SIGPIPE) {
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_EQ(o.status, 1) << "neither killed by SIGPIPE nor a write error (-1: still running at the timeout)";
    EXPECT_EQ(o.err, s.program + ": write error: Broken pipe\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EarlyReader,
                         ::testing::Values(korvel1, korvel2, korvel3, korvel4, vosket4, vosket6),
                         [](const auto& info) { return info.param.program; });

}  // namespace

