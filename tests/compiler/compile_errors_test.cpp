// Wrong programs: each mistake at its place, once, as
//   FILE:LINE:COL: error: MESSAGE
// then the source line and a caret under the column; nothing runs, status 1.
// A note after its error, and a warning before a later mistake, the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "KorvelRun.h"

using namespace compiler_tests;

namespace {

// Line and column count from 1, and the column counts bytes, a tab being one. The severity comes
// last with a default, so an entry spells it out just for a note or a warning.
struct Mistake {
  std::uint32_t line;
  std::uint32_t column;
  std::string message;
  std::string severity = "error";
};

// One source with the messages expected for it, in the order they are printed. The name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
struct WrongProgram {
  std::string name;
  std::string source;
  std::vector<Mistake> mistakes;
  bool stopped = false;  // the compile gave up after the limit of errors
};

// The line as a message shows it: without its line end, a byte that is
// neither printable nor a tab as '?'; the caret line keeps the tabs before
// the column, so the caret stands under it.
std::string Shown(const std::string& source, const Mistake& m) {
  std::size_t start = 0;
  for (std::uint32_t n = 1; n < m.line; ++n) start = source.find('\n', start) + 1;
  std::size_t end = source.find('\n', start);
  std::string line = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string shown, caret;
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    // Each byte gives exactly one shown character, so the columns stay true where a byte is
    // replaced.
    shown += c == '\t' || (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    // Byte i stands in column i + 1, so just the bytes before the mistake add to the caret line.
    // For caretAfterATab, with column 3, the tab is copied, the '!' becomes a space and the caret
    // follows. The loop below pads for a column beyond the line.
    if (i + 1 < m.column) caret += c == '\t' ? '\t' : ' ';
  }
  while (caret.size() + 1 < m.column) caret += ' ';
  return shown + "\n" + caret + "^\n";
}

// The result is compared with the whole error output, so a missing, extra or reordered message
// fails the test.
std::string Expected(const WrongProgram& p) {
  std::string text;
  for (const Mistake& m : p.mistakes)
    text += sourceFile + ":" + std::to_string(m.line) + ":" + std::to_string(m.column) + ": " + m.severity + ": " +
            m.message + "\n" + Shown(p.source, m);
  // This line follows the last message and has no position. Its 20 must agree with the 20 in
  // TwentyFiveUndeclaredNames.
  if (p.stopped) text += sourceFile + ": too many errors, stopped after 20\n";
  return text;
}

// Builds a source with more mistakes than are reported: the first 20 assignments get an expected
// message, the last five none, because the compile has stopped by then.
WrongProgram TwentyFiveUndeclaredNames() {
  WrongProgram p{"stopsAfterTwentyErrors", "begin\n", {}, true};
  for (std::uint32_t i = 1; i <= 25; ++i) {
    p.source += "  a" + std::to_string(i) + " := 1;\n";
    if (i <= 20) p.mistakes.push_back({i + 1, 3, "'a" + std::to_string(i) + "' is not declared"});
  }
  p.source += "end.\n";
  return p;
}

// These texts must stay above the table: objects at namespace scope in one source file are
// initialised in the order of their definitions, and the table copies the strings while it is
// built.
const std::string expectedComparison =
    "expected a comparison ('=', '#', '<>', '<', '<=', '>' or '>=') after the expression";
const std::string emptyProgram = "the program is empty: expected a block and a final '.'";
const std::string tooLarge = "number too large (the largest is 9223372036854775807)";

const std::vector<WrongProgram> wrongPrograms = {
    // A missing symbol is reported just after the token before it, where it belongs.
    {"missingSemicolon", "var x;\nbegin\n  x := 1\n  x := 2\nend.\n", {{3, 9, "expected ';' after the statement"}}},
    {"twoMissingSemicolons", "var x;\nbegin\n  x := 1\n  x := 2\n  x := 3\nend.\n",
     {{3, 9, "expected ';' after the statement"}, {4, 9, "expected ';' after the statement"}}},
    {"missingSemicolonAfterDeclarations", "var x\nbegin x := 1 end.\n",
     {{1, 6, "expected ',' or ';' after the variable declarations"}}},
    {"missingSemicolonAfterConstants", "const c = 1\nbegin ! c end.\n",
     {{1, 12, "expected ',' or ';' after the constant declarations"}}},
    {"missingSemicolonAfterAProcedure", "procedure p; begin end\nbegin call p end.\n",
     {{1, 23, "expected ';' after the procedure's block"}}},
    {"missingSemicolonBeforeAComment", "(* two\nlines *) var x; begin x := 1 { c } x := 2 end.\n",
     {{2, 29, "expected ';' after the statement"}}},
    {"independentMistakes", "var x;\nbegin\n  x := (1 + 2;\n  ! x;\n  y := 3;\n  x := 2\n  ! x\nend.\n",
     {{3, 14, "expected ')' to close the '(' at 3:8"},
      {5, 3, "'y' is not declared"},
      {6, 9, "expected ';' after the statement"}}},
    {"missingParenthesis", "begin ! (1 + 2 end.", {{1, 15, "expected ')' to close the '(' at 1:9"}}},
    {"missingThen", "var x; begin if x = 1 ! x end.", {{1, 22, "expected 'then' after the condition"}}},
    {"missingDo", "var x; begin while x < 1 x := 1 end.", {{1, 25, "expected 'do' after the condition"}}},
    {"missingEnd", "begin ! 1 .", {{1, 10, "expected 'end' to close the 'begin' at 1:1"}}},
    {"missingComparison", "var x; begin if x then ! 1 end.", {{1, 18, expectedComparison}}},
    {"missingOperand", "var x; begin x := 1 + end.", {{1, 22, "expected an expression"}}},
    {"missingNameAfterCall", "var x; begin call end.", {{1, 18, "expected a procedure's name after 'call'"}}},
    {"missingNumber", "const c = ; .", {{1, 10, "expected a number after '='"}}},
    {"noFinalPeriod", "var x;\nbegin\n  x := 1\nend\n", {{4, 4, "expected '.' at the end of the program"}}},
    {"emptyFile", "", {{1, 1, emptyProgram}}},
    {"onlyComments", "(* only comments *) { and more }\n", {{2, 1, emptyProgram}}},

    // A wrong symbol is reported at its own place.
    {"habitEqualsForAssignment", "var x; begin x = 1 end.", {{1, 16, "unexpected '=' in an assignment: use ':='"}}},
    {"habitDoubleEqualsForAssignment", "var x; begin x == 1; ! x end.",
     {{1, 16, "unexpected '==' in an assignment: use ':='"}}},
    {"habitDoubleEqualsInACondition", "var x; begin ? x; if x == 1 then ! x end.",
     {{1, 24, "unexpected '==': use '='"}}},
    {"habitNotEqualAsInC", "var x; begin ? x; if x != 1 then ! x end.",
     {{1, 24, "unexpected '!=': use '#' or '<>' for 'not equal'"}}},
    {"habitAssignmentInAConstant", "const c := 1; begin ! c end.",
     {{1, 9, "unexpected ':=' after the constant's name: use '='"}}},
    {"habitColonInAConstant", "const c : 1; begin ! c end.", {{1, 9, "unexpected ':' after the constant's name: use '='"}}},
    {"habitSemicolonAfterTheFinalEnd", "var x;\nbegin\n  x := 1;\n  ! x\nend;\n",
     {{5, 4, "expected '.' at the end of the program, found ';'"}}},
    {"habitSemicolonAfterTheOnlyStatement", "! 1; (* the end *)\n",
     {{1, 4, "expected '.' at the end of the program, found ';'"}}},
    {"semicolonBetweenTheProgramsStatements", "begin ! 1 end; ! 2.", {{1, 14, "unexpected ';' after the statement"}}},
    {"habitNameStartingWithADigit", "var 1x, y; begin y := 1; ! y end.",
     {{1, 5, "'1x' is not a name: a name begins with a letter"}}},
    {"habitNameStartingWithADigitInAUse", "var x; begin x := 2x; ! x end.",
     {{1, 19, "'2x' is not a name: a name begins with a letter"}}},
    {"keywordAsAName", "var begin; .", {{1, 5, "expected a variable's name, found 'begin'"}}},
    {"unexpectedAfterAStatement", "begin ! 1 ) end.", {{1, 11, "unexpected ')' after the statement"}}},
    {"textAfterTheFinalPeriod", "begin end. x", {{1, 12, "unexpected 'x' after the program's final '.'"}}},

    {"commaMissingBetweenVariables", "var x y; begin x := 1; y := x end.", {{1, 6, "expected ',' or ';' after 'x'"}}},
    {"commaMissingBetweenConstants", "const a = 1 b = 2; begin ! a + b end.", {{1, 12, "expected ',' or ';' after 'a'"}}},

    // Habits of other languages: one message each, and what follows is read as written.
    {"strayColonInADeclaration", "var x:, y;\nprocedure p;\nbegin y := 1 end;\nbegin call p end.\n",
     {{1, 6, "unexpected ':' after 'x'"}}},
    {"typeInADeclaration", "var x: integer, y;\nbegin x := 1; y := x end.\n",
     {{1, 6, "unexpected ': integer' after 'x': PL/0 declares no types"}}},
    {"loneColonInAnAssignment", "var x; begin x : 1; ! x end.", {{1, 16, "expected ':=' (a ':' alone means nothing)"}}},
    {"signAfterAnOperator", "var x; begin x := 3 * -2; ! x end.",
     {{1, 23, "a sign may only begin an expression: write (-2)"}}},
    {"signBeforeAParenthesis", "begin ! 3 * -(2 + 1) end.",
     {{1, 13, "a sign may only begin an expression: put it in parentheses"}}},
    {"procedureWithoutCall", "var x; procedure p; x := 1; begin p; ! x end.",
     {{1, 35, "use 'call p' to call a procedure"}}},
    {"semicolonBeforeElse", "var x; begin if x = 0 then ! 1; else ! 2 end.",
     {{1, 33, "unexpected 'else': the ';' before it ends the 'if'"}}},

    // Names.
    {"undeclaredName", "begin x := 1 end.", {{1, 7, "'x' is not declared"}}},
    {"declaredTwice", "var x, x; begin end.",
     {{1, 8, "'x' is already declared in this block"}, {1, 5, "'x' was declared here", "note"}}},
    {"constantAndVariableOfOneName", "const a = 1;\nvar a; begin end.",
     {{2, 5, "'a' is already declared in this block"}, {1, 7, "'a' was declared here", "note"}}},
    {"procedureDeclaredTwice", "procedure p; ; procedure p; ; .",
     {{1, 26, "'p' is already declared in this block"}, {1, 11, "'p' was declared here", "note"}}},
    {"declaredTwiceInAProcedure", "var x; procedure p; var y, x, y; ; begin call p; x := 1; ! x end.",
     {{1, 31, "'y' is already declared in this block"}, {1, 25, "'y' was declared here", "note"}}},
    {"assignToAConstant", "const c = 1; begin c := 2 end.", {{1, 20, "cannot assign to constant 'c'"}}},
    {"assignToAProcedure", "procedure p; ; begin p := 2 end.", {{1, 22, "cannot assign to procedure 'p'"}}},
    {"readIntoAConstant", "const c = 1; begin ? c end.", {{1, 22, "cannot read into constant 'c'"}}},
    {"callAVariable", "var v; begin call v end.", {{1, 19, "cannot call variable 'v'"}}},
    {"callAConstant", "const c = 1; begin call c end.", {{1, 25, "cannot call constant 'c'"}}},
    {"procedureAsAValue", "var x; procedure p; ; begin x := p end.", {{1, 34, "procedure 'p' has no value"}}},
    {"siblingDeclaredLater", "procedure a; call b; procedure b; ; begin call a end.", {{1, 19, "'b' is not declared"}}},
    // A warning of a block that closed before the mistake was made stands.
    {"localOfAnotherProcedure", "procedure p; var x; ; procedure q; x := 1; .",
     {{1, 18, "variable 'x' is never used", "warning"}, {1, 36, "'x' is not declared"}}},

    // What the scanner meets.
    {"numberTooLarge", "begin ! 9223372036854775808 end.", {{1, 9, tooLarge}}},
    {"constantTooLarge", "const big = 99999999999999999999; .", {{1, 13, tooLarge}}},
    {"strayCharacter", "begin ! 1 @ 2 end.", {{1, 11, "unexpected character '@'"}, {1, 13, "unexpected '2' after the statement"}}},
    {"strayCharacterThenAWrongSymbol", "begin ! 1 @ ) end.",
     {{1, 11, "unexpected character '@'"}, {1, 13, "unexpected ')' after the statement"}}},
    {"strayCharacterThenAnOpenComment", "@ {", {{1, 1, "unexpected character '@'"}, {1, 3, "comment not closed (it opens here with '{')"}}},
    {"strayControlCharacter", "begin ! 1 \x01 end.", {{1, 11, "unexpected character '\\x01'"}}},
    {"strayByteAbove127", "begin ! 1 \xff end.", {{1, 11, "unexpected character '\\xFF'"}}},
    {"commentNotClosed", "begin (* never closed\nend.\n", {{1, 7, "comment not closed (it opens here with '(*')"}}},
    {"braceCommentNotClosed", "begin { open\nend.", {{1, 7, "comment not closed (it opens here with '{')"}}},

    // How the line and the caret are shown.
    {"caretAfterATab", "begin\n\t! ;\nend.", {{2, 3, "expected an expression"}}},
    {"lineWithoutItsCarriageReturn", "var x;\r\nbegin\r\n  x := 1\r\n  ! x\r\nend.\r\n",
     {{3, 9, "expected ';' after the statement"}}},
    TwentyFiveUndeclaredNames(),
};

// GoogleTest finds this function through the type of its argument, so it has to stay in that
// type's namespace. Without it a failure would show the raw bytes of the struct instead of the
// name.
void PrintTo(const WrongProgram& c, std::ostream* os) { *os << c.name; }

class CompileErrors : public ::testing::TestWithParam<WrongProgram> {};

TEST_P(CompileErrors, EachAtItsPlace) {
  const WrongProgram& p = GetParam();
  // Both commands must refuse a wrong program with the same messages. For run, the empty standard
  // output shows that nothing was executed, since many of the sources would write a number.
  for (const char* command : {"check", "run"}) {
    testing_support::Outcome o = RunKorvel({command}, p.source);
    EXPECT_EQ(o.err, Expected(p)) << command;
    EXPECT_EQ(o.out, "") << command;
    EXPECT_EQ(o.status, 1) << command;
  }
}

// Naming a test by its entry instead of its index lets one program be picked with a filter, and a
// new entry does not rename the others.
INSTANTIATE_TEST_SUITE_P(WrongPrograms, CompileErrors, ::testing::ValuesIn(wrongPrograms),
                         [](const auto& info) { return info.param.name; });

// Bytes of every value, an executable's start: reported, never run, never a crash.
TEST(CompileErrorsOf, ABinaryFile) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the E of
  // "ELF" is one. None of these seven bytes is zero, so the string receives them all.
  std::string bytes = "\x7f" "ELF\x02\x01\x01";
  // As 37 is odd, i * 37 modulo 256 takes each value from 0 to 255 once in every 256 steps. Adding
  // i / 256 shifts the pattern by one in each next block, so the 16 blocks differ.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37 + i / 256) % 256);
  testing_support::Outcome o = RunKorvel({"run"}, bytes);
  // Just the first message line is compared, with its line end. With no line end at all, npos + 1
  // would wrap to 0, and the empty string would fail the comparison.
  EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), sourceFile + ":1:1: error: unexpected character '\\x7F'\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 1);
}

