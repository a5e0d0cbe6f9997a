// korvel build -g as a user of gdb meets it: a session in gdb's batch mode
// on a built program, unoptimised and optimised, compared with its text
// (gdb's addresses and its notices about threads left out); the DWARF that
// llvm-dwarfdump checks; and no path of this tree in the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ThreeWays.h"

using namespace native_tests;
using testing_support::RunProgram;

namespace {

// Recursion through a procedure that uses the variable of the one around
// it; the input keeps the optimiser from working the answer out.
const std::string program = R"(var n, total;

procedure sum;
  var k;

  procedure countdown;
    var here;
  begin
    if k > 0 then
    begin
      here := k;
      k := k - 1;
      call countdown;
      total := total + here
    end
  end;

begin
  k := n;
  call countdown
end;

begin
  ? n;
  total := 0;
  call sum;
  ! total
end.
)";

// A breakpoint by line, next, step into a procedure, the backtrace through
// a recursion, and a local, an enclosing and a global variable.
const std::string session = R"(break sum.pl0:24
run < input > output
next
next
step
bt
next
print k
break sum.pl0:11
continue
continue
bt
next
info locals
print here
print k
print total
delete
finish
)";

struct Case {
  const char* level;
  const char* expected;
};

const Case cases[] = {
    {"-O0", R"(Breakpoint 1: file sum.pl0, line 24.

Thread 2 "sum" hit Breakpoint 1, program () at sum.pl0:24
24	  ? n;
25	  total := 0;
26	  call sum;
sum () at sum.pl0:19
19	  k := n;
#0  sum () at sum.pl0:19
#1  program () at sum.pl0:26
20	  call countdown
$1 = 4
Breakpoint 2: file sum.pl0, line 11.

Thread 2 "sum" hit Breakpoint 2, countdown () at sum.pl0:11
11	      here := k;

Thread 2 "sum" hit Breakpoint 2, countdown () at sum.pl0:11
11	      here := k;
#0  countdown () at sum.pl0:11
#1  countdown () at sum.pl0:13
#2  sum () at sum.pl0:20
#3  program () at sum.pl0:26
12	      k := k - 1;
here = 3
k = 3
$2 = 3
$3 = 3
$4 = 0
countdown () at sum.pl0:14
14	      total := total + here
)"},
    // Optimised: the breakpoint moves to the first line with code of its
    // own, and a value that the code no longer keeps is optimised out.
    {"-O2", R"(Breakpoint 1: file sum.pl0, line 24.

Thread 2 "sum" hit Breakpoint 1, program () at sum.pl0:24
24	  ? n;
25	  total := 0;
26	  call sum;
sum () at sum.pl0:19
19	  k := n;
#0  sum () at sum.pl0:19
#1  program () at sum.pl0:26
20	  call countdown
$1 = 4
Breakpoint 2: file sum.pl0, line 12.

Thread 2 "sum" hit Breakpoint 2, countdown () at sum.pl0:12
12	      k := k - 1;

Thread 2 "sum" hit Breakpoint 2, countdown () at sum.pl0:12
12	      k := k - 1;
#0  countdown () at sum.pl0:12
#1  countdown () at sum.pl0:13
#2  sum () at sum.pl0:20
#3  program () at sum.pl0:26
13	      call countdown;
k = 2
here = 3
$2 = 3
$3 = 2
$4 = 0
countdown () at sum.pl0:13
13	      call countdown;
)"},
};

// A tool of the system, or "" when it is not installed.
std::string Installed(const char* name) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(path, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Each "0xADDRESS in " and " at 0xADDRESS:" taken out of a line of gdb's.
std::string WithoutAddresses(std::string line) {
  for (std::size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at)) {
    std::size_t end = at + 2;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (line.compare(end, 4, " in ") == 0)
      line.erase(at, end + 4 - at);
    else if (at >= 4 && line.compare(at - 4, 4, " at ") == 0 && line.compare(end, 1, ":") == 0)
      line.erase(at - 4, end - at + 4);
    else
      at = end;
  }
  return line;
}

