// korvel's command line: usage, help and version, sources that cannot be
// read, standard input as the source, output that cannot be written, and
// the default command.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "KorvelRun.h"

using namespace compiler_tests;
using testing_support::Outcome;
using testing_support::RunProgram;

namespace {

// A correct program whose whole output is "42\n". The tests use it where the outcome should hang
// on the command line or the streams and not on the source; an unexpected "42" shows that it ran
// when it should not have.
const std::string aProgram = "begin ! 42 end.";

// The text up to and including its first line end: "a\nb\n" gives "a\n". Without a line end, find
// gives npos, npos + 1 wraps to 0 and the result is "". So text == FirstLine(text) holds for one
// finished line, and also for an empty text, which callers must rule out by another check.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(CommandLine, HelpShowsTheUsageOnStandardOutput) {
  Outcome o = RunProgram("korvel", {.args = {"--help"}, .input = ""});
  // rfind with position 0 can match at the start alone, so this is a prefix test; the rest of the
  // usage line is left open.
  EXPECT_EQ(o.out.rfind("usage: korvel ", 0), 0u) << o.out;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(CommandLine, VersionIsOneLine) {
  Outcome o = RunProgram("korvel", {.args = {"--version"}, .input = ""});
  EXPECT_EQ(o.out.rfind("korvel ", 0), 0u) << o.out;
  // Fails on a second line and on a missing line end; the prefix checked above rules out empty
  // output, which would pass here.
  EXPECT_EQ(o.out, FirstLine(o.out));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  // The message between "korvel: " and the line end, without either; the test adds both.
  std::string mistake;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. It makes a failure show the case's name instead of the bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// What is wrong, named, then the usage line (the help's first), status 2.
TEST_P(UsageError, NamesTheMistakeAndShowsTheUsage) {
  // The expected usage line is taken from the program's own help, so rewording the usage needs no
  // change here.
  Outcome help = RunProgram("korvel", {.args = {"--help"}, .input = ""});
  testing_support::TempDir dir;
  // Both files exist and standard input holds a correct program too, so the complaint cannot come
  // from a missing source. If korvel ran any of them in spite of the mistake, the check for empty
  // output would fail.
  dir.Write(sourceFile, aProgram);
  dir.Write("other.pl0", aProgram);
  Outcome o = RunProgram("korvel", {.args = GetParam().args, .input = aProgram, .dir = dir.path()});
  // Compares all of standard error, so the rest of the help after its first line, or a second
  // complaint, fails the test.
  EXPECT_EQ(o.err, "korvel: " + GetParam().mistake + "\n" + FirstLine(help.out));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 2);
}

// The names become parts of test names, so they must be unique and hold no spaces or punctuation.
// Some rows work as pairs: "chek" alone must be called an unknown command, not a file that cannot
// be opened; -o as the last word lacks a value, while -o with "" has one that is no file name.
// Options are quoted as typed, '-o' or '--output'.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"noArguments", {}, "no source file given"},
        UsageCase{"commandWithoutFile", {"run"}, "no source file given"},
        UsageCase{"unknownCommand", {"compile", sourceFile}, "unknown command 'compile'"},
        UsageCase{"unknownCommandAlone", {"chek"}, "unknown command 'chek'"},
        UsageCase{"twoFiles", {"check", sourceFile, "other.pl0"}, "one source at a time: 'prog.pl0' and 'other.pl0' given"},
        UsageCase{"unknownOption", {"--fast", sourceFile}, "unknown option '--fast'"},
        UsageCase{"unknownOptionAfterTheFile", {"run", sourceFile, "--bogus"}, "unknown option '--bogus'"},
        UsageCase{"traceWithoutRun", {"check", "--trace", sourceFile}, "option '--trace' does not go with 'check'"},
        UsageCase{"traceOfWhat", {"run", "--trace=all", sourceFile},
                  "--trace takes 'instructions' or 'lines', not 'all'"},
        UsageCase{"traceAndNative", {"run", "--trace", "--native", sourceFile}, "--trace does not go with --native"},
        UsageCase{"traceAndALimit", {"run", "--trace=lines", "--max-output=10", sourceFile},
                  "--trace does not go with --max-steps or --max-output"},
        UsageCase{"debugInfoOnTheMachine", {"run", "-g", sourceFile},
                  "-g and -O go with native code: add --native (korvel debug FILE steps through the machine)"},
        UsageCase{"stepsNotANumber", {"run", "--max-steps=many", sourceFile},
                  "--max-steps needs a whole number, not 'many'"},
        UsageCase{"outputWithoutValue", {"build", sourceFile, "-o"}, "option '-o' needs a value"},
        UsageCase{"outputOfNoName", {"build", sourceFile, "-o", ""}, "option '-o' needs a file name"},
        UsageCase{"outputEqualsNoName", {"build", "--output=", sourceFile}, "option '--output' needs a file name"},
        UsageCase{"colourOfWhat", {"check", "--color=blue", sourceFile},
                  "--color takes 'auto', 'always' or 'never', not 'blue'"},
        UsageCase{"helpOfNothing", {"help", "compile"}, "unknown command 'compile'"}),
    [](const auto& info) { return info.param.name; });