// Nesting 10,000 deep: the right result or one clear error, never a crash.
struct DeepCase {
  std::string name;
  std::string source;
  std::string output;
};

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const DeepCase deepCases[] = {
    {"begin", "var x; begin " + Repeat("begin ", 10000) + "x := 1" + Repeat(" end", 10000) + "; ! x end.", "1\n"},
    {"parentheses", "begin ! " + Repeat("(", 10000) + "7" + Repeat(")", 10000) + " end.", "7\n"},
    {"ifThen", "var x; begin " + Repeat("if x = 0 then ", 10000) + "! 5 end.", "5\n"},
};

// A flat chain of operators is no nesting: its walkers loop down its left
// side, so it runs whatever its length; parentheses are still bounded.
TEST(FlatChains, RunWhateverTheirLength) {
  struct Chain {
    std::string source;
    std::string output;
  };
  // The results follow from the counts: 0 plus 100,000 ones; 1 multiplied by ones stays 1, and
  // 1,000 subtractions take it to -999; 1 plus 100,000 ones makes the condition true. A lost or
  // doubled '+ 1' or '- 1' would change the output.
  const Chain chains[] = {
      {"begin ! 0" + Repeat(" + 1", 100000) + " end.", "100000\n"},
      {"var x; begin x := 1; x := x" + Repeat(" * 1", 100000) + Repeat(" - 1", 1000) + "; ! x end.", "-999\n"},
      {"begin if 1" + Repeat(" + 1", 100000) + " = 100001 then ! 1 end.", "1\n"},
  };
  for (const Chain& c : chains) {
    testing_support::Outcome o = RunKorvel({"run"}, c.source);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, c.output);
    // Unlike in DeepNesting, a clear error is not accepted here: each chain has to run.
    EXPECT_EQ(o.status, 0);
  }
}

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepNesting : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepNesting, GivesTheResultOrOneClearError) {
  const DeepCase& c = GetParam();
  testing_support::Outcome o = RunKorvel({"run"}, c.source);
  // Either outcome passes, so the depth the compiler accepts is left open, but each is checked in
  // full: a success prints the exact result and no message, a refusal prints no result.
  if (o.status == 0) {
    EXPECT_EQ(o.out, c.output);
    EXPECT_EQ(o.err, "");
    return;
  }
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind(sourceFile + ":1:", 0), 0u) << o.err;
  // One message, its line and its caret.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 3) << o.err;
}

// The array's length is deduced, so a new entry in deepCases becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(TenThousandDeep, DeepNesting, ::testing::ValuesIn(deepCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
