// The threaded machine's superinstructions against its plain forms and against
// the tracing machine: the same output, the same error at the same place and
// the same status, on statements shaped to make each superinstruction in each
// mode of its operands (a local, a global, a constant), with values at the
// limits of 64 bits. The programs are compiled from PL/0 by the front end, so
// the test is the program of the runtime frame.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestsAsProgram.h"
#include "backend/CheckedArithmetic.h"
#include "backend/CodeGen.h"
#include "backend/Machine.h"
#include "backend/RunErrors.h"
#include "backend/Stack.h"
#include "backend/Threaded.h"
#include "frontend/Compiler.h"
#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/Runtime.h"

namespace {

constexpr std::int64_t min = INT64_MIN, max = INT64_MAX;
const char* const sourceName = "prog.pl0";

enum class Way { fused, plain, traced };
constexpr Way ways[] = {Way::fused, Way::plain, Way::traced};

struct Outcome {
  std::string out;
  std::string error;  // the last line of standard error: the traced machine writes its trace before it
  int status = -1;
};

std::string Contents(int fd) {
  std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  if (pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) text = "(unreadable)";
  return text;
}

// The line of a run-time error's report that names it, without its line
// end; "" when there is none.
std::string ErrorLine(int fd) {
  std::string all = Contents(fd);
  std::size_t at = all.rfind(": run-time error: ");
  if (at == std::string::npos) return "";
  std::size_t start = all.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return all.substr(start, all.find('\n', at) - start);
}

// A run-time error ends the process, so each run has one of its own.
Outcome Run(const PCode::Code& code, Way way, const std::string& input = "") {
  int in = memfd_create("in", 0), out = memfd_create("out", 0), err = memfd_create("err", 0);
  if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  lseek(in, 0, SEEK_SET);
  pid_t child = fork();
  if (child == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    Channel& console = Channels::console;
    console.cur = console.mark = console.end = console.buffer;
    try {
      if (way == Way::traced)
        Machine::RunTraced(code);
      else
        Machine::RunThreaded(code, way == Way::fused);
      _exit(ConsoleOutput::TryFlush() ? 0 : 100);
    } catch (...) {
      _exit(101);
    }
  }
  Outcome o;
  int status = 0;
  waitpid(child, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = Contents(out);
  o.error = ErrorLine(err);
  close(in);
  close(out);
  close(err);
  return o;
}

// The tree's names point into the source, which must outlive every test.
std::deque<std::string> sources;

PCode::Code Generate(const std::string& text) {
  sources.push_back(text);
  const Syntax::ProcedureNode* program = Frontend::Compile({sourceName, sources.back().c_str(), text.size()});
  if (!program) ADD_FAILURE() << "does not compile:\n" << text;
  return program ? CodeGen::Generate(program) : PCode::Code{};
}

// The forms that the translation of `code` uses.
std::set<Threaded::Form> FormsOf(const PCode::Code& code) {
  std::vector<const void*> numbers;
  for (std::size_t i = 0; i < static_cast<std::size_t>(Threaded::Form::count); ++i)
    numbers.push_back(reinterpret_cast<const void*>(i + 1));
  Stack stack(code);
  Threaded::Program p = Threaded::Translate(code, stack, stack.Words() + 1, numbers.data(), true);
  std::set<Threaded::Form> forms;
  for (std::size_t i = 0; i < p.words.size();) {
    auto form = static_cast<Threaded::Form>(reinterpret_cast<std::uintptr_t>(p.words[i].handler) - 1);
    forms.insert(form);
    i += Threaded::Length(form);
  }
  return forms;
}

// Runs the code in every way: the same outcome in all, which is returned.
Outcome RunEveryWay(const PCode::Code& code, const std::string& input = "") {
  Outcome fused = Run(code, Way::fused, input);
  for (Way way : {Way::plain, Way::traced}) {
    Outcome o = Run(code, way, input);
    const char* name = way == Way::plain ? "plain" : "traced";
    EXPECT_EQ(o.out, fused.out) << name;
    EXPECT_EQ(o.error, fused.error) << name;
    EXPECT_EQ(o.status, fused.status) << name;
  }
  return fused;
}

// A PL/0 expression of the value; a number when it is not negative.
std::string Value(std::int64_t v) {
  if (v >= 0) return std::to_string(v);
  if (v == min) return "(0 - 9223372036854775807 - 1)";
  return "(0 - " + std::to_string(-v) + ")";
}

// An operand in a mode: the procedure's own variable, the program's, or a
// constant (none for a negative value, which a number cannot be).
enum Mode { local, global, constant };
constexpr Mode modes[] = {local, global, constant};
std::string Operand(Mode mode, const char* name, std::int64_t v) {
  if (mode == local) return name;
  if (mode == global) return std::string("g") + name;
  return v >= 0 ? std::to_string(v) : "";
}

// Fills in $x, $y, $d and $op; `column` gets the column of $op.
std::string Fill(std::string text, const std::string& x, const std::string& y, const std::string& d,
                 const std::string& op, std::size_t* column = nullptr) {
  auto put = [&](const std::string& hole, const std::string& with) {
    for (std::size_t at; (at = text.find(hole)) != std::string::npos;) {
      if (hole == "$op" && column) *column = at + 1;
      text.replace(at, hole.size(), with);
    }
  };
  put("$x", x);
  put("$y", y);
  put("$d", d);
  put("$op", op);
  return text;
}

// A program whose procedure c<i> runs statements[i] with x = gx = xs[i] and
// y = gy = ys[i], each statement on a line of its own from line 3 on.
std::string Program(const std::vector<std::string>& statements, const std::vector<std::int64_t>& xs,
                    const std::vector<std::int64_t>& ys) {
  std::string text = "var gx, gy, gd;\n";
  std::string main = "begin\n";
  for (std::size_t i = 0; i < statements.size(); ++i) {
    text += "procedure c" + std::to_string(i) + "; var x, y, d; begin x := gx; y := gy;\n" + statements[i] +
            "\nend;\n";
    main += "  gx := " + Value(xs[i]) + "; gy := " + Value(ys[i]) + "; call c" + std::to_string(i) + ";\n";
  }
  return text + main + "end.\n";
}

// Arithmetic, each operation in each family: on the stack, with an operand,
// pushed from two operands, assigned from two, stored from the top and one.
struct ArithCase {
  const char* op;
  std::int64_t x, y;
  const char* expected;  // the output line, or the error's message
};
const char* const overflow = "integer overflow";
const char* const byZero = "division by zero";
const ArithCase arithCases[] = {
    {"+", max, 1, overflow},          {"+", min, -1, overflow},       {"+", max - 1, 1, "9223372036854775807"},
    {"+", min, max, "-1"},            {"-", min, 1, overflow},        {"-", 0, min, overflow},
    {"-", -1, min, "9223372036854775807"}, {"-", min + 1, 1, "-9223372036854775808"},
    {"*", 3037000500, 3037000500, overflow}, {"*", min, -1, overflow}, {"*", 2, 4611686018427387904, overflow},
    {"*", 3037000499, -3037000499, "-9223372030926249001"}, {"*", min, 1, "-9223372036854775808"},
    {"/", 7, 0, byZero},              {"/", min, -1, overflow},       {"/", min, 1, "-9223372036854775808"},
    {"/", -7, 2, "-3"},               {"/", 7, -2, "-3"},             {"/", max, -1, "-9223372036854775807"},
    {"/", min, 2, "-4611686018427387904"},
};
struct Shape {
  const char* text;
  bool hasD, hasX;
};
const Shape arithShapes[] = {
    {"$d := $x $op $y; ! $d", true, true},      // Set
    {"! $x $op $y", false, true},               // Push
    {"! $x * 1 $op $y", false, true},           // with an operand
    {"$d := $x * 1 $op $y; ! $d", true, true},  // Sto
    {"! $x * 1 $op ($y * 1)", false, false},    // on the stack
};

bool IsError(const char* expected) { return expected == overflow || expected == byZero; }

struct Case {
  std::string source;
  std::string expected;  // the output, or the error line
  std::string input = "";
};

// Every mode of every operand for the cases that succeed: one program.
Case ArithmeticInEveryMode() {
  std::vector<std::string> statements;
  std::vector<std::int64_t> xs, ys;
  std::string expected;
  for (const ArithCase& c : arithCases) {
    if (IsError(c.expected)) continue;
    std::string lines;
    for (const Shape& s : arithShapes)
      for (Mode dm : {local, global})
        for (Mode xm : modes)
          for (Mode ym : modes) {
            std::string x = Operand(xm, "x", c.x), y = Operand(ym, "y", c.y);
            if ((!s.hasD && dm != local) || (!s.hasX && xm != local) || x.empty() || y.empty()) continue;
            lines += "  " + Fill(s.text, x, y, dm == local ? "d" : "gd", c.op) + ";\n";
            expected += std::string(c.expected) + "\n";
          }
    statements.push_back(lines + "  x := x");
    xs.push_back(c.x);
    ys.push_back(c.y);
  }
  return {Program(statements, xs, ys), expected};
}

// Each failing case in each family, the operands' modes turning over from
// case to case: the error names the operator.
std::vector<Case> ArithmeticFailures() {
  std::vector<Case> cases;
  int turn = 0;
  for (const ArithCase& c : arithCases) {
    if (!IsError(c.expected)) continue;
    for (const Shape& s : arithShapes) {
      ++turn;
      std::string x = Operand(modes[turn % 3], "x", c.x), y = Operand(modes[turn / 3 % 3], "y", c.y);
      if (x.empty()) x = "x";
      if (y.empty()) y = "gy";
      std::size_t column = 0;
      std::string statement = Fill(s.text, x, y, turn % 2 ? "d" : "gd", c.op, &column);
      cases.push_back({Program({statement}, {c.x}, {c.y}),
                       std::string(sourceName) + ":3:" + std::to_string(column) + ": run-time error: " + c.expected});
    }
  }
  return cases;
}

// Conditions: a comparison with its jump, from two operands, from the top
// and one, and on the stack; odd with its jump, from an operand and on the stack.
Case ConditionsInEveryMode() {
  struct Pair {
    std::int64_t x, y;
  };
  const Pair pairs[] = {{min, max}, {max, min}, {7, 7}, {-1, 0}, {0, -1}, {max, max - 1}, {min, min}};
  const char* const comparisons[] = {"=", "#", "<>", "<", "<=", ">", ">="};
  const char* const shapes[] = {"if $x $op $y then ! 1 else ! 0", "if $x * 1 $op $y then ! 1 else ! 0",
                                "if $x * 1 $op ($y * 1) then ! 1 else ! 0"};
  std::vector<std::string> statements;
  std::vector<std::int64_t> xs, ys;
  std::string expected;
  for (const Pair& p : pairs) {
    std::string lines;
    for (const char* op : comparisons) {
      std::string cmp = op;
      bool holds = cmp == "=" ? p.x == p.y : cmp == "#" || cmp == "<>" ? p.x != p.y : cmp == "<" ? p.x < p.y
                   : cmp == "<=" ? p.x <= p.y : cmp == ">" ? p.x > p.y : p.x >= p.y;
      for (std::size_t s = 0; s < std::size(shapes); ++s)
        for (Mode xm : modes)
          for (Mode ym : modes) {
            std::string x = Operand(xm, "x", p.x), y = Operand(ym, "y", p.y);
            if (x.empty() || y.empty() || (s == 2 && (xm != local || ym != local))) continue;
            lines += "  " + Fill(shapes[s], x, y, "d", op) + ";\n";
            expected += holds ? "1\n" : "0\n";
          }
    }
    for (std::int64_t v : {p.x, p.y}) {
      for (Mode m : modes) {
        std::string x = Operand(m, "x", v);
        if (x.empty()) continue;
        lines += "  x := " + Value(v) + "; gx := x; if odd " + x + " then ! 1 else ! 0; if odd (" + x +
                 " * 1) then ! 1 else ! 0;\n";
        expected += v % 2 ? "1\n1\n" : "0\n0\n";
      }
    }
    statements.push_back(lines + "  x := x");
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  return {Program(statements, xs, ys), expected};
}

// While loops: the jump that closes one is a copy of its condition turned
// round; each comparison, in each shape, counts the turns.
Case Loops() {
  struct Loop {
    const char* start;
    const char* condition;  // of $d and $y (y = 3)
    const char* step;
    int turns;
  };
  const Loop loops[] = {{"0", "$d < $y", "+", 3},  {"0", "$d <= $y", "+", 4}, {"6", "$d > $y", "-", 3},
                        {"6", "$d >= $y", "-", 4}, {"0", "$d # $y", "+", 3},  {"3", "$d = $y", "+", 1},
                        {"1", "odd $d", "+", 1}};
  std::string lines, expected;
  for (const Loop& l : loops)
    for (const char* shape : {"$d $op $y", "$d * 1 $op $y", "$d * 1 $op ($y * 1)"})
      for (const char* d : {"d", "gd"})
        for (const char* y : {"y", "gy", "3"}) {
          std::string condition = l.condition;
          if (condition.starts_with("odd") && std::string(shape) != "$d $op $y") continue;
          std::string op = condition.substr(3, condition.find(" $y") - 3);
          if (!condition.starts_with("odd")) {  // the shape with its $op, keeping $d and $y for the line
            condition = shape;
            condition.replace(condition.find("$op"), 3, op);
          }
          lines += Fill("  $d := " + std::string(l.start) + "; x := 0; while " + condition + " do begin $d := $d " +
                            l.step + " 1; x := x + 1 end; ! x;\n",
                        "", y, d, "");
          expected += std::to_string(l.turns) + "\n";
        }
  return {Program({lines + "  x := x"}, {0}, {3}), expected};
}

const Case negationAndMoves = {
    Program({"  ! -x; ! -gx; gd := x; ! gd; d := gx; ! d; gd := gx; ! gd; d := x; ! d; d := 5; ! d;\n"
             "  d := -x; ! d; gd := -d; ! gd"},
            {max}, {0}),
    "-9223372036854775807\n-9223372036854775807\n9223372036854775807\n9223372036854775807\n"
    "9223372036854775807\n9223372036854775807\n5\n-9223372036854775807\n9223372036854775807\n"};
const Case negationFails = {Program({"  ! -gx"}, {min}, {0}),
                            std::string(sourceName) + ":3:5: run-time error: integer overflow"};

// Variables of the blocks between a procedure and the program's, calls that
// follow several static links, recursion.
const Case outerFrames = {R"(var a;
procedure p1;
  var b;
  procedure p2;
    var c;
    procedure p3;
    begin
      a := a + 1; b := b + a; c := c + b; ! c;
      if a < 3 then call p1
    end;
  begin c := 10 * a; call p3; ! c end;
begin b := 100 * a; call p2; ! b end;
begin a := 1; call p1; ! a end.
)",
                          "112\n223\n223\n203\n112\n102\n3\n"};

const std::string reads = "var x;\nbegin\n  ? x; ! x; read(x); ! x * 2\nend.\n";

// Many loops whose conditions hold constants: each copy of a condition that
// closes a loop takes cells of its own beside the original's, so the cells
// must not move while the copies are made.
Case ManyConstantLoops() {
  std::string lines, expected;
  for (int i = 0; i < 2000; ++i) {
    lines += "  x := 0; while x < " + std::to_string(i % 7 + 1) + " do x := x + 1; ! x;\n";
    expected += std::to_string(i % 7 + 1) + "\n";
  }
  return {Program({lines + "  x := x"}, {0}, {0}), expected};
}

// The largest frame of the program, nesting its calls until the stack ends.
std::string DeepCalls() {
  std::string variables = "v0";
  for (int i = 1; i < 200; ++i) variables += ", v" + std::to_string(i);
  return "var depth;\nprocedure p;\n  var " + variables +
         ";\nbegin\n  depth := depth + 1; if depth >= 100000 then ! depth;\n  call p\nend;\nbegin call p end.\n";
}

// The case runs to its end every way, writing what it expects.
void ExpectOutput(const Case& c) {
  Outcome o = RunEveryWay(Generate(c.source));
  EXPECT_EQ(o.out, c.expected);
  EXPECT_EQ(o.status, 0) << o.error;
}

// What the checked step `run` must give for the exact result `exact` (none:
// a division by zero), worked out in 128 bits where nothing overflows.
template <class Step>
void ExpectStep(const std::string& name, Step run, std::optional<__int128> exact) {
  using Checked::Outcome;
  std::int64_t r = 0;
  Outcome outcome = run(r);
  if (!exact) {
    EXPECT_TRUE(outcome == Outcome::divisionByZero) << name;
    return;
  }
  bool fits = *exact >= min && *exact <= max;
  EXPECT_TRUE(outcome == (fits ? Outcome::ok : Outcome::overflow)) << name;
  if (fits && outcome == Outcome::ok) {
    EXPECT_EQ(r, static_cast<std::int64_t>(*exact)) << name;
  }
}

// The one definition that the machines and the native back end's folding of
// constants share, on every pair of the 64-bit limits, -1, 0 and 1.
TEST(CheckedArithmetic, EveryPairOfLimits) {
  const std::int64_t limits[] = {min, max, -1, 0, 1};
  for (std::int64_t a : limits) {
    ExpectStep("-" + std::to_string(a), [&](std::int64_t& r) { return Checked::Negate(a, r); }, -__int128{a});
    for (std::int64_t b : limits) {
      std::string pair = std::to_string(a) + " " + std::to_string(b);
      ExpectStep("+ " + pair, [&](std::int64_t& r) { return Checked::Add(a, b, r); }, __int128{a} + b);
      ExpectStep("- " + pair, [&](std::int64_t& r) { return Checked::Subtract(a, b, r); }, __int128{a} - b);
      ExpectStep("* " + pair, [&](std::int64_t& r) { return Checked::Multiply(a, b, r); }, __int128{a} * b);
      ExpectStep("/ " + pair, [&](std::int64_t& r) { return Checked::Divide(a, b, r); },
                 b == 0 ? std::nullopt : std::optional<__int128>(__int128{a} / b));
    }
  }
  EXPECT_TRUE(Checked::ErrorOf(Checked::Outcome::overflow) == RunErrors::Error::overflow);
  EXPECT_TRUE(Checked::ErrorOf(Checked::Outcome::divisionByZero) == RunErrors::Error::divisionByZero);
}

TEST(Superinstructions, ArithmeticAgreesInEveryMode) { ExpectOutput(ArithmeticInEveryMode()); }

TEST(Superinstructions, ArithmeticFailsAtItsOperator) {
  for (const Case& c : ArithmeticFailures()) {
    SCOPED_TRACE(c.source);
    Outcome o = RunEveryWay(Generate(c.source));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.error, c.expected);
    EXPECT_EQ(o.status, RunErrors::status);
  }
}

TEST(Superinstructions, NegationAndMoves) {
  EXPECT_EQ(RunEveryWay(Generate(negationAndMoves.source)).out, negationAndMoves.expected);
  Outcome o = RunEveryWay(Generate(negationFails.source));
  EXPECT_EQ(o.error, negationFails.expected);
  EXPECT_EQ(o.status, RunErrors::status);
}

TEST(Superinstructions, ConditionsAgreeInEveryMode) { ExpectOutput(ConditionsInEveryMode()); }

TEST(Superinstructions, LoopsAgreeInEveryShape) { ExpectOutput(Loops()); }

TEST(Superinstructions, ConstantsOfCopiedConditionsStay) { ExpectOutput(ManyConstantLoops()); }

TEST(Superinstructions, OuterFramesAndCalls) { ExpectOutput(outerFrames); }

TEST(Machines, ReadsAndItsErrors) {
  PCode::Code code = Generate(reads);
  EXPECT_EQ(RunEveryWay(code, " -9223372036854775808\n\t+12 ").out, "-9223372036854775808\n24\n");
  struct Bad {
    const char* input;
    const char* error;
  };
  const Bad bad[] = {
      {"5 x", ":3:13: run-time error: bad input: expected a whole number"},
      {"5", ":3:13: run-time error: bad input: the input ended before a whole number"},
      {"9223372036854775808", ":3:3: run-time error: bad input: the number is outside the 64-bit range"},
  };
  for (const Bad& b : bad) {
    Outcome o = RunEveryWay(code, b.input);
    EXPECT_EQ(o.error, sourceName + std::string(b.error)) << b.input;
    EXPECT_EQ(o.status, RunErrors::status);
  }
}

// At least 100,000 nested calls work in the largest frame of the program;
// past the stack's end, every machine stops at the same call.
TEST(Machines, StackEndsAtTheSameCall) {
  Outcome o = RunEveryWay(Generate(DeepCalls()));
  EXPECT_TRUE(o.out.starts_with("100000\n100001\n")) << o.out.substr(0, 40);
  EXPECT_EQ(o.error, std::string(sourceName) + ":6:3: run-time error: stack overflow: calls nested too deeply");
  EXPECT_EQ(o.status, RunErrors::status);
}

// The programs above make every form but those that the superinstructions
// take over whole: a comparison or odd before its JPC, and the JPC.
TEST(Superinstructions, EveryFormIsTested) {
  using Threaded::Form;
  std::vector<std::string> all = {ArithmeticInEveryMode().source, ConditionsInEveryMode().source, Loops().source,
                                  negationAndMoves.source,        negationFails.source,
                                  outerFrames.source,             reads,
                                  DeepCalls()};
  for (const Case& c : ArithmeticFailures()) all.push_back(c.source);
  std::set<Form> seen;
  for (const std::string& source : all) {
    std::set<Form> forms = FormsOf(Generate(source));
    seen.insert(forms.begin(), forms.end());
  }
  const std::set<Form> takenOver = {Form::Eq, Form::Ne, Form::Lt, Form::Ge, Form::Gt, Form::Le, Form::Odd, Form::Jpc};
  for (std::size_t i = 0; i < static_cast<std::size_t>(Form::count); ++i) {
    auto form = static_cast<Form>(i);
    if (!takenOver.contains(form)) {
      EXPECT_TRUE(seen.contains(form)) << "form " << i << " is not tested";
    }
  }
}

void RunTests() {
  RunErrors::SetSourceName(sourceName);
  testing_support::RunAllTests();
}
const Runtime::Program program{"backend_machine_test", RunTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