// gdb's text without what changes from run to run or with the runtime:
// addresses, notices about threads and the libraries, and the frames below
// the program's own.
std::string Steady(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[") || line.starts_with("Using host libthread_db") || line.starts_with("process ") ||
        line.starts_with("No source file named") || line.starts_with("Breakpoint 1 (sum.pl0"))
      continue;
    line = WithoutAddresses(line);
    if (line.starts_with("#") && line.find(".pl0:") == std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

// `source` as NAME.pl0 in `dir`, built with -g at `level` into NAME; the
// status of korvel build.
int BuildWithDebugInfo(const testing_support::TempDir& dir, const char* level, const std::string& name = "sum",
                       const std::string& source = program) {
  dir.Write(name + ".pl0", source);
  return RunProgram("korvel", {.args = {"build", "-g", level, name + ".pl0"}, .dir = dir.path()}).status;
}

// gdb in batch mode on `program` in `dir` with `script`, its text made
// steady; "" when gdb is not installed.
std::string Gdb(const testing_support::TempDir& dir, const std::string& script, const std::string& program) {
  std::string gdb = Installed("gdb");
  if (gdb.empty()) return "";
  dir.Write("session.gdb", script);
  testing_support::Outcome o =
      RunProgram(gdb, {.args = {"-nx", "-batch", "-x", "session.gdb", program}, .input = "", .dir = dir.path()});
  return Steady(o.out + o.err);
}

class GdbSession : public testing::TestWithParam<Case> {};

TEST_P(GdbSession, ShowsTheProceduresLinesAndVariables) {
  if (Installed("gdb").empty()) GTEST_SKIP() << "gdb is not installed";
  testing_support::TempDir dir;
  ASSERT_EQ(BuildWithDebugInfo(dir, GetParam().level), 0);
  dir.Write("input", "4\n");
  EXPECT_EQ(Gdb(dir, session, "./sum"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, GdbSession, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.level + 1); });

// Optimised, a procedure inlined into the one around it still shows that
// one's variable, which it reaches through the address it was handed.
TEST(GdbSession, ShowsTheEnclosingVariableOfAnInlinedProcedure) {
  if (Installed("gdb").empty()) GTEST_SKIP() << "gdb is not installed";
  testing_support::TempDir dir;
  ASSERT_EQ(BuildWithDebugInfo(dir, "-O2", "nested", R"(const limit = 3;
var total, i;

procedure outer;
  var depth;

  procedure inner;
    var square;
  begin
    square := depth * depth;
    total := total + square;
    ! square
  end;

begin
  depth := i;
  call inner
end;

begin
  i := 1;
  while i <= limit do
  begin
    call outer;
    i := i + 1
  end;
  ! total
end.
)"),
            0);
  EXPECT_EQ(Gdb(dir, "break nested.pl0:11\nrun > output\nbt\nprint depth\nprint square\nprint total\nprint limit\n",
                "./nested"),
            R"(Breakpoint 1: file nested.pl0, line 11.

Thread 2 "nested" hit Breakpoint 1, inner () at nested.pl0:11
11	    total := total + square;
#0  inner () at nested.pl0:11
#1  outer () at nested.pl0:17
#2  program () at nested.pl0:24
$1 = 1
$2 = 1
$3 = 0
$4 = 3
)");
}

// A body long enough to be cut into parts, each a function of its own.
std::string LongBody() {
  std::string source = "var total;\nprocedure long;\n  var a;\nbegin\n  a := 0;\n";
  for (int i = 0; i < 400; ++i) source += "  a := a + 1;\n";
  return source + "  total := a\nend;\nbegin\n  call long;\n  ! total\nend.\n";
}

// A part is a frame named after its procedure, which sees the procedure's
// variables.
TEST(GdbSession, ShowsTheFramesOfALongBodysParts) {
  if (Installed("gdb").empty()) GTEST_SKIP() << "gdb is not installed";
  for (const char* level : {"-O0", "-O2"}) {
    testing_support::TempDir dir;
    ASSERT_EQ(BuildWithDebugInfo(dir, level, "long", LongBody()), 0);
    std::string session = Gdb(dir, "break long.pl0:300\nrun\nbt\nprint a\nprint total\nup\nprint a\nfinish\n", "./long");
    const std::string frames = R"(Breakpoint 1: file long.pl0, line 300.

Thread 2 "long" hit Breakpoint 1, long.part () at long.pl0:300
300	  a := a + 1;
#0  long.part () at long.pl0:300
#1  long () at long.pl0:256
#2  program () at long.pl0:409
$1 = 294
$2 = 0
#1  long () at long.pl0:256
256	  a := a + 1;
$3 = 294
)";
    // `finish` stops after the call: still on its line while the code after
    // the call (the chain of calls kept for run-time errors) belongs to it.
    EXPECT_TRUE(session == frames + "program () at long.pl0:409\n409\t  call long;\n" ||
                session == frames + "program () at long.pl0:410\n410\t  ! total\n")
        << level << "\n" << session;
  }
}

// next over the program's last statement, a write that optimised code could
// jump to in place of a call, stops at the program's end, not in the runtime.
TEST(GdbSession, NextOverACallInTheLastPlaceStaysInTheProgram) {
  if (Installed("gdb").empty()) GTEST_SKIP() << "gdb is not installed";
  for (const char* level : {"-O0", "-O2"}) {
    testing_support::TempDir dir;
    ASSERT_EQ(BuildWithDebugInfo(dir, level), 0);
    dir.Write("input", "4\n");
    EXPECT_EQ(Gdb(dir, "break sum.pl0:27\nrun < input > output\nnext\nbt\n", "./sum"),
              R"(Breakpoint 1: file sum.pl0, line 27.

Thread 2 "sum" hit Breakpoint 1, program () at sum.pl0:27
27	  ! total
28	end.
#0  program () at sum.pl0:28
)") << level;
  }
}

// run --native -g: korvel hands the program to korvel-native, whose JIT
// announces the code to gdb as it is made.
TEST(GdbSession, FindsTheCodeOfRunNative) {
  if (Installed("gdb").empty()) GTEST_SKIP() << "gdb is not installed";
  testing_support::TempDir dir;
  dir.Write("sum.pl0", program);
  dir.Write("input", "4\n");
  std::string text =
      Gdb(dir,
          "set breakpoint pending on\nbreak sum.pl0:14\nrun run --native -g -O0 sum.pl0 < input > output\n"
          "bt\nprint here\nprint k\nprint total\n",
          testing_support::ProgramPath("korvel"));
  EXPECT_NE(text.find(R"(Thread 2 "korvel-native" hit Breakpoint 1, countdown () at sum.pl0:14
14	      total := total + here
#0  countdown () at sum.pl0:14
#1  countdown () at sum.pl0:13
#2  countdown () at sum.pl0:13
#3  countdown () at sum.pl0:13
#4  sum () at sum.pl0:20
#5  program () at sum.pl0:26
$1 = 1
$2 = 0
$3 = 0
)"),
            std::string::npos)
      << text;
}

// lldb's adapter of the Debug Adapter Protocol, as an editor drives it: a
// breakpoint by the source's full path, the frames, the scopes' variables
// and an expression.
class Adapter {
public:
  Adapter(const std::string& program, const std::filesystem::path& dir)
      : process_(program, {.input = "", .dir = dir, .timeoutSeconds = 30}) {}
  ~Adapter() {
    Request("disconnect", R"({"terminateDebuggee":true})");
    process_.CloseInput();
    process_.Finish();
  }

  // The adapter's messages from the request to its response.
  std::string Request(const std::string& command, const std::string& arguments = "{}") {
    int seq = ++seq_;
    std::string body = R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":")" + command +
                       R"(","arguments":)" + arguments + "}";
    process_.Type("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return Since(process_.ReadUntil(R"("request_seq":)" + std::to_string(seq) + ","));
  }
  std::string Await(const std::string& text) { return Since(process_.ReadUntil(text)); }

