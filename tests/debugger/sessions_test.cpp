// korvel debug as a user runs it, from a script of commands on standard
// input: each session's output compared with its text, byte for byte. The
// programs: procedures nested three deep, a recursion that reads its
// depth, and a loop whose last turn divides by zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Programs.h"
#include "RunProgram.h"

namespace {

using testing_support::RunProgram;
using testing_support::TempDir;

const char* const nested =
    "var a;\n"
    "procedure outer;\n"
    "  var b;\n"
    "  procedure middle;\n"
    "    var c;\n"
    "    procedure inner;\n"
    "    begin\n"
    "      c := c + 1;\n"
    "      b := b + c;\n"
    "      a := a + b\n"
    "    end;\n"
    "  begin\n"
    "    c := 10;\n"
    "    call inner;\n"
    "    ! c\n"
    "  end;\n"
    "begin\n"
    "  b := 100;\n"
    "\n"
    "  call middle;\n"
    "  ! b\n"
    "end;\n"
    "begin\n"
    "  a := 1;\n"
    "  call outer;\n"
    "  ! a\n"
    "end.\n";


const char* const divide =
    "const limit = 3;\n"
    "var x, y;\n"
    "procedure share;\n"
    "  var part;\n"
    "begin\n"
    "  part := x / y;\n"
    "  ! part\n"
    "end;\n"
    "begin\n"
    "  x := 12;\n"
    "  y := limit;\n"
    "  while y >= 0 do\n"
    "  begin\n"
    "    call share;\n"
    "    y := y - 1\n"
    "  end\n"
    "end.\n";

// One scripted run and all that it must print. The table fills this with designated initializers,
// which C++ accepts only in declaration order, so a new member has to be placed where the entries
// can name it in turn.
struct Session {
  std::string name;
  const char* program;
  // Options that go before the source file on the command line; an entry that leaves them out gets
  // an empty list.
  std::vector<std::string> args = {};
  std::string commands;
  // The whole standard output, with the debugger's text and the program's own numbers interleaved
  // as they come. It holds neither a prompt nor an echo of the commands, so the output of
  // successive commands follows without a break.
  std::string out;
};
// GoogleTest finds this overload through the argument's namespace. Without it a parameter is
// printed as the raw bytes of the struct, pointers included, which tells nothing and differs
// between runs.
void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

const Session sessions[] = {
    {.name = "BreakpointsAndAMovedOne",
     .program = nested,
     .commands =
         "break 19\n"
         "b 10\n"
         "break 40\n"
         "info breakpoints\n"
         "run\n"
         "bt\n"
         "print a + b * 2\n"
         "p c\n"
         "list\n"
         "continue\n"
         "delete\n"
         "c\n",
     .out =
         "Breakpoint 1 at prog.pl0:20 (line 19 has no statement; moved to line 20).\n"
         "Breakpoint 2 at prog.pl0:10.\n"
         "No statement at or after line 40: no breakpoint set.\n"
         "Num     Type           What\n"
         "1       breakpoint     prog.pl0:20\n"
         "2       breakpoint     prog.pl0:10\n"
         "\n"
         "Breakpoint 1, outer at prog.pl0:20:3\n"
         "20\t  call middle;\n"
         "#0  outer at prog.pl0:20:3\n"
         "#1  <program> at prog.pl0:25:3\n"
         "$1 = 201\n"
         "no variable or constant named 'c' here\n"
         "15\t    ! c\n"
         "16\t  end;\n"
         "17\tbegin\n"
         "18\t  b := 100;\n"
         "19\t\n"
         "20\t  call middle;\n"
         "21\t  ! b\n"
         "22\tend;\n"
         "23\tbegin\n"
         "24\t  a := 1;\n"
         "\n"
         "Breakpoint 2, inner at prog.pl0:10:7\n"
         "10\t      a := a + b\n"
         "11\n"
         "111\n"
         "112\n"
         "[Program exited normally]\n"},
    {.name = "StepNextFinishThreeLevelsDeep",
     .program = nested,
     .commands =
         "break 20\n"
         "run\n"
         "step\n"
         "next\n"
         "step\n"
         "bt\n"
         "info frame\n"
         "finish\n"
         "next\n"
         "finish\n"
         "next\n"
         "next\n",
     .out =
         "Breakpoint 1 at prog.pl0:20.\n"
         "\n"
         "Breakpoint 1, outer at prog.pl0:20:3\n"
         "20\t  call middle;\n"
         "middle at prog.pl0:13:5\n"
         "13\t    c := 10;\n"
         "14\t    call inner;\n"
         "inner at prog.pl0:8:7\n"
         "8\t      c := c + 1;\n"
         "#0  inner at prog.pl0:8:7\n"
         "#1  middle at prog.pl0:14:5\n"
         "#2  outer at prog.pl0:20:3\n"
         "#3  <program> at prog.pl0:25:3\n"
         "Stack level 0, frame at 13:\n"
         " pc = 5 in inner (prog.pl0:8:7); saved pc = 22\n"
         " called by frame at 9 (middle)\n"
         " static link = 9, dynamic link = 9, return address = 22\n"
         " registers: pc = 5, base = 13, top = 15\n"
         " locals of inner (frame at 13): none\n"
         " seen from middle (frame at 9): c = 10\n"
         " seen from outer (frame at 5): b = 100\n"
         " seen from <program> (frame at 1): a = 1\n"
         "Run till exit from #0  inner at prog.pl0:8:7\n"
         "middle at prog.pl0:15:5\n"
         "15\t    ! c\n"
         "11\n"
         "outer at prog.pl0:21:3\n"
         "21\t  ! b\n"
         "Run till exit from #0  outer at prog.pl0:21:3\n"
         "111\n"
         "<program> at prog.pl0:26:3\n"
         "26\t  ! a\n"
         "112\n"
         "[Program exited normally]\n"
         "The program is not being run.\n"},
    {.name = "Recursion",
     .program = fact,
     .commands =
         "break 10\n"
         "run < in.txt\n"
         "bt\n"
         "print k\n"
         "print n * 10 + r\n"
         "c\n"
         "print k\n"
         "info frame\n"
         "c\n"
         "c\n",
     .out =
         "Breakpoint 1 at prog.pl0:10.\n"
         "\n"
         "Breakpoint 1, fact at prog.pl0:10:5\n"
         "10\t    r := r * k\n"
         "#0  fact at prog.pl0:10:5\n"
         "#1  fact at prog.pl0:9:5\n"
         "#2  fact at prog.pl0:9:5\n"
         "#3  <program> at prog.pl0:16:3\n"
         "$1 = 2\n"
         "$2 = 11\n"
         "\n"
         "Breakpoint 1, fact at prog.pl0:10:5\n"
         "10\t    r := r * k\n"
         "$3 = 3\n"
         "Stack level 0, frame at 10:\n"
         " pc = 14 in fact (prog.pl0:10:5); saved pc = 14\n"
         " called by frame at 6 (fact)\n"
         " static link = 1, dynamic link = 6, return address = 14\n"
         " registers: pc = 14, base = 10, top = 13\n"
         " locals of fact (frame at 10): k = 3\n"
         " seen from <program> (frame at 1): n = 1 r = 2\n"
         "\n"
         "Breakpoint 1, fact at prog.pl0:10:5\n"
         "10\t    r := r * k\n"
         "24\n"
         "[Program exited normally]\n"},
    {.name = "Watches",
     .program = fact,
     .args = {"--input", "in.txt"},
     .commands =
         "watch r\n"
         "break 5\n"
         "run\n"
         "watch k\n"
         "continue\n"
         "continue\n"
         "watch q\n"
         "watch n\n"
         "info breakpoints\n"
         "delete 2\n"
         "continue\n"
         "delete 3\n"
         "delete 4\n"
         "break 12\n"
         "continue\n"
         "watch k\n"
         "c\n"
         "c\n"
         "c\n",
     .out =
         "Watchpoint 1: r\n"
         "Breakpoint 2 at prog.pl0:5.\n"
         "\n"
         "Breakpoint 2, fact at prog.pl0:5:3\n"
         "5\t  k := n;\n"
         "Watchpoint 3: k\n"
         "\n"
         "Watchpoint 3: k\n"
         "\n"
         "Old value = 0\n"
         "New value = 4\n"
         "fact at prog.pl0:6:3\n"
         "6\t  if n > 1 then\n"
         "\n"
         "Breakpoint 2, fact at prog.pl0:5:3\n"
         "5\t  k := n;\n"
         "no variable named 'q' here\n"
         "Watchpoint 4: n\n"
         "Num     Type           What\n"
         "1       watchpoint     r\n"
         "2       breakpoint     prog.pl0:5\n"
         "3       watchpoint     k\n"
         "4       watchpoint     n\n"
         "\n"
         "Watchpoint 4: n\n"
         "\n"
         "Old value = 3\n"
         "New value = 2\n"
         "fact at prog.pl0:9:5\n"
         "9\t    call fact;\n"
         "Breakpoint 5 at prog.pl0:12.\n"
         "\n"
         "Breakpoint 5, fact at prog.pl0:12:8\n"
         "12\t  else r := 1\n"
         "Watchpoint 6: k\n"
         "\n"
         "Watchpoint 1: r\n"
         "\n"
         "Old value = 0\n"
         "New value = 1\n"
         "fact at prog.pl0:12:8\n"
         "12\t  else r := 1\n"
         "\n"
         "Watchpoint 6 deleted because the program has left the block in\n"
         "which its expression is valid.\n"
         "fact at prog.pl0:10:5\n"
         "10\t    r := r * k\n"
         "\n"
         "Watchpoint 1: r\n"
         "\n"
         "Old value = 1\n"
         "New value = 2\n"
         "fact at prog.pl0:10:5\n"
         "10\t    r := r * k\n"},
    {.name = "RunTimeErrorCaught",
     .program = divide,
     .commands =
         "run\n"
         "bt\n"
         "print part\n"
         "print x / y\n"
         "print limit\n"
         "info frame\n"
         "step\n"
         "run\n"
         "quit\n",
     .out =
         "4\n"
         "6\n"
         "12\n"
         "\n"
         "Program stopped by a run-time error:\n"
         "prog.pl0:6:13: run-time error: division by zero\n"
         "  part := x / y;\n"
         "            ^\n"
         "  in procedure share, called at prog.pl0:14:5\n"
         "  in the program's block\n"
         "share at prog.pl0:6:3\n"
         "6\t  part := x / y;\n"
         "#0  share at prog.pl0:6:3\n"
         "#1  <program> at prog.pl0:14:5\n"
         "$1 = 0\n"
         "division by zero\n"
         "$2 = 3\n"
         "Stack level 0, frame at 6:\n"
         " pc = 5 in share (prog.pl0:6:3); saved pc = 20\n"
         " called by frame at 1 (<program>)\n"
         " static link = 1, dynamic link = 1, return address = 20\n"
         " registers: pc = 5, base = 6, top = 11\n"
         " locals of share (frame at 6): part = 0\n"
         " seen from <program> (frame at 1): x = 12 y = 0 limit (const) = 3\n"
         "[Program exited with code 3]\n"
         "4\n"
         "6\n"
         "12\n"
         "\n"
         "Program stopped by a run-time error:\n"
         "prog.pl0:6:13: run-time error: division by zero\n"
         "  part := x / y;\n"
         "            ^\n"
         "  in procedure share, called at prog.pl0:14:5\n"
         "  in the program's block\n"
         "share at prog.pl0:6:3\n"
         "6\t  part := x / y;\n"},
    {.name = "StackDrawing",
     .program = nested,
     .commands =
         "break 10\n"
         "run\n"
         "stack\n"
         "stack 1\n"
         "quit\n",
     .out =
         "Breakpoint 1 at prog.pl0:10.\n"
         "\n"
         "Breakpoint 1, inner at prog.pl0:10:7\n"
         "10\t      a := a + b\n"
         "frame #0: inner, from word 13\n"
         "         +----------------------+\n"
         "      15 |                   22 | return address -> 22 (after the call at 14:5)   <- top\n"
         "      14 |                    9 | dynamic link -> 9 (#1 middle)\n"
         "      13 |                    9 | static link  -> 9 (#1 middle)   <- base\n"
         "         +----------------------+\n"
         "frame #1: middle, from word 9\n"
         "         +----------------------+\n"
         "      12 |                   11 | c\n"
         "      11 |                   29 | return address -> 29 (after the call at 20:3)\n"
         "      10 |                    5 | dynamic link -> 5 (#2 outer)\n"
         "       9 |                    5 | static link  -> 5 (#2 outer)\n"
         "         +----------------------+\n"
         "frame #2: outer, from word 5\n"
         "         +----------------------+\n"
         "       8 |                  111 | b\n"
         "       7 |                   36 | return address -> 36 (after the call at 25:3)\n"
         "       6 |                    1 | dynamic link -> 1 (#3 <program>)\n"
         "       5 |                    1 | static link  -> 1 (#3 <program>)\n"
         "         +----------------------+\n"
         "frame #3: <program>, from word 1\n"
         "         +----------------------+\n"
         "       4 |                    1 | a\n"
         "       3 |                    0 | return address (none: the end)\n"
         "       2 |                    0 | dynamic link (none)\n"
         "       1 |                    0 | static link  (none)\n"
         "         +----------------------+\n"
         "frame #0: inner, from word 13\n"
         "         +----------------------+\n"
         "      15 |                   22 | return address -> 22 (after the call at 14:5)   <- top\n"
         "      14 |                    9 | dynamic link -> 9 (#1 middle)\n"
         "      13 |                    9 | static link  -> 9 (#1 middle)   <- base\n"
         "         +----------------------+\n"
         "(3 more frames)\n"},
    {.name = "NotRunningAndMistakes",
     .program = fact,
     .commands =
         "step\n"
         "backtrace\n"
         "finish\n"
         "break x\n"
         "print\n"
         "bogus\n"
         "start\n"
         "finish\n"
         "run < nothere.txt\n"
         "quit\n",
     .out =
         "The program is not being run.\n"
         "The program is not being run.\n"
         "The program is not being run.\n"
         "break takes a line number: break LINE\n"
         "print takes an expression: print NAME\n"
         "Undefined command: \"bogus\".  Try \"help\".\n"
         "<program> at prog.pl0:15:3\n"
         "15\t  ? n;\n"
         "\"finish\" not meaningful in the outermost frame.\n"
         "nothere.txt: cannot be opened for the program's input.\n"}
};

class Sessions : public ::testing::TestWithParam<Session> {};

// Each entry runs the debugger as a separate process in a directory of its own, so no breakpoint,
// value or file passes from one session to the next. The checks are EXPECT, not ASSERT, so a wrong
// output does not hide the error text and the status.
TEST_P(Sessions, ShowWhatTheTextSays) {
  const Session& s = GetParam();
  TempDir dir;
  // The fixed name matters: the expected texts spell every position as prog.pl0:LINE:COLUMN.
  dir.Write("prog.pl0", s.program);
  // Standard input is taken up by the commands, so the program's number comes from this file. It
  // is there for every session but is read only where named, by "run < in.txt" or by --input. The
  // 4 leads to the 24 that Recursion ends with. No nothere.txt is written, since one session needs
  // that name to fail.
  dir.Write("in.txt", "4\n");
  // A copy, because the table's entry is const and the source file has to be added after its
  // options, as in "--input in.txt prog.pl0".
  std::vector<std::string> args = s.args;
  args.push_back("prog.pl0");
  testing_support::Outcome o = RunProgram("korvel-debug", {.args = args, .input = s.commands, .dir = dir.path()});
  EXPECT_EQ(o.out, s.out);
  // Mistaken commands and the run-time error of the debugged program are reported on standard
  // output, among the other replies, so nothing may appear here.
  EXPECT_EQ(o.err, "");
  // This is the debugger's own status, not the program's: it stays 0 in the session where the
  // program exits with code 3. It is also 0 when the script just ends without quit, even with the
  // program still stopped, as in Watches.
  EXPECT_EQ(o.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Debug, Sessions, ::testing::ValuesIn(sessions),
                         [](const auto& info) { return info.param.name; });

// A program with mistakes is reported as korvel reports it, and nothing runs;
// a wrong command line gets the usage.
TEST(DebugCommandLine, MistakesAndUsage) {
  TempDir dir;
  dir.Write("bad.pl0", "var x;\nbegin x = 1 end.\n");
  testing_support::Outcome o = RunProgram("korvel-debug", {.args = {"bad.pl0"}, .input = "run\n", .dir = dir.path()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("bad.pl0:2:9: error:"), std::string::npos) << o.err;
  // The script did hold a "run", so empty output shows that no command was carried out after the
  // failed compilation.
  EXPECT_EQ(o.out, "");
  // The four cases are no file, an unknown option, two files, and --input without its value. The
  // first element spells out its type because the list's element type is deduced from it; the
  // plain braced ones give the compiler nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--bogus", "bad.pl0"}, {"a.pl0", "b.pl0"}, {"--input"}}) {
    o = RunProgram("korvel-debug", {.args = args, .input = "", .dir = dir.path()});
    // Status 2 sets a bad command line apart from the 1 of a program with mistakes. In the --bogus
    // case the file named is the faulty one, yet the usage must win; a.pl0 and b.pl0 do not exist,
    // yet the complaint is not about opening them.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("usage: korvel debug"), std::string::npos) << o.err;
  }
  // This command line is well formed, so the message names the file. The status is 2 as for the
  // usage, and only the text tells the two apart.
  o = RunProgram("korvel-debug", {.args = {"missing.pl0"}, .input = "", .dir = dir.path()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("cannot open 'missing.pl0'"), std::string::npos) << o.err;
}

// korvel debug goes to korvel-debug with its arguments.
TEST(DebugCommandLine, KorvelHandsOver) {
  TempDir dir;
  dir.Write("prog.pl0", "begin ! 7 end.\n");
  // Here the program started is korvel, with debug as its first argument. The "run" on standard
  // input has to reach the debugger too, or the 7 would not be printed, and the status has to come
  // back through korvel.
  testing_support::Outcome o = RunProgram("korvel", {.args = {"debug", "prog.pl0"}, .input = "run\n", .dir = dir.path()});
  EXPECT_EQ(o.out, "7\n[Program exited normally]\n");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
