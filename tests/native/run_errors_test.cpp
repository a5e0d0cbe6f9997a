// A run-time error's whole report, the same in the three ways to run: its
// line, the source line with a caret under the operator or statement, and
// the chain of calls that led there; and the limits of --max-steps and
// --max-output, given to run, run --native and build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ThreeWays.h"

using namespace native_tests;

namespace {

// The defaults describe a run that fails without output, so a case names only what differs; one
// that succeeds must set status to 0. The designated initializers in the table have to follow the
// order of these fields.
struct ReportCase {
  const char* name;
  std::string source;
  std::string input = "";
  std::vector<std::string> options = {};
  std::string out = "";
  std::string err = "";
  int status = 3;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// x is never assigned before the division, so the case also relies on variables starting at 0.
// Four calls lie between the program's block and the error, and nested sits inside outer, so the
// chain must follow the calls made and not the nesting of the declarations.
const std::string nested =
    "var x;\n"
    "procedure inner;\n"
    "begin x := 10 / x end;\n"
    "procedure middle;\n"
    "begin call inner end;\n"
    "procedure outer;\n"
    "  procedure nested;\n"
    "  begin call middle end;\n"
    "begin call nested end;\n"
    "begin\n"
    "  ! 1;\n"
    "  call outer\n"
    "end.\n";

// A full run takes 7 steps, 4 tests of the condition and 3 calls, and writes 6 bytes, three lines
// of 2. The limits in the table sit around these numbers: 7 steps and 6 bytes are enough. With 2
// steps the second test is the third step and fails after one line; with 5 bytes the third line
// would reach 6, so none of it is written.
const std::string counting =
    "var i;\n"
    "procedure step;\n"
    "begin i := i + 1; ! i end;\n"
    "begin\n"
    "  while i < 3 do call step\n"
    "end.\n";

// Builds the long reports. In the deep recursion, 2^24 words in frames of 3 hold 5592405 calls: 8
// shown, 5592389 left out, then 7 and the first call from the block.
std::string Repeated(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += line;
  return all;
}

// The sources and Repeated stand above because these entries are built at start-up, in order of
// definition. In the UTF-8 case the operator is at byte 32, but the characters before it take 7
// bytes more than places, so the caret has 24 spaces before it. The byte order mark is a literal
// of its own, since the b and e of begin would otherwise be read as more hex digits. With 4 steps,
// the second call of outer is the fourth and the call of inner inside it fails.
const ReportCase reportCases[] = {
    {.name = "chainOfCallsInnermostFirst",
     .source = nested,
     .out = "1\n",
     .err = "prog.pl0:3:15: run-time error: division by zero\n"
            "begin x := 10 / x end;\n"
            "              ^\n"
            "  in procedure inner, called at prog.pl0:5:7\n"
            "  in procedure middle, called at prog.pl0:8:9\n"
            "  in procedure nested, called at prog.pl0:9:7\n"
            "  in procedure outer, called at prog.pl0:12:3\n"
            "  in the program's block\n"},
    {.name = "inTheProgramsBlock",
     .source = "var x;\nbegin\n  x := 9223372036854775807;\n  ! x;\n  x := x + 1\nend.\n",
     .out = "9223372036854775807\n",
     .err = "prog.pl0:5:10: run-time error: integer overflow\n"
            "  x := x + 1\n"
            "         ^\n"
            "  in the program's block\n"},
    {.name = "badInputInAProcedure",
     .source = "var x;\nprocedure get;\n  ? x;\nbegin call get; call get end.\n",
     .input = "5 five",
     .err = "prog.pl0:3:3: run-time error: bad input: expected a whole number\n"
            "  ? x;\n"
            "  ^\n"
            "  in procedure get, called at prog.pl0:4:17\n"
            "  in the program's block\n"},
    // 2^24 words of stack, in frames of 3: the calls that fit, and the one
    // that fails at the call, in the same place in all three.
    {.name = "deepRecursionShowsItsEnds",
     .source = "procedure r;\n  call r;\ncall r.\n",
     .err = "prog.pl0:2:3: run-time error: stack overflow: calls nested too deeply\n"
            "  call r;\n"
            "  ^\n" +
            Repeated("  in procedure r, called at prog.pl0:2:3\n", 8) + "  ... 5592389 calls left out ...\n" +
            Repeated("  in procedure r, called at prog.pl0:2:3\n", 7) +
            "  in procedure r, called at prog.pl0:3:1\n"
            "  in the program's block\n"},
    // The column counts bytes; the caret counts a character as one place.
    {.name = "textInUtf8ShownAsItIs",
     .source = "begin { caf\xC3\xA9 \xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC } ! 1 / 0 end.\n",
     .err = "prog.pl0:1:32: run-time error: division by zero\n"
            "begin { caf\xC3\xA9 \xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC } ! 1 / 0 end.\n"
            "                        ^\n"
            "  in the program's block\n"},
    {.name = "byteOrderMarkLeftOut",
     .source = "\xEF\xBB\xBF" "begin ! 1 / 0 end.\n",
     .err = "prog.pl0:1:11: run-time error: division by zero\n"
            "begin ! 1 / 0 end.\n"
            "          ^\n"
            "  in the program's block\n"},
    {.name = "controlBytesShownAsQuestionMarks",
     .source = "begin\n\t{ \x01\x7F\xFF } ! 1 / 0\nend.\n",
     .err = "prog.pl0:2:14: run-time error: division by zero\n"
            "\t{ ??? } ! 1 / 0\n"
            "\t            ^\n"
            "  in the program's block\n"},
    // A step is a call or a test of a while's condition.
    {.name = "stepLimitAtACall",
     .source = "procedure inner;\n  ! 1;\nprocedure outer;\nbegin call inner; call inner end;\n"
               "begin call outer; call outer end.\n",
     .options = {"--max-steps=4"},
     .out = "1\n1\n",
     .err = "prog.pl0:4:7: run-time error: step limit reached\n"
            "begin call inner; call inner end;\n"
            "      ^\n"
            "  in procedure outer, called at prog.pl0:5:19\n"
            "  in the program's block\n"},
    {.name = "stepLimitAtALoopsTest",
     .source = counting,
     .options = {"--max-steps=2"},
     .out = "1\n",
     .err = "prog.pl0:5:3: run-time error: step limit reached\n"
            "  while i < 3 do call step\n"
            "  ^\n"
            "  in the program's block\n"},
    {.name = "stepsEnough", .source = counting, .options = {"--max-steps=7"}, .out = "1\n2\n3\n", .status = 0},
    {.name = "outputLimitAtTheWriteThatPassesIt",
     .source = counting,
     .options = {"--max-output=5"},
     .out = "1\n2\n",
     .err = "prog.pl0:3:19: run-time error: output limit reached\n"
            "begin i := i + 1; ! i end;\n"
            "                  ^\n"
            "  in procedure step, called at prog.pl0:5:18\n"
            "  in the program's block\n"},
    {.name = "outputEnough", .source = counting, .options = {"--max-output=6"}, .out = "1\n2\n3\n", .status = 0},
    {.name = "bothLimits",
     .source = "begin while 0 = 0 do ! 7 end.\n",
     .options = {"--max-output=1000", "--max-steps=100"},
     .out = Repeated("7\n", 100),
     .err = "prog.pl0:1:7: run-time error: step limit reached\n"
            "begin while 0 = 0 do ! 7 end.\n"
            "      ^\n"
            "  in the program's block\n"},
};

class Reports : public ::testing::TestWithParam<ReportCase> {};

// Each way is held to the written report and not to the other two, so a mistake common to all
// three still fails. The checks are EXPECT, so one run names every way that differs.
TEST_P(Reports, SameInTheThreeWays) {
  const ReportCase& c = GetParam();
  testing_support::Outcome expected;
  expected.out = c.out;
  expected.err = c.err;
  expected.status = c.status;
  ThreeWays o = RunThreeWays(c.source, c.input, c.options);
  EXPECT_TRUE(Same(expected, o.machine)) << "korvel run";
  EXPECT_TRUE(Same(expected, o.jit)) << "korvel run --native";
  EXPECT_TRUE(Same(expected, o.built)) << "the built executable";
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RunErrors, Reports, ::testing::ValuesIn(reportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
