// Native code against the machine: korvel build, korvel run --native and
// korvel run give the same bytes and the same status on the compiler's
// tables, on random programs, at the stack's end, and on a program large
// enough that build compiles it in parts.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ProgramTable.h"
#include "RandomProgram.h"
#include "ThreeWays.h"

using namespace native_tests;

namespace {

testing_support::Outcome Expected(const std::string& out, const std::string& err, int status) {
  testing_support::Outcome o;
  o.out = out;
  o.err = err;
  o.status = status;
  return o;
}

// A run-time error's report is `expected`'s error line, then the source line
// and the chain of calls, which the three ways give byte for byte alike.
void ExpectAll(const testing_support::Outcome& expected, const ThreeWays& o) {
  testing_support::Outcome machine = o.machine;
  machine.err = testing_support::FirstLine(machine.err);
  EXPECT_TRUE(Same(expected, machine)) << "korvel run";
  EXPECT_TRUE(Same(o.machine, o.jit)) << "korvel run --native";
  EXPECT_TRUE(Same(o.machine, o.built)) << "the built executable";
}

class Programs : public ::testing::TestWithParam<programs::ProgramCase> {};

TEST_P(Programs, SameOutput) {
  const programs::ProgramCase& c = GetParam();
  ExpectAll(Expected(c.expectedOut, "", 0), RunThreeWays(c.source, c.input));
}

INSTANTIATE_TEST_SUITE_P(ProgramTable, Programs, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class RunErrors : public ::testing::TestWithParam<programs::RunErrorCase> {};

TEST_P(RunErrors, SameOutputThenError) {
  const programs::RunErrorCase& c = GetParam();
  ExpectAll(Expected(c.expectedOut, programs::RunErrorLine(sourceFile, c), programs::runErrorStatus),
            RunThreeWays(c.source, c.input));
}

INSTANTIATE_TEST_SUITE_P(RunErrorTable, RunErrors, ::testing::ValuesIn(programs::RunErrorCases()),
                         [](const auto& info) { return info.param.name; });

// Native code works out operations on constants as it translates them: a
// constant that overflows or divides by zero still fails where the program
// reaches it, and only there.
struct ConstantCase {
  const char* name;
  const char* source;
  const char* out;
  const char* error;  // the run-time error's place and message, or "" for none
};
const ConstantCase constantCases[] = {
    {"divisionOverflow", "begin\n  ! 7 / (0 - 2);\n  ! (0 - 9223372036854775807 - 1) / (0 - 1)\nend.\n", "-3\n",
     "3:35: run-time error: integer overflow"},
    {"divisionByZero", "const zero = 0;\nbegin\n  ! -7 / 2;\n  ! 1 + 2 / zero\nend.\n", "-3\n",
     "4:11: run-time error: division by zero"},
    {"negation", "begin\n  ! -(0 - 9223372036854775807);\n  ! -(0 - 9223372036854775807 - 1)\nend.\n",
     "9223372036854775807\n", "3:5: run-time error: integer overflow"},
    {"notReached", "begin\n  if 0 = 1 then ! 9223372036854775807 + 1 else ! 2 * 3;\n  while 0 # 0 do ! 1 / 0;\n  ! 4\nend.\n",
     "6\n4\n", ""},
};

class ConstantOperands : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantOperands, FailWhereReached) {
  const ConstantCase& c = GetParam();
  bool fails = *c.error != '\0';
  ExpectAll(Expected(c.out, fails ? std::string(sourceFile) + ":" + c.error + "\n" : "", fails ? programs::runErrorStatus : 0),
            RunThreeWays(c.source, ""));
}

INSTANTIATE_TEST_SUITE_P(Constants, ConstantOperands, ::testing::ValuesIn(constantCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each operator on every pair of the 64-bit limits, -1, 0 and 1: worked out
// by native code on constants and on variables, and by the machine. What
// overflows or divides by zero fails at the operator, one program a pair.
std::string Limit(std::int64_t v) {
  if (v == INT64_MIN) return "(0 - 9223372036854775807 - 1)";
  return v < 0 ? "(0 - " + std::to_string(-v) + ")" : std::to_string(v);
}

class Limits : public ::testing::TestWithParam<char> {};

TEST_P(Limits, EveryPairAgrees) {
  const char op = GetParam();
  const std::int64_t limits[] = {INT64_MIN, INT64_MAX, -1, 0, 1};
  std::string body, out;
  for (std::int64_t a : limits)
    for (std::int64_t b : limits) {
      __int128 exact = op == '+' ? __int128{a} + b : op == '-' ? __int128{a} - b : op == '*' ? __int128{a} * b : 0;
      if (op == '/' && b != 0) exact = __int128{a} / b;
      std::string expression = Limit(a) + " " + op + " " + Limit(b);
      if ((op == '/' && b == 0) || exact < INT64_MIN || exact > INT64_MAX) {
        SCOPED_TRACE(expression);
        const char* message = op == '/' && b == 0 ? "division by zero" : "integer overflow";
        std::string error = sourceFile + ":2:" + std::to_string(6 + Limit(a).size()) + ": run-time error: " + message;
        ExpectAll(Expected("", error + "\n", programs::runErrorStatus),
                  RunThreeWays("begin\n  ! " + expression + "\nend.\n", ""));
        continue;
      }
      body += "  ! " + expression + "; x := " + Limit(a) + "; y := " + Limit(b) + "; ! x " + op + " y;\n";
      out += std::to_string(static_cast<std::int64_t>(exact)) + "\n" + std::to_string(static_cast<std::int64_t>(exact)) + "\n";
    }
  ExpectAll(Expected(out, "", 0), RunThreeWays("var x, y;\nbegin\n" + body + "  x := 0\nend.\n", ""));
}

INSTANTIATE_TEST_SUITE_P(Operators, Limits, ::testing::Values('+', '-', '*', '/'), [](const auto& info) {
  return std::string(info.param == '+' ? "add" : info.param == '-' ? "subtract" : info.param == '*' ? "multiply" : "divide");
});

class RandomPrograms : public ::testing::TestWithParam<int> {};

TEST_P(RandomPrograms, SameOutcome) {
  random_program::Program p = random_program::Generate(static_cast<std::uint64_t>(GetParam()));
  SCOPED_TRACE("program:\n" + p.source + "\ninput: \"" + p.input + "\"");
  ThreeWays o = RunThreeWays(p.source, p.input);
  EXPECT_TRUE(Same(o.machine, o.jit)) << "korvel run against korvel run --native";
  EXPECT_TRUE(Same(o.machine, o.built)) << "korvel run against the built executable";
}

// KORVEL_RANDOM_PROGRAMS=N runs N programs instead of the fixed set.
int RandomProgramCount() {
  const char* count = std::getenv("KORVEL_RANDOM_PROGRAMS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : 300;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPrograms, ::testing::Range(1, 1 + RandomProgramCount()),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

// The stack's end, where the machine's bound and native frames could part:
// each program counts its depth and writes it only near the end, so that
// the last line shows the depth at which the call failed.
struct DeepCase {
  std::string name;
  std::string source;
};

std::string ManyVariables(int count) {
  std::string text = "v0";
  for (int i = 1; i < count; ++i) text += ", v" + std::to_string(i);
  return text;
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const DeepCase deepCases[] = {
    // Frames of three words: the bound is the least stack, 2^24 words.
    {"smallFrames", "var n;\nprocedure p;\nbegin n := n + 1; if n > 5592300 then ! n; call p end;\nbegin call p end.\n"},
    // Frames of 203 words and more: the bound is 100,000 of the largest.
    {"largeFrames", "var n;\nprocedure p;\n  var " + ManyVariables(200) +
                        ";\nbegin n := n + 1; if n > 99990 then ! n; call p end;\nbegin call p end.\n"},
    // The deepest expression counts in a frame, and a frame starts where
    // its caller's ends, at every level of nesting.
    {"nestedAndDeepExpressions",
     "var n;\nprocedure p;\n  var a;\n  procedure q;\n    var b, c;\n    begin n := n + 1; b := 1 + (2 + (3 + (4 + a)));\n"
     "      if n > 1864000 then ! n; a := 0; call p end;\n  call q;\nbegin call p end.\n"},
    // Only calls into a recursive procedure check the native stack: at the
    // end of the stack, every level also calls procedures that are not
    // recursive, with large frames, a chain of them deep.
    {"unrecursiveCallsAtTheEnd",
     "var n;\nprocedure p;\n  var a;\n  procedure r;\n    var " + ManyVariables(100) +
         ";\n    procedure s;\n      var " + ManyVariables(100) +
         ";\n    begin v0 := n; v99 := v0 + a; a := v99 - v0 end;\n  begin v0 := a; call s; v99 := v0 end;\n"
         "begin n := n + 1; a := n; call r; if n > 99990 then ! n; call p end;\nbegin call p end.\n"},
    // A recursive procedure whose long body is cut into parts: its variables
    // and the addresses it is handed live in arrays, and the recursion runs
    // through a part.
    {"recursionThroughParts", "var n;\nprocedure p;\n  var " + ManyVariables(200) + ";\nbegin n := n + 1; v0 := n;" +
                                  Repeated(" v1 := v1 + v0;", 1100) + " if n > 99990 then ! n; call p end;\nbegin call p end.\n"},
    // 100,000 nested calls end normally.
    {"hundredThousandDeep",
     "var n;\nprocedure p;\nbegin if n < 100000 then begin n := n + 1; call p end end;\nbegin call p; ! n end.\n"},
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const ConstantCase& c, std::ostream* out) { *out << c.name; }

class StackEnd : public ::testing::TestWithParam<DeepCase> {};

TEST_P(StackEnd, SameDepth) {
  ThreeWays o = RunThreeWays(GetParam().source, "");
  EXPECT_FALSE(o.machine.out.empty());
  EXPECT_TRUE(Same(o.machine, o.jit)) << "korvel run against korvel run --native";
  EXPECT_TRUE(Same(o.machine, o.built)) << "korvel run against the built executable";
}

INSTANTIATE_TEST_SUITE_P(Depths, StackEnd, ::testing::ValuesIn(deepCases), [](const auto& info) { return info.param.name; });

// A program large enough that build compiles it in parts, in threads: a
// chain of procedures that each call the one before, share the program's
// variables (named as the C library's functions are) and hand their own to
// a nested helper; one of them fails when `exit` names it. The program's
// own part comes after them.
std::string LargeProgram(const std::string& procedures, const std::string& body) {
  constexpr int chain = 60;
  std::string text = "var main, exit, malloc, depth;\n";
  for (int k = 1; k <= chain; ++k) {
    std::string n = std::to_string(k);
    text += "procedure fill" + n + ";\n  var i, s;\n  procedure add" + n + ";\n" +
            "  begin s := s + i * " + n + " - i / 2; if odd s then s := s - 1 end;\nbegin\n" +
            (k > 1 ? "  call fill" + std::to_string(k - 1) + ";\n" : "") +
            "  i := 0; s := 0;\n  while i < 7 do begin call add" + n + "; i := i + 1 end;\n" +
            "  main := main + 1; malloc := malloc + s;\n  if exit = " + n + " then ! 1 / (main - " + n + ")\nend;\n";
  }
  return text + procedures + "begin\n" + body + "end.\n";
}

struct LargeCase {
  const char* name;
  std::string source;
  const char* out;
  const char* error;  // the run-time error's message, or "" for none
};

const std::string recursion = "procedure down;\nbegin if depth > 0 then begin depth := depth - 1; call down end end;\n";
const LargeCase largeCases[] = {
    {"sharedVariables", LargeProgram("", "  call fill60; ! main; ! malloc\n"), "60\n", ""},
    {"errorInAnEarlyProcedure", LargeProgram("", "  exit := 7; ! 5; call fill60; ! main\n"), "5\n", "division by zero"},
    {"hundredThousandDeep", LargeProgram(recursion, "  depth := 100000; call down; call fill60; ! depth\n"), "0\n", ""},
    {"tooDeep", LargeProgram(recursion, "  call fill60; depth := 100000000; call down; ! depth\n"), "",
     "stack overflow"},
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargePrograms : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargePrograms, SameOutcome) {
  const LargeCase& c = GetParam();
  ThreeWays o = RunThreeWays(c.source, "");
  EXPECT_TRUE(o.machine.out.starts_with(c.out)) << o.machine.out;
  if (*c.error) {
    EXPECT_EQ(o.machine.status, programs::runErrorStatus);
    EXPECT_NE(o.machine.err.find(c.error), std::string::npos) << o.machine.err;
  } else {
    EXPECT_EQ(o.machine.status, 0) << o.machine.err;
  }
  EXPECT_TRUE(Same(o.machine, o.jit)) << "korvel run against korvel run --native";
  EXPECT_TRUE(Same(o.machine, o.built)) << "korvel run against the built executable";
}

// The cases above test what they mean to only while such a program is
// compiled in parts: then the variables that the parts share are named in
// the executable's symbols under the parts' prefix.
TEST(LargePrograms, AreBuiltInParts) {
  cpu_set_t processors;
  if (::sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2)
    GTEST_SKIP() << "one processor: built whole";
  testing_support::TempDir dir;
  ASSERT_EQ(Build(dir, largeCases[0].source).status, 0);
  std::ifstream file(dir.path() / "prog", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find(std::string("korvel.local.main") + '\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(InParts, LargePrograms, ::testing::ValuesIn(largeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bodies long enough that native code cuts them into parts: each part is
// a function with a single error report, which must still name the first
// check that fails; a procedure's variables and those it reaches must stay
// shared across its parts, its nested procedures and its recursion.
struct LongBodyCase {
  const char* name;
  std::string source;
};

std::string DeepIfs(int depth, const std::string& inner) {
  std::string text;
  for (int k = 0; k < depth; ++k) text += "if x > " + std::to_string(k % 7 - 3) + " then ";
  return text + inner;
}

const LongBodyCase longBodyCases[] = {
    {"sums", "var x;\nbegin\n" + Repeated("  x := x + 1;\n", 3000) + "  ! x\nend.\n"},
    {"overflowInALatePart", "var x;\nbegin\n  x := 9223372036854775807 - 2500;\n" +
                                Repeated(Repeated("  x := x + 1;\n", 499) + "  ! x;\n", 8) + "  ! 0\nend.\n"},
    {"divisionByZeroInAPart", "var x, y;\nbegin\n  x := 1;\n" + Repeated("  x := x * 3 / 2; y := y + x;\n", 900) +
                                  "  ! y;\n  y := y / (x - 1);\n" + Repeated("  ! x;\n", 300) + "end.\n"},
    {"procedureWithNestedHelper",
     "var total;\nprocedure outer;\n  var a, b, depth;\n  procedure helper;\n  begin a := a + b; b := b + 1 end;\n"
     "begin\n  depth := total;\n" +
         Repeated("  call helper; a := a - depth;\n", 800) +
         "  total := total + 1;\n  if total < 4 then call outer;\n  ! a; ! b\nend;\nbegin call outer; ! total end.\n"},
    {"capturesAcrossParts", "var r;\nprocedure p;\n  var a, b;\n  procedure q;\n    var c;\n  begin\n" +
                                Repeated("    c := c + a; b := b - c; a := a + 1;\n", 500) +
                                "    r := c + b\n  end;\nbegin a := 3; call q; ! a; ! b end;\n"
                                "begin call p; ! r end.\n"},
    {"deepIfs", "var x;\nbegin\n  x := 2;\n" + Repeated("  " + DeepIfs(900, "begin ! x; x := x + 1 end") + ";\n", 6) +
                    "  " + DeepIfs(500, "x := x * (0 - 3)") + ";\n  ! x; x := x / (x - x)\nend.\n"},
    {"programVariablesFromPartsOfBoth", "var t, u;\nprocedure p;\n  var a;\nbegin\n" +
                                            Repeated("  a := a + 1; t := t + a; u := u - 1;\n", 500) + "end;\nbegin\n" +
                                            Repeated("  call p; u := u + t / 3;\n", 700) + "  ! t; ! u\nend.\n"},
    {"loopsInParts", "var i, s;\nbegin\n" +
                         Repeated("  i := 0; while i < 10 do begin s := s + i; i := i + 1 end;\n", 400) +
                         "  ! s\nend.\n"},
};

void PrintTo(const LongBodyCase& c, std::ostream* out) { *out << c.name; }

class LongBodies : public ::testing::TestWithParam<LongBodyCase> {};

TEST_P(LongBodies, SameOutcome) {
  ThreeWays o = RunThreeWays(GetParam().source, "");
  EXPECT_FALSE(o.machine.out.empty());
  EXPECT_TRUE(Same(o.machine, o.jit)) << "korvel run against korvel run --native";
  EXPECT_TRUE(Same(o.machine, o.built)) << "korvel run against the built executable";
}

INSTANTIATE_TEST_SUITE_P(InParts, LongBodies, ::testing::ValuesIn(longBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