private:
  std::string Since(const std::string& all) {
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }
  testing_support::Process process_;
  int seq_ = 0;
  std::size_t seen_ = 0;
};

// The value of `key`, a number or a string's text, in the JSON object of
// the adapter's `text` where `within` stands (before `key`, in an object
// that holds none before it).
std::string Field(const std::string& text, const std::string& within, const std::string& key) {
  std::size_t at = text.find(within);
  if (at == std::string::npos) return "";
  std::string quoted = "\"" + key + "\":";
  std::size_t value = text.find(quoted, at);
  if (value == std::string::npos || value > text.find('}', at)) return "";
  value += quoted.size();
  if (text.compare(value, 1, "\"") == 0) return text.substr(value + 1, text.find('"', value + 1) - value - 1);
  return text.substr(value, text.find_first_of(",}", value) - value);
}

TEST(DebugAdapter, DebugsABuiltProgramAsAnEditorDoes) {
  std::string adapter = Installed("lldb-vscode-14");
  if (adapter.empty()) adapter = Installed("lldb-vscode");
  if (adapter.empty()) GTEST_SKIP() << "lldb-vscode is not installed";
  testing_support::TempDir dir;
  // Without input to read: the adapter gives the program none.
  std::string fixed = program;
  ASSERT_EQ(BuildWithDebugInfo(dir, "-O0", "sum", fixed.replace(fixed.find("? n;"), 4, "n := 4;")), 0);
  std::string source = (dir.path() / "sum.pl0").string(), executable = (dir.path() / "sum").string();
  Adapter lldb(adapter, dir.path());
  lldb.Request("initialize", R"({"adapterID":"lldb-vscode","linesStartAt1":true,"columnsStartAt1":true})");
  lldb.Request("launch", R"({"program":")" + executable + R"(","cwd":")" + dir.path().string() + R"("})");
  std::string set =
      lldb.Request("setBreakpoints", R"({"source":{"path":")" + source + R"("},"breakpoints":[{"line":11}]})");
  EXPECT_NE(set.find(R"("line":11,"source":{"name":"sum.pl0","path":")" + source + R"("},"verified":true)"),
            std::string::npos)
      << set;
  lldb.Request("configurationDone");
  std::string stopped = lldb.Await(R"("event":"stopped")");
  EXPECT_NE(stopped.find(R"("reason":"breakpoint")"), std::string::npos) << stopped;
  std::string thread = Field(stopped, R"("reason":"breakpoint")", "threadId");
  ASSERT_FALSE(thread.empty()) << stopped;

  std::string trace = lldb.Request("stackTrace", R"({"threadId":)" + thread + "}");
  std::string frames;
  for (std::size_t at = trace.find(R"("line":)"); at != std::string::npos; at = trace.find(R"("line":)", at + 1))
    frames += Field(trace.substr(at), R"("line":)", "name") + ":" + Field(trace.substr(at), R"("line":)", "line") + " ";
  EXPECT_EQ(frames.substr(0, frames.find("(")), "countdown:11 sum:20 program:26 ") << trace;

  std::string frame = Field(trace, R"("stackFrames":[)", "id");
  std::string scopes = lldb.Request("scopes", R"({"frameId":)" + frame + "}");
  std::string locals = Field(scopes, R"("name":"Locals")", "variablesReference");
  std::string globals = Field(scopes, R"("name":"Globals")", "variablesReference");
  ASSERT_FALSE(locals.empty() || globals.empty()) << scopes;
  std::string own = lldb.Request("variables", R"({"variablesReference":)" + locals + "}");
  EXPECT_NE(own.find(R"("name":"here")"), std::string::npos) << own;
  EXPECT_EQ(Field(own, R"("name":"k")", "value"), "4") << own;
  std::string global = lldb.Request("variables", R"({"variablesReference":)" + globals + "}");
  EXPECT_EQ(Field(global, R"("name":"total")", "value"), "0") << global;
  std::string value =
      lldb.Request("evaluate", R"({"expression":"k * 10","frameId":)" + frame + R"(,"context":"watch"})");
  EXPECT_EQ(Field(value, R"("result")", "result"), "40") << value;
}