// `help`, `help COMMAND` and COMMAND --help print the help on standard
// output; one command's names its options.
TEST(CommandLine, HelpOfOneCommand) {
  Outcome all = RunProgram("korvel", {.args = {"help"}, .input = ""});
  EXPECT_EQ(all.out, RunProgram("korvel", {.args = {"--help"}, .input = ""}).out);
  // The line end and two spaces before the name and the space after it find a command's own entry
  // in the list, not a mention of the word elsewhere. A new command goes unchecked until it is
  // added here.
  for (const char* command : {"run", "check", "tokens", "tree", "code", "build", "debug", "dap", "lsp", "fmt"})
    EXPECT_NE(all.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  Outcome build = RunProgram("korvel", {.args = {"help", "build"}, .input = ""});
  EXPECT_NE(build.out.find("--output=OUT"), std::string::npos) << build.out;
  // --trace belongs to run, so finding it here would mean that the help was not narrowed to build.
  EXPECT_EQ(build.out.find("--trace"), std::string::npos) << build.out;
  EXPECT_EQ(build.status, 0);
  EXPECT_EQ(RunProgram("korvel", {.args = {"build", "--help"}, .input = ""}).out, build.out);
}

TEST(CommandLine, AMissingSourceCannotBeOpened) {
  testing_support::TempDir dir;
  Outcome o = RunProgram("korvel", {.args = {"run", "nowhere.pl0"}, .input = "", .dir = dir.path()});
  EXPECT_EQ(o.err, "korvel: cannot open 'nowhere.pl0': No such file or directory\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 2);
}

TEST(CommandLine, ADirectoryCannotBeOpened) {
  testing_support::TempDir dir;
  dir.MakeDir("sub.pl0");
  Outcome o = RunProgram("korvel", {.args = {"check", "sub.pl0"}, .input = "", .dir = dir.path()});
  // Just the start is fixed, since the reason after the colon is left open; the next check still
  // holds the message to one finished line.
  EXPECT_EQ(o.err.rfind("korvel: cannot open 'sub.pl0': ", 0), 0u) << o.err;
  EXPECT_EQ(o.err, FirstLine(o.err));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 2);
}

// /proc/self/mem opens as a regular file whose first bytes cannot be read.
TEST(CommandLine, ASourceThatCannotBeReadIsReported) {
  testing_support::TempDir dir;
  // Opening succeeds, but offset 0 stands for address 0 of the reading process, which is not
  // mapped, so the read fails with EIO. That reaches the "cannot read" message, apart from the
  // "cannot open" of the tests above.
  dir.Link("mem.pl0", "/proc/self/mem");
  Outcome o = RunProgram("korvel", {.args = {"run", "mem.pl0"}, .input = "", .dir = dir.path()});
  EXPECT_EQ(o.err, "korvel: cannot read 'mem.pl0': Input/output error\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 2);
}

struct StdinCase {
  std::string name;
  std::string command;
  std::string source;
  std::string out;
  std::string err;
  // 0 for success, 1 for an error in the source, 3 for an error while running; 2 is kept for a
  // wrong command line or a source that cannot be had.
  int status;
};

void PrintTo(const StdinCase& c, std::ostream* os) { *os << c.name; }

class SourceFromStandardInput : public ::testing::TestWithParam<StdinCase> {};

// "-" reads the source from standard input; messages name it <stdin>.
TEST_P(SourceFromStandardInput, IsNamedStdin) {
  const StdinCase& c = GetParam();
  Outcome o = RunProgram("korvel", {.args = {c.command, "-"}, .input = c.source});
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.status, c.status);
}

// Columns count from 1 and the caret stands under the column named: in "begin ! 1; ! 1 / 0 end."
// the '/' is character 16, so 15 spaces come before the caret. The output written before a
// run-time error must still appear, here "1\n". An empty source is shown as an empty line with the
// caret at column 1.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SourceFromStandardInput,
    ::testing::Values(StdinCase{"run", "run", aProgram, "42\n", "", 0},
                      StdinCase{"check", "check", aProgram, "", "", 0},
                      StdinCase{"compileError", "check", "begin x := 1 end.",
                                "", "<stdin>:1:7: error: 'x' is not declared\nbegin x := 1 end.\n      ^\n", 1},
                      StdinCase{"runTimeError", "run", "begin ! 1; ! 1 / 0 end.", "1\n",
                                "<stdin>:1:16: run-time error: division by zero\nbegin ! 1; ! 1 / 0 end.\n"
                                "               ^\n  in the program's block\n",
                                3},
                      // The source takes all of standard input: a read meets its end.
                      StdinCase{"readAfterTheSource", "run", "var x; begin ? x end.", "",
                                "<stdin>:1:14: run-time error: bad input: the input ended before a whole number\n"
                                "var x; begin ? x end.\n             ^\n  in the program's block\n",
                                3},
                      StdinCase{"empty", "check", "", "",
                                "<stdin>:1:1: error: the program is empty: expected a block and a final '.'\n\n^\n", 1}),
    [](const auto& info) { return info.param.name; });

