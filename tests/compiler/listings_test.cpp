// What korvel shows its users, byte for byte: the tokens, the tree, the
// p-code and the trace of a run, each on a few programs that together use
// every kind of token, node and instruction, in the formats the README gives:
//   tokens   LINE:COL KIND TEXT
//   tree     two spaces a level, KIND LINE:COL, then the name or value
//   code     printf("%5u %-3s %3u %6lld\n", index, mnemonic, level, address)
//   code --source  each source line as "%5u | TEXT", then the lines of the
//            instructions it produced, each followed by what it names, and
//            the labels of jumps' targets on lines of their own
//   tree --dot, tree --json, tokens --json  (their form, on small programs;
//            listing_forms_test.cpp holds them to the text on every program)
//   trace    the code's line of each instruction run, then "  top=VALUE",
//            the registers "  p=P b=B t=T" and "  LINE:COL", on standard error
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "KorvelRun.h"

using namespace compiler_tests;

namespace {

// One row of the tables below: a command line, what it is fed, and all that it must give back. The
// rows are written with designated initializers, which C++ accepts only in the order the members
// are declared, so moving a member here breaks rows such as the one that sets .out, .err and
// .status in turn. The members with defaults may be left out of a row, and then the default is
// itself what the test expects.
struct Listing {
  // Becomes the last part of the test's name through NameOf, so it must be non-empty, made of
  // letters, digits or underscores, and not repeated within its table.
  std::string name;
  // The subcommand comes first and its switches after it, each a string of its own: {"code",
  // "--source"}, not "code --source".
  std::vector<std::string> command;  // before the source file
  // Positions in the expected text count from this string, so an added blank or line shifts every
  // LINE:COL after it. Most rows write one literal a source line, each with its own \n, to keep
  // the lines easy to count.
  std::string source;
  // Standard input of the run. Just the trace rows set it, because they execute their program: the
  // `? x` in the sources listed by `code` is compiled but reads nothing.
  std::string input = "";
  // The whole of standard output, not an extract. For a listing command that is the listing; for
  // `run --trace` it is just what the program itself writes, such as "0\n", since the trace goes
  // to the other stream.
  std::string out = "";
  // Left empty, this still checks something: the command must write no warning. That is why the
  // rows whose variable is read but never assigned pass -w; without it the warning would land here
  // and fail them.
  std::string err = "";
  // The exit status. The rows expect 0 for success, 1 when the source has a mistake (the '$' in "x
  // $") and 3 when the program stops at a run-time error (the division by zero).
  int status = 0;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Listing. Without it a test's parameter would be shown as a dump of the
// struct's bytes instead of the row's name.
void PrintTo(const Listing& c, std::ostream* os) { *os << c.name; }

// Carries no state or set-up of its own: it exists to tie the one test below to the type of its
// parameter. Each INSTANTIATE_TEST_SUITE_P in this file adds another table to this same suite, so
// a new kind of listing needs a new table and a new instantiation, not a new test.
class Listings : public ::testing::TestWithParam<Listing> {};

// Runs once for each row of each table. Its three checks are EXPECT and not ASSERT, so that one
// failing run reports the output, the errors and the status together; when a listing is cut short,
// the message on standard error is often what explains it.
TEST_P(Listings, AreExactlyAsTheFormatSays) {
  const Listing& c = GetParam();
  // The two streams come back apart, so a row can say what is on each but not how they were
  // interleaved. The order of a trace and the program's own output, for one, is not checked here.
  testing_support::Outcome o = RunKorvel(c.command, c.source, c.input);
  // The expected text goes first and the actual second, here and in the next line; swapping them
  // in one place would make a failure's report misleading.
  EXPECT_TRUE(SameText(c.out, o.out));
  EXPECT_TRUE(SameText(c.err, o.err));
  EXPECT_EQ(o.status, c.status);
}

// Shared by all the instantiations, so that a test reads
// Tokens/Listings.AreExactlyAsTheFormatSays/EveryKeywordAndBothComments and can be picked by
// --gtest_filter, where the default would be the row's index and would change when a row is
// inserted. GoogleTest checks these names as it registers the tests and aborts the whole program
// on a repeated or ill-formed one.
std::string NameOf(const ::testing::TestParamInfo<Listing>& info) { return info.param.name; }

// Between them: every keyword (in any case), every symbol, identifiers,
// numbers as written, and both kinds of comment, one over two lines. The
// scanner alone reads them, so the second need not be a program.
const Listing tokenCases[] = {
    {.name = "EveryKeywordAndBothComments",
     .command = {"tokens"},
     .source =
         "(* every keyword, in the case it is written *)\n"
         "CONST n = 10;\n"
         "var x, y;\n"
         "procedure p; { a comment\n"
         "  of two lines } begin x := x + n end;\n"
         "Begin\n"
         "  read(x); read y; ? y; call p;\n"
         "  if odd x then write x else ! y;\n"
         "  while x#y do x:=x-1\n"
         "end.\n",
     .out =
         "2:1 keyword CONST\n"
         "2:7 identifier n\n"
         "2:9 symbol =\n"
         "2:11 number 10\n"
         "2:13 symbol ;\n"
         "3:1 keyword var\n"
         "3:5 identifier x\n"
         "3:6 symbol ,\n"
         "3:8 identifier y\n"
         "3:9 symbol ;\n"
         "4:1 keyword procedure\n"
         "4:11 identifier p\n"
         "4:12 symbol ;\n"
         "5:18 keyword begin\n"
         "5:24 identifier x\n"
         "5:26 symbol :=\n"
         "5:29 identifier x\n"
         "5:31 symbol +\n"
         "5:33 identifier n\n"
         "5:35 keyword end\n"
         "5:38 symbol ;\n"
         "6:1 keyword Begin\n"
         "7:3 keyword read\n"
         "7:7 symbol (\n"
         "7:8 identifier x\n"
         "7:9 symbol )\n"
         "7:10 symbol ;\n"
         "7:12 keyword read\n"
         "7:17 identifier y\n"
         "7:18 symbol ;\n"
         "7:20 symbol ?\n"
         "7:22 identifier y\n"
         "7:23 symbol ;\n"
         "7:25 keyword call\n"
         "7:30 identifier p\n"
         "7:31 symbol ;\n"
         "8:3 keyword if\n"
         "8:6 keyword odd\n"
         "8:10 identifier x\n"
         "8:12 keyword then\n"
         "8:17 keyword write\n"
         "8:23 identifier x\n"
         "8:25 keyword else\n"
         "8:30 symbol !\n"
         "8:32 identifier y\n"
         "8:33 symbol ;\n"
         "9:3 keyword while\n"
         "9:9 identifier x\n"
         "9:10 symbol #\n"
         "9:11 identifier y\n"
         "9:13 keyword do\n"
         "9:16 identifier x\n"
         "9:17 symbol :=\n"
         "9:19 identifier x\n"
         "9:20 symbol -\n"
         "9:21 number 1\n"
         "10:1 keyword end\n"
         "10:4 symbol .\n"},
    {.name = "EverySymbolAndNumbersAsWritten",
     .command = {"tokens"},
     .source =
         "x1:=-(007*2)/3+9223372036854775807;\n"
         "if a=b then;if a<>b then;if a<b then;\n"
         "if a<=b then;if a>b then;if a>=b then.\n",
     .out =
         "1:1 identifier x1\n"
         "1:3 symbol :=\n"
         "1:5 symbol -\n"
         "1:6 symbol (\n"
         "1:7 number 007\n"
         "1:10 symbol *\n"
         "1:11 number 2\n"
         "1:12 symbol )\n"
         "1:13 symbol /\n"
         "1:14 number 3\n"
         "1:15 symbol +\n"
         "1:16 number 9223372036854775807\n"
         "1:35 symbol ;\n"
         "2:1 keyword if\n"
         "2:4 identifier a\n"
         "2:5 symbol =\n"
         "2:6 identifier b\n"
         "2:8 keyword then\n"
         "2:12 symbol ;\n"
         "2:13 keyword if\n"
         "2:16 identifier a\n"
         "2:17 symbol <>\n"
         "2:19 identifier b\n"
         "2:21 keyword then\n"
         "2:25 symbol ;\n"
         "2:26 keyword if\n"
         "2:29 identifier a\n"
         "2:30 symbol <\n"
         "2:31 identifier b\n"
         "2:33 keyword then\n"
         "2:37 symbol ;\n"
         "3:1 keyword if\n"
         "3:4 identifier a\n"
         "3:5 symbol <=\n"
         "3:7 identifier b\n"
         "3:9 keyword then\n"
         "3:13 symbol ;\n"
         "3:14 keyword if\n"
         "3:17 identifier a\n"
         "3:18 symbol >\n"
         "3:19 identifier b\n"
         "3:21 keyword then\n"
         "3:25 symbol ;\n"
         "3:26 keyword if\n"
         "3:29 identifier a\n"
         "3:30 symbol >=\n"
         "3:32 identifier b\n"
         "3:34 keyword then\n"
         "3:38 symbol .\n"},
};
INSTANTIATE_TEST_SUITE_P(Tokens, Listings, ::testing::ValuesIn(tokenCases), NameOf);

// Between them: every kind of declaration, statement and expression, an if
// with and without else, and empty statements.
const Listing treeCases[] = {
    {.name = "DeclarationsStatementsAndArithmetic",
     .command = {"tree"},
     .source =
         "const n = 10;\n"
         "var x, y;\n"
         "procedure p;\n"
         "  var z;\n"
         "  begin z := -x; x := z * 2 / (y - 1) + n end;\n"
         "begin\n"
         "  read x; ? y;\n"
         "  call p;\n"
         "  if odd x then ! x;\n"
         "  while x > 0 do x := x - 1\n"
         "end.\n",
     .out =
         "program 1:1\n"
         "  constant 1:7 n 10\n"
         "  variable 2:5 x\n"
         "  variable 2:8 y\n"
         "  procedure 3:11 p\n"
         "    variable 4:7 z\n"
         "    begin 5:3\n"
         "      assign 5:11 z\n"
         "        negate 5:14\n"
         "          reference 5:15 x\n"
         "      assign 5:20 x\n"
         "        add 5:39\n"
         "          divide 5:29\n"
         "            multiply 5:25\n"
         "              reference 5:23 z\n"
         "              number 5:27 2\n"
         "            subtract 5:34\n"
         "              reference 5:32 y\n"
         "              number 5:36 1\n"
         "          reference 5:41 n\n"
         "  begin 6:1\n"
         "    read 7:3 x\n"
         "    read 7:11 y\n"
         "    call 8:3 p\n"
         "    if 9:3\n"
         "      odd 9:6\n"
         "        reference 9:10 x\n"
         "      write 9:17\n"
         "        reference 9:19 x\n"
         "    while 10:3\n"
         "      greater 10:11\n"
         "        reference 10:9 x\n"
         "        number 10:13 0\n"
         "      assign 10:20 x\n"
         "        subtract 10:25\n"
         "          reference 10:23 x\n"
         "          number 10:27 1\n"},
    {.name = "EveryComparisonAndEmptyStatements",
     .command = {"tree", "-w"},  // its variable is never assigned
     .source =
         "var a;\n"
         "begin\n"
         "  if a = 1 then write 1 else ! 2;\n"
         "  if a # 1 then ; if a <> 1 then ;\n"
         "  if a < 1 then ; if a <= 1 then ;\n"
         "  if a >= 1 then\n"
         "end.\n",
     .out =
         "program 1:1\n"
         "  variable 1:5 a\n"
         "  begin 2:1\n"
         "    if 3:3\n"
         "      equal 3:8\n"
         "        reference 3:6 a\n"
         "        number 3:10 1\n"
         "      write 3:17\n"
         "        number 3:23 1\n"
         "      write 3:30\n"
         "        number 3:32 2\n"
         "    if 4:3\n"
         "      not-equal 4:8\n"
         "        reference 4:6 a\n"
         "        number 4:10 1\n"
         "      empty\n"
         "    if 4:19\n"
         "      not-equal 4:24\n"
         "        reference 4:22 a\n"
         "        number 4:27 1\n"
         "      empty\n"
         "    if 5:3\n"
         "      less 5:8\n"
         "        reference 5:6 a\n"
         "        number 5:10 1\n"
         "      empty\n"
         "    if 5:19\n"
         "      less-or-equal 5:24\n"
         "        reference 5:22 a\n"
         "        number 5:27 1\n"
         "      empty\n"
         "    if 6:3\n"
         "      greater-or-equal 6:8\n"
         "        reference 6:6 a\n"
         "        number 6:11 1\n"
         "      empty\n"},
};
// An operator's node stands at the operator, not at its left operand: in `z := -x` the assign is
// at 5:11, where the := is, and `z * 2 / (y - 1) + n` has its add at 5:39. The nesting alone shows
// precedence and grouping: the divide holds the multiply, and the parentheses leave no node. An
// else part has no mark either; it is the node after the then part, as the write at 3:30 follows
// the one at 3:17. An empty statement is listed without a position.
INSTANTIATE_TEST_SUITE_P(Tree, Listings, ::testing::ValuesIn(treeCases), NameOf);

// Between them: every instruction and OPR operation, levels 0 to 2, and an
// address wider than its column.
const Listing codeCases[] = {
    {.name = "EveryInstructionAndLevel",
     .command = {"code"},
     .source =
         "const big = 9223372036854775807;\n"
         "var x;\n"
         "procedure p;\n"
         "  var y;\n"
         "  procedure q;\n"
         "    begin y := x; if x < 0 then call p end;\n"
         "  begin call q; if odd y then y := -y else y := y / 2 end;\n"
         "begin\n"
         "  ? x;\n"
         "  while x <= 100 do x := x * 2 + 1 - 1;\n"
         "  call p;\n"
         "  ! big\n"
         "end.\n",
     .out =
         "    0 JMP   0     26\n"
         "    1 JMP   0     12\n"
         "    2 JMP   0      3\n"
         "    3 INT   0      3\n"
         "    4 LOD   2      3\n"
         "    5 STO   1      3\n"
         "    6 LOD   2      3\n"
         "    7 LIT   0      0\n"
         "    8 OPR   0     10\n"
         "    9 JPC   0     11\n"
         "   10 CAL   2     12\n"
         "   11 OPR   0      0\n"
         "   12 INT   0      4\n"
         "   13 CAL   0      3\n"
         "   14 LOD   0      3\n"
         "   15 OPR   0      6\n"
         "   16 JPC   0     21\n"
         "   17 LOD   0      3\n"
         "   18 OPR   0      1\n"
         "   19 STO   0      3\n"
         "   20 JMP   0     25\n"
         "   21 LOD   0      3\n"
         "   22 LIT   0      2\n"
         "   23 OPR   0      5\n"
         "   24 STO   0      3\n"
         "   25 OPR   0      0\n"
         "   26 INT   0      4\n"
         "   27 OPR   0     14\n"
         "   28 STO   0      3\n"
         "   29 LOD   0      3\n"
         "   30 LIT   0    100\n"
         "   31 OPR   0     13\n"
         "   32 JPC   0     42\n"
         "   33 LOD   0      3\n"
         "   34 LIT   0      2\n"
         "   35 OPR   0      4\n"
         "   36 LIT   0      1\n"
         "   37 OPR   0      2\n"
         "   38 LIT   0      1\n"
         "   39 OPR   0      3\n"
         "   40 STO   0      3\n"
         "   41 JMP   0     29\n"
         "   42 CAL   0     12\n"
         "   43 LIT   0 9223372036854775807\n"
         "   44 OPR   0     15\n"
         "   45 OPR   0      0\n"},
    {.name = "TheOtherComparisons",
     .command = {"code", "-w"},  // its variable is never assigned
     .source =
         "var a;\n"
         "if a = 1 then if a # 1 then if a > 1 then if a >= 1 then ! a.\n",
     .out =
         "    0 JMP   0      1\n"
         "    1 INT   0      4\n"
         "    2 LOD   0      3\n"
         "    3 LIT   0      1\n"
         "    4 OPR   0      8\n"
         "    5 JPC   0     20\n"
         "    6 LOD   0      3\n"
         "    7 LIT   0      1\n"
         "    8 OPR   0      9\n"
         "    9 JPC   0     20\n"
         "   10 LOD   0      3\n"
         "   11 LIT   0      1\n"
         "   12 OPR   0     12\n"
         "   13 JPC   0     20\n"
         "   14 LOD   0      3\n"
         "   15 LIT   0      1\n"
         "   16 OPR   0     11\n"
         "   17 JPC   0     20\n"
         "   18 LOD   0      3\n"
         "   19 OPR   0     15\n"
         "   20 OPR   0      0\n"},
};
// Each block starts with a JMP over the procedures inside it, even when there are none: 0 goes to
// 26, 1 to 12, and 2 merely to 3. Calls go past that jump, to the INT. A block's variables start
// at address 3, so one variable makes INT 4 and none INT 3. In the if with an else, 16 jumps to
// the else part at 21 and 20 jumps over it to 25; the loop tests at 29 and leaves for 42. In the
// second row the four nested ifs all leave for the same instruction, 20.
INSTANTIATE_TEST_SUITE_P(Code, Listings, ::testing::ValuesIn(codeCases), NameOf);

// Nested procedures, a loop, calls, an if with and without else, a constant:
// every kind of name and label. And a source whose lines have no code
// (comments, an empty body's ';', a comment after the final '.', no last
// line end), each still listed in its place.
const Listing codeWithSourceCases[] = {
    {.name = "NestedProceduresALoopAndCalls",
     .command = {"code", "--source"},
     .source =
         "const k = 7;\n"
         "var x;\n"
         "procedure p;\n"
         "  var y;\n"
         "  procedure q;\n"
         "    begin y := x; if x < 0 then call p end;\n"
         "  begin call q; if odd y then y := -y else y := y / 2 end;\n"
         "begin\n"
         "  ? x;\n"
         "  while x <= k do x := x * 2 + 1 - 1;\n"
         "  call p;\n"
         "  ! x\n"
         "end.\n",
     .out =
         "    1 | const k = 7;\n"
         "    0 JMP   0     26  <program>\n"
         "    2 | var x;\n"
         "    3 | procedure p;\n"
         "    1 JMP   0     12  p\n"
         "    4 |   var y;\n"
         "    5 |   procedure q;\n"
         "    2 JMP   0      3  q\n"
         "    6 |     begin y := x; if x < 0 then call p end;\n"
         "      q:\n"
         "    3 INT   0      3\n"
         "    4 LOD   2      3  x\n"
         "    5 STO   1      3  y\n"
         "    6 LOD   2      3  x\n"
         "    7 LIT   0      0\n"
         "    8 OPR   0     10  lt\n"
         "    9 JPC   0     11  .L1\n"
         "   10 CAL   2     12  p\n"
         "      .L1:\n"
         "   11 OPR   0      0  ret\n"
         "    7 |   begin call q; if odd y then y := -y else y := y / 2 end;\n"
         "      p:\n"
         "   12 INT   0      4\n"
         "   13 CAL   0      3  q\n"
         "   14 LOD   0      3  y\n"
         "   15 OPR   0      6  odd\n"
         "   16 JPC   0     21  .L2\n"
         "   17 LOD   0      3  y\n"
         "   18 OPR   0      1  neg\n"
         "   19 STO   0      3  y\n"
         "   20 JMP   0     25  .L3\n"
         "      .L2:\n"
         "   21 LOD   0      3  y\n"
         "   22 LIT   0      2\n"
         "   23 OPR   0      5  div\n"
         "   24 STO   0      3  y\n"
         "      .L3:\n"
         "   25 OPR   0      0  ret\n"
         "    8 | begin\n"
         "    9 |   ? x;\n"
         "      <program>:\n"
         "   26 INT   0      4\n"
         "   27 OPR   0     14  read\n"
         "   28 STO   0      3  x\n"
         "   10 |   while x <= k do x := x * 2 + 1 - 1;\n"
         "      .L4:\n"
         "   29 LOD   0      3  x\n"
         "   30 LIT   0      7  k\n"
         "   31 OPR   0     13  le\n"
         "   32 JPC   0     42  .L5\n"
         "   33 LOD   0      3  x\n"
         "   34 LIT   0      2\n"
         "   35 OPR   0      4  mul\n"
         "   36 LIT   0      1\n"
         "   37 OPR   0      2  add\n"
         "   38 LIT   0      1\n"
         "   39 OPR   0      3  sub\n"
         "   40 STO   0      3  x\n"
         "   41 JMP   0     29  .L4\n"
         "   11 |   call p;\n"
         "      .L5:\n"
         "   42 CAL   0     12  p\n"
         "   12 |   ! x\n"
         "   43 LOD   0      3  x\n"
         "   44 OPR   0     15  write\n"
         "   13 | end.\n"
         "   45 OPR   0      0  ret\n"},
    {.name = "LinesWithoutCode",
     .command = {"code", "--source"},
     .source = "(* a program that does nothing *)\nprocedure p;\n  ;\ncall p.\n{ after the end }",
     .out =
         "    1 | (* a program that does nothing *)\n"
         "    0 JMP   0      4  <program>\n"
         "    2 | procedure p;\n"
         "    1 JMP   0      2  p\n"
         "      p:\n"
         "    2 INT   0      3\n"
         "    3 OPR   0      0  ret\n"
         "    3 |   ;\n"
         "    4 | call p.\n"
         "      <program>:\n"
         "    4 INT   0      3\n"
         "    5 CAL   0      2  p\n"
         "    6 OPR   0      0  ret\n"
         "    5 | { after the end }\n"},
    // A byte-order mark and CR LF line ends, as some editors save a file:
    // neither is part of a line's text.
    {.name = "ByteOrderMarkAndCrLf",
     .command = {"code", "--source"},
     .source = "\xEF\xBB\xBFvar x;\r\nbegin\r\n  x := 1\r\nend.\r\n",
     .out =
         "    1 | var x;\n"
         "    0 JMP   0      1  <program>\n"
         "    2 | begin\n"
         "    3 |   x := 1\n"
         "      <program>:\n"
         "    1 INT   0      4\n"
         "    2 LIT   0      1\n"
         "    3 STO   0      3  x\n"
         "    4 | end.\n"
         "    4 OPR   0      0  ret\n"},
};
INSTANTIATE_TEST_SUITE_P(CodeWithSource, Listings, ::testing::ValuesIn(codeWithSourceCases), NameOf);

// The forms for other tools, on one small program.
const char* const smallProgram =
    "var a;\n"
    "begin\n"
    "  a := 1;\n"
    "  if a = 1 then ! a\n"
    "end.\n";
// In the graph, nodes are numbered from n0 as they are met, parent before child, and each node's
// line is followed by the edge that leads to it; only edges for a named part, such as "condition"
// or "then", carry a label. In the JSON the end column is one past the last character: the
// variable `a` runs from 5 to 6. An assign's own column is that of the :=, 5, so the name's place,
// 3, has members of its own. Because the comparison is of text, the order of the members counts
// too.
const Listing formCases[] = {
    {.name = "TreeAsAGraph",
     .command = {"tree", "--dot"},
     .source = smallProgram,
     .out =
         "digraph tree {\n"
         "  graph [ordering=out];\n"
         "  node [shape=box, fontname=\"monospace\"];\n"
         "  n0 [label=\"program\\n1:1\"];\n"
         "  n1 [label=\"variable a\\n1:5\"];\n"
         "  n0 -> n1;\n"
         "  n2 [label=\"begin\\n2:1\"];\n"
         "  n0 -> n2 [label=\"body\"];\n"
         "  n3 [label=\"assign a\\n3:5\"];\n"
         "  n2 -> n3;\n"
         "  n4 [label=\"number 1\\n3:8\"];\n"
         "  n3 -> n4;\n"
         "  n5 [label=\"if\\n4:3\"];\n"
         "  n2 -> n5;\n"
         "  n6 [label=\"equal\\n4:8\"];\n"
         "  n5 -> n6 [label=\"condition\"];\n"
         "  n7 [label=\"reference a\\n4:6\"];\n"
         "  n6 -> n7;\n"
         "  n8 [label=\"number 1\\n4:10\"];\n"
         "  n6 -> n8;\n"
         "  n9 [label=\"write\\n4:17\"];\n"
         "  n5 -> n9 [label=\"then\"];\n"
         "  n10 [label=\"reference a\\n4:19\"];\n"
         "  n9 -> n10;\n"
         "}\n"},
    {.name = "TreeAsJson",
     .command = {"tree", "--json"},
     .source = smallProgram,
     .out =
         "{\"kind\":\"program\",\"line\":1,\"column\":1,\"endLine\":5,\"endColumn\":5,\"level\":0,\"declarations\":[{\"kind\":\"variable\",\"line\":1,\"column\":5,\"endLine\":1,\"endColumn\":6,\"name\":\"a\",\"level\":0,\"address\":3}],\"body\":{\"kind\":\"begin\",\"line\":2,\"column\":1,\"endLine\":5,\"endColumn\":4,\"statements\":[{\"kind\":\"assign\",\"line\":3,\"column\":5,\"endLine\":3,\"endColumn\":9,\"name\":\"a\",\"nameLine\":3,\"nameColumn\":3,\"expression\":{\"kind\":\"number\",\"line\":3,\"column\":8,\"endLine\":3,\"endColumn\":9,\"value\":1}},{\"kind\":\"if\",\"line\":4,\"column\":3,\"endLine\":4,\"endColumn\":20,\"condition\":{\"kind\":\"equal\",\"line\":4,\"column\":8,\"endLine\":4,\"endColumn\":11,\"left\":{\"kind\":\"reference\",\"line\":4,\"column\":6,\"endLine\":4,\"endColumn\":7,\"name\":\"a\"},\"right\":{\"kind\":\"number\",\"line\":4,\"column\":10,\"endLine\":4,\"endColumn\":11,\"value\":1}},\"then\":{\"kind\":\"write\",\"line\":4,\"column\":17,\"endLine\":4,\"endColumn\":20,\"expression\":{\"kind\":\"reference\",\"line\":4,\"column\":19,\"endLine\":4,\"endColumn\":20,\"name\":\"a\"}}}]}}\n"},
    {.name = "TokensAsJson",
     .command = {"tokens", "--json"},
     .source = "var a;\n!a.",
     .out =
         "[\n"
         "{\"line\":1,\"column\":1,\"kind\":\"keyword\",\"text\":\"var\"},\n"
         "{\"line\":1,\"column\":5,\"kind\":\"identifier\",\"text\":\"a\"},\n"
         "{\"line\":1,\"column\":6,\"kind\":\"symbol\",\"text\":\";\"},\n"
         "{\"line\":2,\"column\":1,\"kind\":\"symbol\",\"text\":\"!\"},\n"
         "{\"line\":2,\"column\":2,\"kind\":\"identifier\",\"text\":\"a\"},\n"
         "{\"line\":2,\"column\":3,\"kind\":\"symbol\",\"text\":\".\"}\n"
         "]\n"},
    {.name = "TokensAsJsonOfNothing", .command = {"tokens", "--json"}, .source = "(* empty *)\n", .out = "[\n]\n"},
    // The array is closed before the mistake stops the listing.
    {.name = "TokensAsJsonUpToAMistake",
     .command = {"tokens", "--json"},
     .source = "x $",
     .out =
         "[\n"
         "{\"line\":1,\"column\":1,\"kind\":\"identifier\",\"text\":\"x\"}\n"
         "]\n",
     .err =
         "prog.pl0:1:3: error: unexpected character '$'\n"
         "x $\n"
         "  ^\n",
     .status = 1},
};
// The token array has one object a line with a comma after each but the last, and with no tokens
// it is "[\n]\n", still valid JSON; the tree, by contrast, is a single line. In the row with a
// mistake the token before the '$' is still listed, and the message goes to standard error with
// status 1. Its caret has two blanks before it because the '$' is in column 3. The expected
// messages name the source prog.pl0, so they depend on the name under which the source is run.
INSTANTIATE_TEST_SUITE_P(Forms, Listings, ::testing::ValuesIn(formCases), NameOf);

// A call, a loop and a read; and a run-time error, whose message follows
// the trace of what ran before it.
const Listing traceCases[] = {
    {.name = "CallsAndALoop",
     .command = {"run", "--trace"},
     .source =
         "var x;\n"
         "procedure p;\n"
         "  x := x - 1;\n"
         "begin\n"
         "  ? x;\n"
         "  while x > 0 do call p;\n"
         "  ! x\n"
         "end.\n",
     .input = "2\n",
     .out =
         "0\n",
     .err =
         "    0 JMP   0      8  top=0  p=8 b=1 t=0  1:1\n"
         "    8 INT   0      4  top=0  p=9 b=1 t=4  1:1\n"
         "    9 OPR   0     14  top=2  p=10 b=1 t=5  5:3\n"
         "   10 STO   0      3  top=2  p=11 b=1 t=4  5:3\n"
         "   11 LOD   0      3  top=2  p=12 b=1 t=5  6:3\n"
         "   12 LIT   0      0  top=0  p=13 b=1 t=6  6:3\n"
         "   13 OPR   0     12  top=1  p=14 b=1 t=5  6:3\n"
         "   14 JPC   0     17  top=2  p=15 b=1 t=4  6:3\n"
         "   15 CAL   0      2  top=2  p=2 b=5 t=4  6:18\n"
         "    2 INT   0      3  top=16  p=3 b=5 t=7  2:11\n"
         "    3 LOD   1      3  top=2  p=4 b=5 t=8  3:3\n"
         "    4 LIT   0      1  top=1  p=5 b=5 t=9  3:3\n"
         "    5 OPR   0      3  top=1  p=6 b=5 t=8  3:10\n"
         "    6 STO   1      3  top=16  p=7 b=5 t=7  3:3\n"
         "    7 OPR   0      0  top=1  p=16 b=1 t=4  3:3\n"
         "   16 JMP   0     11  top=1  p=11 b=1 t=4  6:18\n"
         "   11 LOD   0      3  top=1  p=12 b=1 t=5  6:3\n"
         "   12 LIT   0      0  top=0  p=13 b=1 t=6  6:3\n"
         "   13 OPR   0     12  top=1  p=14 b=1 t=5  6:3\n"
         "   14 JPC   0     17  top=1  p=15 b=1 t=4  6:3\n"
         "   15 CAL   0      2  top=1  p=2 b=5 t=4  6:18\n"
         "    2 INT   0      3  top=16  p=3 b=5 t=7  2:11\n"
         "    3 LOD   1      3  top=1  p=4 b=5 t=8  3:3\n"
         "    4 LIT   0      1  top=1  p=5 b=5 t=9  3:3\n"
         "    5 OPR   0      3  top=0  p=6 b=5 t=8  3:10\n"
         "    6 STO   1      3  top=16  p=7 b=5 t=7  3:3\n"
         "    7 OPR   0      0  top=0  p=16 b=1 t=4  3:3\n"
         "   16 JMP   0     11  top=0  p=11 b=1 t=4  6:18\n"
         "   11 LOD   0      3  top=0  p=12 b=1 t=5  6:3\n"
         "   12 LIT   0      0  top=0  p=13 b=1 t=6  6:3\n"
         "   13 OPR   0     12  top=0  p=14 b=1 t=5  6:3\n"
         "   14 JPC   0     17  top=0  p=17 b=1 t=4  6:3\n"
         "   17 LOD   0      3  top=0  p=18 b=1 t=5  7:3\n"
         "   18 OPR   0     15  top=0  p=19 b=1 t=4  7:3\n"
         "   19 OPR   0      0  top=0  p=0 b=0 t=0  7:3\n"},
    {.name = "StopsAtARunTimeError",
     .command = {"run", "--trace"},
     .source =
         "var x;\n"
         "begin\n"
         "  ? x;\n"
         "  ! -x;\n"
         "  ! 1 / (x - 7)\n"
         "end.\n",
     .input = "7\n",
     .out =
         "-7\n",
     .err =
         "    0 JMP   0      1  top=0  p=1 b=1 t=0  1:1\n"
         "    1 INT   0      4  top=0  p=2 b=1 t=4  1:1\n"
         "    2 OPR   0     14  top=7  p=3 b=1 t=5  3:3\n"
         "    3 STO   0      3  top=7  p=4 b=1 t=4  3:3\n"
         "    4 LOD   0      3  top=7  p=5 b=1 t=5  4:3\n"
         "    5 OPR   0      1  top=-7  p=6 b=1 t=5  4:5\n"
         "    6 OPR   0     15  top=7  p=7 b=1 t=4  4:3\n"
         "    7 LIT   0      1  top=1  p=8 b=1 t=5  5:3\n"
         "    8 LOD   0      3  top=7  p=9 b=1 t=6  5:3\n"
         "    9 LIT   0      7  top=7  p=10 b=1 t=7  5:3\n"
         "   10 OPR   0      3  top=0  p=11 b=1 t=6  5:12\n"
         "prog.pl0:5:7: run-time error: division by zero\n"
         "  ! 1 / (x - 7)\n"
         "      ^\n"
         "  in the program's block\n",
     .status = 3},
};
// A trace line shows the state after its instruction, so p is already the next one to run: JMP 0 8
// shows p=8. With x in cell 4, CAL at 15 leaves t=4 and sets b=5; the INT 3 that follows raises t
// to 7, where top=16 is the return address, the instruction after the call. The return brings back
// b=1 and t=4, and the last one sets p, b and t to 0, which ends the run. With input 2 the test at
// 11 is traced three times and the call twice. In the second row the failing division has no trace
// line: the trace ends at 10, the message follows, and the -7 already written stays in the output.
INSTANTIATE_TEST_SUITE_P(Trace, Listings, ::testing::ValuesIn(traceCases), NameOf);

}  // namespace