TEST(DebugInfo, PassesTheVerifierAtEachLevel) {
  std::string dwarfdump = Installed("llvm-dwarfdump-14");
  if (dwarfdump.empty()) dwarfdump = Installed("llvm-dwarfdump");
  if (dwarfdump.empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  for (const char* level : {"-O0", "-O1", "-O2"}) {
    testing_support::TempDir dir;
    ASSERT_EQ(BuildWithDebugInfo(dir, level), 0);
    ASSERT_EQ(BuildWithDebugInfo(dir, level, "long", LongBody()), 0);
    for (const char* executable : {"sum", "long"}) {
      testing_support::Outcome o = RunProgram(dwarfdump, {.args = {"--verify", executable}, .dir = dir.path()});
      EXPECT_EQ(o.status, 0) << executable << " " << level << "\n" << o.out << o.err;
      EXPECT_NE(o.out.find("No errors."), std::string::npos) << executable << " " << level << "\n" << o.out;
    }
  }
}

// The unit is the source as the user named it, from where the debugger
// runs; the runtime brings no debug information and no path of its own.
TEST(DebugInfo, NamesNoPathOfTheMachineThatBuiltKorvel) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' checks name their sources in full";
#endif
  testing_support::TempDir dir;
  ASSERT_EQ(BuildWithDebugInfo(dir, "-O2"), 0);
  std::string executable = testing_support::ReadFile(dir.path() / "sum");
  std::filesystem::path sources = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::filesystem::path build =
      std::filesystem::path(testing_support::ProgramPath("korvel")).parent_path().parent_path();
  for (const std::filesystem::path& tree : {sources, build})
    EXPECT_EQ(executable.find(tree.string() + "/"), std::string::npos) << tree;
  EXPECT_NE(executable.find("sum.pl0"), std::string::npos);
  std::string dwarfdump = Installed("llvm-dwarfdump-14");
  if (dwarfdump.empty()) return;
  testing_support::Outcome units = RunProgram(dwarfdump, {.args = {"--debug-info", "sum"}, .dir = dir.path()});
  std::size_t producers = 0, ours = 0;
  for (std::size_t at = units.out.find("DW_AT_producer"); at != std::string::npos;
       at = units.out.find("DW_AT_producer", at + 1), ++producers)
    if (units.out.compare(at, 25, "DW_AT_producer\t(\"korvel\")") == 0) ++ours;
  EXPECT_EQ(producers, 1u) << units.out.substr(0, 2000);
  EXPECT_EQ(ours, 1u);
}

}  // namespace