struct StreamCase {
  std::string name;
  std::vector<std::string> args;
  // What standard input holds; it is the source just when args name /dev/stdin.
  std::string input;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class SourceThatIsNoFile : public ::testing::TestWithParam<StreamCase> {};

// A pipe or a device named as the source is read whole, as a file is, and
// messages name it as given.
TEST_P(SourceThatIsNoFile, IsReadWhole) {
  const StreamCase& c = GetParam();
  Outcome o = RunProgram("korvel", {.args = c.args, .input = c.input});
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.status, c.status);
}

// Unlike "-", the path /dev/stdin appears in messages as typed, not as <stdin>. /dev/null gives no
// bytes and so must be reported as an empty program, not as a file that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SourceThatIsNoFile,
    ::testing::Values(StreamCase{"pipe", {"run", "/dev/stdin"}, aProgram, "42\n", "", 0},
                      StreamCase{"pipeWithAMistake", {"check", "/dev/stdin"}, "begin x := 1 end.", "",
                                 "/dev/stdin:1:7: error: 'x' is not declared\nbegin x := 1 end.\n      ^\n", 1},
                      StreamCase{"device", {"check", "/dev/null"}, "", "",
                                 "/dev/null:1:1: error: the program is empty: expected a block and a final '.'\n\n^\n",
                                 1}),
    [](const auto& info) { return info.param.name; });

struct WriteCase {
  std::string name;
  std::string source;
  // True starts korvel with standard output closed, so writing gives EBADF; false sends it to
  // /dev/full, which opens but refuses each write with ENOSPC.
  bool closeStdout;
  std::string err;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class FailedWrite : public ::testing::TestWithParam<WriteCase> {};

// A full disk or a closed standard output: reported once, status 3.
TEST_P(FailedWrite, IsReportedOnce) {
  const WriteCase& c = GetParam();
  testing_support::TempDir dir;
  dir.Write(sourceFile, c.source);
  Outcome o = RunProgram("korvel", {.args = {"run", sourceFile},
                                    .input = "",
                                    .dir = dir.path(),
                                    .out = c.closeStdout ? testing_support::Closed()
                                                         : testing_support::File("/dev/full", O_WRONLY)});
  // The comparison is of the whole text, so a message repeated by a later flush would fail.
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.status, 3);
}

// Prints 0 to 99999, counting on i starting at 0: 588,890 bytes with the line ends. The failure
// can thus come while the loop still runs, whereas the three bytes of aProgram can wait for the
// end of the run.
const std::string muchOutput = "var i; begin while i < 100000 do begin ! i; i := i + 1 end end.";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FailedWrite,
    ::testing::Values(WriteCase{"fullDisk", aProgram, false, "korvel: write error: No space left on device\n"},
                      WriteCase{"fullDiskUnderMuchOutput", muchOutput, false,
                                "korvel: write error: No space left on device\n"},
                      WriteCase{"closedOutput", aProgram, true, "korvel: write error: Bad file descriptor\n"}),
    [](const auto& info) { return info.param.name; });

// A trace on a full device fails as the program's own output would, at the
// end of a short run or partway through a long one: status 3 after the
// output written before.
TEST(CommandLine, ATraceThatCannotBeWrittenIsAFailedWrite) {
  testing_support::TempDir dir;
  for (const std::string& source : {aProgram, muchOutput}) {
    dir.Write(sourceFile, source);
    // The same program without a trace gives the full output to measure the failed run against.
    Outcome whole = RunProgram("korvel", {.args = {"run", sourceFile}, .input = "", .dir = dir.path()});
    // Standard error is the full device itself, so no message can be looked for there; the status
    // and the output are what is left to check.
    Outcome o = RunProgram("korvel", {.args = {"run", "--trace", sourceFile},
                                      .input = "",
                                      .dir = dir.path(),
                                      .err = testing_support::File("/dev/full", O_WRONLY)});
    EXPECT_EQ(o.status, 3) << source;
    // How far the program got before the trace failed is left open: any beginning of the full
    // output passes, even an empty one.
    EXPECT_TRUE(whole.out.starts_with(o.out)) << source;
  }
}

TEST(CommandLine, RunIsTheDefaultCommand) {
  Outcome o = RunKorvel({}, aProgram);
  EXPECT_EQ(o.out, "42\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(CommandLine, CheckWritesNothingForACorrectProgram) {
  // The input is there so that a check that ran the program would print 5 and fail, instead of
  // stopping at a missing number.
  Outcome o = RunKorvel({"check"}, "var x; begin ? x; ! x end.", "5\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
