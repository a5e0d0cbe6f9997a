// run --trace=lines as a user reads it, and both traces with the program's
// own output where they go to one place: into one file (2>&1) and at a
// terminal, each output line comes right after the trace line of what wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "RunProgram.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;

// A call, a loop on one line and two writes.
const char* const program =
    "var x, y;\n"
    "procedure twice;\n"
    "  y := x * 2;\n"
    "begin\n"
    "  x := 3; y := 1;\n"
    "  call twice;\n"
    "  ! y;\n"
    "  while x > 1 do x := x - 1;\n"
    "  ! x\n"
    "end.\n";

// Each line reached, once each time, with what it assigned; the loop's line
// once a turn.
const char* const lines =
    "line 5: x=3 y=1\n"
    "line 6\n"
    "line 3 in twice: y=6\n"
    "line 7\n"
    "line 8: x=2\n"
    "line 8: x=1\n"
    "line 8\n"
    "line 9\n";

TEST(LineTrace, OneLineForEachLineReached) {
  TempDir dir;
  dir.Write("prog.pl0", program);
  testing_support::Outcome o = RunProgram("korvel", {.args = {"run", "--trace=lines", "prog.pl0"}, .dir = dir.path()});
  EXPECT_EQ(o.out, "6\n1\n");
  EXPECT_EQ(o.err, lines);
  EXPECT_EQ(o.status, 0);
}

// Standard output and standard error on one file description, as 2>&1 makes them.
std::string IntoOneFile(const TempDir& dir, const std::string& trace) {
  int fd = ::open((dir.path() / "both.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  testing_support::Outcome o = RunProgram("korvel", {.args = {"run", trace, "prog.pl0"},
                                                     .dir = dir.path(),
                                                     .out = testing_support::Descriptor(fd),
                                                     .err = testing_support::Descriptor(fd)});
  ::close(fd);
  EXPECT_EQ(o.status, 0);
  return testing_support::ReadFile(dir.path() / "both.txt");
}

TEST(TraceWithOutput, LinesInOneFile) {
  TempDir dir;
  dir.Write("prog.pl0", program);
  EXPECT_EQ(IntoOneFile(dir, "--trace=lines"),
            "line 5: x=3 y=1\nline 6\nline 3 in twice: y=6\nline 7\n6\n"
            "line 8: x=2\nline 8: x=1\nline 8\nline 9\n1\n");
}

TEST(TraceWithOutput, InstructionsInOneFile) {
  TempDir dir;
  dir.Write("prog.pl0", program);
  std::string both = IntoOneFile(dir, "--trace");
  EXPECT_NE(both.find("   15 OPR   0     15  top=6  p=16 b=1 t=5  7:3\n6\n   16 LOD"), std::string::npos) << both;
  EXPECT_NE(both.find("   26 OPR   0     15  top=6  p=27 b=1 t=5  9:3\n1\n   27 OPR"), std::string::npos) << both;
}

// At a terminal standard error is the terminal too (the terminal shows each
// line end as CR LF).
TEST(TraceWithOutput, LinesAtATerminal) {
  TempDir dir;
  dir.Write("prog.pl0", program);
  testing_support::Outcome o = RunProgram("korvel", {.args = {"run", "--trace=lines", "prog.pl0"},
                                                     .dir = dir.path(),
                                                     .err = testing_support::File("/dev/tty", O_WRONLY),
                                                     .terminal = true});
  EXPECT_EQ(o.out,
            "line 5: x=3 y=1\r\nline 6\r\nline 3 in twice: y=6\r\nline 7\r\n6\r\n"
            "line 8: x=2\r\nline 8: x=1\r\nline 8\r\nline 9\r\n1\r\n");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
