/*
 * Holds two tables of small programs: those that run to their end, with the input they read and
 * the exact output they must give, and those that a run-time error stops, with the output before
 * the error and the place and message of the report. The tables are built on the first call of
 * ProgramCases and RunErrorCases and then shared by reference. RunErrorLine turns a row of the
 * second table into the line of text that reports its error.
 */
#include "ProgramTable.h"

#include <string>

namespace programs {
namespace {

// The numbers from `from` up to but not including `to`, one on each line as the programs write
// them: Lines(0, 3) is "0\n1\n2\n", and nothing when `from` is not below `to`. It spells out the
// output of a loop such as `while i < 100000`, too long to stand in a row.
std::string Lines(long long from, long long to) {
  std::string text;
  for (long long i = from; i < to; ++i) text += std::to_string(i) + "\n";
  return text;
}

// A row is a name, the source, the input and the whole expected output, in that order. The output
// is the text of every number written, each followed by a line end, so a row that writes nothing
// has an empty one. Several programs never set their sums and counters, and so also rely on
// variables starting at 0: `loops` adds to s, and `largeOutput` counts i, from there.
std::vector<ProgramCase> MakeProgramCases() {
  // Two rows worth tracing before a change. In nestedProcedures a, b and c are 300000, 20000 and
  // 1000 when p3 is first called; it adds 1, 10 and 100 and writes 300001 + 20010 + 1100 = 321111,
  // and the second call writes 321222. In variablesStartAtZeroAtEachCall three nested calls each
  // write 0 first, then set their own local to 100, 101 and 102, and write these in reverse as
  // they return; a single local shared by the calls would give 102 three times.
  return {
      {"onlyADot", ".", "", ""},
      {"declarationsWithoutStatement", "const a = 1, b = 2; var x, y; procedure p; ; .", "", ""},

      {"writeForms", R"pl0(begin
  ! 1;
  write 2;
  write(3);
  write (4) + 5;
  write(2) * (3);
  WRITE 6
end.
)pl0",
       "", "1\n2\n3\n9\n6\n6\n"},

      // Blanks, line ends and signs before a number; a read stops at the
      // first byte that is not a digit, so "5-6+7" is three numbers.
      {"readForms", R"pl0(var a, b, c, d, e, f, g;
begin
  ? a; read b; read(c); READ d; Read (e); ? f; ? g;
  ! a; ! b; ! c; ! d; ! e; ! f; ! g
end.
)pl0",
       "  7\n\t-8 +9\n\n000000000000000000000000042 5-6+7", "7\n-8\n9\n42\n5\n-6\n7\n"},
      // Every white space of C before a number: CR LF lines, VT, FF.
      {"readAfterAnyWhiteSpace", "var a, b, c, d;\nbegin ? a; ? b; ? c; ? d; ! a + b + c + d end.\n",
       "1\r\n2\r\n\v3\f\r -4\r\n", "2\n"},
      {"readLimits", R"pl0(var a, b;
begin ? a; ? b; ! a; ! b; ! a + b end.
)pl0",
       "9223372036854775807\n-9223372036854775808\n", "9223372036854775807\n-9223372036854775808\n-1\n"},
      {"readUntilZero", R"pl0(var x, sum;
begin
  ? x;
  while x # 0 do
  begin
    sum := sum + x;
    ! sum;
    ? x
  end
end.
)pl0",
       "5 10\n-3\n0", "5\n15\n12\n"},

      {"arithmetic", R"pl0(const c = 10;
var x, y;
begin
  x := 7; y := -3;
  ! x + y;
  ! x - y;
  ! x * y;
  ! x / y;
  ! -x;
  ! +x;
  ! -x + c * 2 - (x - y) / 2;
  ! c * (x + y) * 2;
  ! 100 / 7 / 2;
  ! 10 - 4 - 3;
  ! - 2 * 3 + 10;
  ! -(2 - 5) * 2;
  ! ((((x))))
end.
)pl0",
       "", "4\n10\n-21\n-2\n-7\n7\n8\n80\n7\n3\n4\n6\n7\n"},

      // Division truncates toward zero; odd holds for odd negatives.
      {"negativeDivisionAndOdd", R"pl0(var a;
begin
  a := -7;
  ! a / 2;
  ! 7 / (-2);
  ! a / (-2);
  ! a / 7;
  ! a / 8;
  ! (-1) / 2;
  ! -7 / 2;
  if odd a then ! 1 else ! 0;
  if odd a + 1 then ! 1 else ! 0;
  if odd -1 then ! 1 else ! 0;
  if odd 0 then ! 1 else ! 0;
  if odd -8 then ! 1 else ! 0
end.
)pl0",
       "", "-3\n-3\n3\n-1\n0\n0\n-3\n1\n0\n1\n0\n0\n"},

      {"comparisons", R"pl0(var a, b;
begin
  a := -2; b := 3;
  if a = b then ! 1 else ! 0;
  if a = -2 then ! 1 else ! 0;
  if a # b then ! 1 else ! 0;
  if a # a then ! 1 else ! 0;
  if a <> b then ! 1 else ! 0;
  if a <> a then ! 1 else ! 0;
  if a < b then ! 1 else ! 0;
  if b < a then ! 1 else ! 0;
  if a < a then ! 1 else ! 0;
  if a <= a then ! 1 else ! 0;
  if a <= b then ! 1 else ! 0;
  if b <= a then ! 1 else ! 0;
  if b > a then ! 1 else ! 0;
  if a > a then ! 1 else ! 0;
  if a > b then ! 1 else ! 0;
  if a >= a then ! 1 else ! 0;
  if b >= a then ! 1 else ! 0;
  if a >= b then ! 1 else ! 0;
  if a + 5 = b then ! 1 else ! 0
end.
)pl0",
       "", "0\n1\n1\n0\n1\n0\n1\n0\n0\n1\n1\n0\n1\n0\n0\n1\n1\n0\n1\n"},

      // The ends of the 64-bit range, reached without overflow; the most
      // negative value has no literal and is built.
      {"limits", R"pl0(const max = 9223372036854775807;
var min, a;
begin
  min := -9223372036854775807 - 1;
  ! max;
  ! min;
  ! min + max;
  ! max - 1 + 1;
  ! 0 - max - 1;
  ! min / 1;
  ! max / (-1);
  ! min / max;
  ! max / min;
  ! min / 2;
  ! -max;
  ! min - (-1);
  ! 3037000499 * 3037000499;
  ! 4294967296 * 2147483647;
  a := -4294967296;
  ! a * 2147483648;
  ! min * 1;
  if min < max then ! 1 else ! 0;
  if max > min then ! 1 else ! 0;
  if odd min then ! 1 else ! 0;
  if odd max then ! 1 else ! 0
end.
)pl0",
       "",
       "9223372036854775807\n-9223372036854775808\n-1\n9223372036854775807\n-9223372036854775808\n"
       "-9223372036854775808\n-9223372036854775807\n-1\n0\n-4611686018427387904\n-9223372036854775807\n"
       "-9223372036854775807\n9223372030926249001\n9223372032559808512\n-9223372036854775808\n"
       "-9223372036854775808\n1\n1\n0\n1\n"},

      // Both kinds of comment, anywhere a blank may stand; neither nests, and
      // each may hold the other's delimiters.
      {"comments", R"pl0((* a comment *) { another }
var x; (* across
lines *)
begin { inline } x := 1 (* mid *) + 2; ! x { end } ;
  x:=x{c}*(*c*)10;!x;
  { (* } (* { *) (*) still a comment *) (***) {}
  ! x + 1 (**)
end {trailing} .(* after the end *)
)pl0",
       "", "3\n30\n31\n"},
      {"blanksOfEveryKind", "var x;\r\n\tbegin\f x\t:=\t5;\r\n ! x\r\nend.\r\n", "", "5\n"},
      {"noLineEndAtTheEnd", "begin ! 8 end.", "", "8\n"},

      // Keywords in any case; identifiers are case-sensitive, so X and x differ.
      {"keywordCase", R"pl0(CONST K = 3;
VAR X, x;
PROCEDURE P;
  BEGIN X := X + K END;
Begin
  x := 1;
  CALL P; cAlL P;
  WHILE x < 3 Do x := x + 1;
  IF ODD X THEN WRITE X ELSE WRITE 0;
  ! x;
  wRiTe X
End.
)pl0",
       "", "0\n3\n6\n"},
      {"identifiersThatHoldKeywords", R"pl0(var iff, doit, odd1, endx, a1b2c3, BEGINNER,
  averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname1,
  averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname2;
begin
  iff := 1; doit := 2; odd1 := 3; endx := 4; a1b2c3 := 5; BEGINNER := 6;
  averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname1 := 7;
  averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname2 := 8;
  ! iff + doit + odd1 + endx + a1b2c3 + BEGINNER;
  ! averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname1;
  ! averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname2
end.
)pl0",
       "", "21\n7\n8\n"},

      {"elseBindsToTheNearestIf", R"pl0(var x;
begin
  x := 1;
  if x = 1 then if x = 2 then ! 10 else ! 20;
  if x = 2 then if x = 1 then ! 30 else ! 40;
  if x = 1 then begin if x = 2 then ! 50 end else ! 60;
  if x = 2 then begin if x = 1 then ! 70 end else ! 80;
  if x = 1 then ! 90;
  ! 99
end.
)pl0",
       "", "20\n80\n90\n99\n"},

      {"emptyStatements", R"pl0(var x;
procedure p;
  ;
begin
  ;;
  x := 1;;
  begin end;
  begin ; end;
  if x = 1 then else ! 5;
  if x = 2 then ;
  while x < 3 do x := x + 1;
  while x > 100 do ;
  call p;
  ! x;
end.
)pl0",
       "", "3\n"},

      {"loops", R"pl0(var i, j, s, a, b, t;
begin
  i := 1;
  while i <= 100 do begin s := s + i; i := i + 1 end;
  ! s;
  i := 0; s := 0;
  while i < 10 do
  begin
    j := 0;
    while j < i do begin s := s + 1; j := j + 1 end;
    i := i + 1
  end;
  ! s;
  a := 1071; b := 462;
  while b # 0 do begin t := b; b := a - a / b * b; a := t end;
  ! a;
  while 1 = 0 do ! 1
end.
)pl0",
       "", "5050\n45\n21\n"},
      {"primesByTrialDivision", R"pl0(var n, p, d, isPrime;
begin
  ? n;
  p := 2;
  while p <= n do
  begin
    isPrime := 1; d := 2;
    while d * d <= p do
    begin
      if p - p / d * d = 0 then isPrime := 0;
      d := d + 1
    end;
    if isPrime = 1 then ! p;
    p := p + 1
  end
end.
)pl0",
       "30\n", "2\n3\n5\n7\n11\n13\n17\n19\n23\n29\n"},
      {"largeOutput", "var i; begin while i < 100000 do begin ! i; i := i + 1 end end.", "", Lines(0, 100000)},

      // Three levels of procedures, each reaching the variables of every
      // block around it.
      {"nestedProcedures", R"pl0(var a;
procedure p1;
  var b;
  procedure p2;
    var c;
    procedure p3;
      begin
        a := a + 1; b := b + 10; c := c + 100;
        ! a + b + c
      end;
    begin
      c := 1000;
      call p3; call p3;
      ! c
    end;
  begin
    b := 20000;
    call p2;
    ! b
  end;
begin
  a := 300000;
  call p1;
  ! a
end.
)pl0",
       "", "321111\n321222\n1200\n20020\n300002\n"},
      // A use finds the innermost declaration, whatever its kind.
      {"innermostDeclarationWins", R"pl0(const n = 1;
var x;
procedure p;
  const x = 5;
  var n;
  procedure q;
    var x;
    begin x := 7; n := n + x; ! x end;
  begin n := 10; call q; ! n; ! x end;
begin x := 3; call p; ! x; ! n end.
)pl0",
       "", "7\n17\n5\n3\n1\n"},

      {"recursion", R"pl0(var n, r, i, f;
procedure fib;
  var a, save;
  begin
    if n < 2 then r := n
    else
    begin
      save := n;
      n := save - 1; call fib; a := r;
      n := save - 2; call fib; r := a + r;
      n := save
    end
  end;
procedure fact;
  begin
    if n > 1 then begin f := f * n; n := n - 1; call fact end
  end;
begin
  while i <= 10 do begin n := i; call fib; ! r; i := i + 1 end;
  n := 25; call fib; ! r;
  n := 20; f := 1; call fact; ! f
end.
)pl0",
       "", "0\n1\n1\n2\n3\n5\n8\n13\n21\n34\n55\n75025\n2432902008176640000\n"},
      // A procedure calls itself, an earlier sibling, and the procedure around it.
      {"callsOfSelfSiblingAndSurrounding", R"pl0(var n;
procedure first;
  begin ! n * 10 end;
procedure second;
  begin
    call first;
    n := n - 1;
    if n > 0 then call second
  end;
procedure outer;
  procedure inner;
    begin if n > 0 then begin n := n - 1; call outer end end;
  begin ! n; call inner end;
begin
  n := 3; call second;
  n := 2; call outer
end.
)pl0",
       "", "30\n20\n10\n2\n1\n0\n"},
      // A procedure's variables start at 0 at every call and belong to that call.
      {"variablesStartAtZeroAtEachCall", R"pl0(var depth, g;
procedure p;
  var local;
  begin
    ! local;
    local := depth + 100;
    depth := depth + 1;
    if depth < 3 then call p;
    ! local
  end;
begin
  ! g;
  call p;
  depth := 5;
  call p
end.
)pl0",
       "", "0\n0\n0\n0\n102\n101\n100\n0\n105\n"},
      {"recursion100000Deep", R"pl0(var n, total;
procedure down;
  var mine;
  begin
    mine := n;
    n := n - 1;
    if n > 0 then call down;
    total := total + mine
  end;
begin n := 100000; call down; ! total end.
)pl0",
       "", "5000050000\n"},
  };
}

std::vector<RunErrorCase> MakeRunErrorCases() {
  const std::string divisionByZero = "division by zero";
  const std::string overflow = "integer overflow";
  const std::string badInput = "bad input: expected a whole number";
  // Differs from badInput in what follows the blanks and the sign. "- 5" has a byte there that is
  // no digit and is bad input; "-" with nothing after it, or blanks alone, is the input's end.
  const std::string endOfInput = "bad input: the input ended before a whole number";
  // The rows for it try the nearest values on both sides, one above 9223372036854775807 and one
  // below -9223372036854775808, then a number of 26 digits.
  const std::string outOfRange = "bad input: the number is outside the 64-bit range";
  const std::string stackOverflow = "stack overflow: calls nested too deeply";
  const std::string minimum = "var min;\nbegin\n  min := -9223372036854775807 - 1;\n";
  // Overflow is judged operator by operator. In additionOverflow `max + 1 - 1` would come back to
  // max, yet the `+` in column 9 is reported. In subtractionOverflowFromZero `0 - max` still fits,
  // as -9223372036854775807, and the second `-`, in column 13, is the one that fails. The
  // multiplication rows stand on either side of the limit: 3037000499 squared is
  // 9223372030926249001 and is written, while 3037000500 squared is 9223372037000250000, past the
  // largest value. Dividing the minimum by -1 overflows as well, since its positive counterpart is
  // one too large.
  return {
      {"divisionByZero", "var x;\nbegin\n  ! 1;\n  ! 5 / x\nend.\n", "", "1\n", 4, 7, divisionByZero},
      {"divisionByZeroOfLiterals", "begin\n  ! 7 / (3 - 3)\nend.\n", "", "", 2, 7, divisionByZero},
      {"divisionByZeroInACondition", "var x;\nbegin\n  if 1 / x = 0 then ! 1\nend.\n", "", "", 3, 8, divisionByZero},
      {"divisionByZeroInAProcedure",
       "var a;\nprocedure p;\n  var b;\n  procedure q;\n    begin ! a; a := a / b end;\n  call q;\nbegin a := 4; call p end.\n",
       "", "4\n", 5, 23, divisionByZero},
      // The output before the error fills the console's buffer many times.
      {"divisionByZeroAfterMuchOutput",
       "var i;\nbegin\n  while i < 30000 do begin ! i; i := i + 1 end;\n  ! 1 / (i - i)\nend.\n", "", Lines(0, 30000),
       4, 7, divisionByZero},

      // The first operator that overflows stops the program, even where the
      // whole expression would come back into range.
      {"additionOverflow", "const max = 9223372036854775807;\nbegin\n  ! max;\n  ! max + 1 - 1\nend.\n", "",
       "9223372036854775807\n", 4, 9, overflow},
      {"additionOverflowOfReadValues", "var x;\nbegin\n  ? x;\n  ! x + x\nend.\n", "5000000000000000000\n", "", 4, 7,
       overflow},
      {"subtractionOverflow", minimum + "  ! min;\n  ! min - 1 + 1\nend.\n", "", "-9223372036854775808\n", 5, 9,
       overflow},
      {"subtractionOverflowFromZero", "const max = 9223372036854775807;\nbegin\n  ! 0 - max - 2\nend.\n", "", "", 3, 13,
       overflow},
      {"multiplicationOverflow", "var a;\nbegin\n  a := 4294967296;\n  ! a * a\nend.\n", "", "", 4, 7, overflow},
      {"multiplicationOverflowJustPastTheLimit", "begin\n  ! 3037000499 * 3037000499;\n  ! 3037000500 * 3037000500\nend.\n",
       "", "9223372030926249001\n", 3, 16, overflow},
      {"multiplicationOfTheMinimumByMinusOne", minimum + "  ! min * (-1)\nend.\n", "", "", 4, 9, overflow},
      {"negationOverflow", minimum + "  ! -min\nend.\n", "", "", 4, 5, overflow},
      {"negationOverflowAfterAnOperand", minimum + "  min := -min + 1\nend.\n", "", "", 4, 10, overflow},
      {"divisionOverflow", minimum + "  ! min / 2;\n  ! min / (-1)\nend.\n", "", "-4611686018427387904\n", 5, 9,
       overflow},

      // At the read: `?` or the keyword.
      {"badInput", "var x;\nbegin\n  ? x;\n  ! x;\n  read x\nend.\n", "12 abc", "12\n", 5, 3, badInput},
      {"signWithoutDigits", "var x;\nbegin\n  read(x)\nend.\n", "- 5\n", "", 3, 3, badInput},
      {"endOfInput", "var x;\nbegin\n  read(x);\n  ! x;\n  ? x\nend.\n", "4\n", "4\n", 5, 3, endOfInput},
      {"emptyInput", "var x;\nbegin\n  ! 0;\n  ? x\nend.\n", "", "0\n", 4, 3, endOfInput},
      {"onlyBlanksInInput", "var x;\nbegin\n  ? x\nend.\n", " \n\t\n  ", "", 3, 3, endOfInput},
      {"signThenEndOfInput", "var x;\nbegin\n  ? x\nend.\n", "-", "", 3, 3, endOfInput},
      {"inputAboveTheRange", "var x;\nbegin\n  ? x\nend.\n", "9223372036854775808\n", "", 3, 3, outOfRange},
      {"inputBelowTheRange", "var x;\nbegin\n  ? x\nend.\n", "-9223372036854775809\n", "", 3, 3, outOfRange},
      {"inputFarOutOfRange", "var x;\nbegin\n  ? x;\n  ? x\nend.\n", "1 99999999999999999999999999\n", "", 4, 3,
       outOfRange},

      // At the call that would pass the stack's end, never a crash.
      {"endlessRecursion", "procedure p;\n  call p;\nbegin\n  ! 1;\n  call p\nend.\n", "", "1\n", 2, 3, stackOverflow},
      {"endlessRecursionWithLocals",
       "var n;\nprocedure p;\n  var a, b, c, d;\n  begin a := n; n := n + 1; call p end;\nbegin call p end.\n", "", "", 4,
       29, stackOverflow},
  };
}

}  // namespace

// The table is a local static, built when first asked for, so it is ready even for a caller that
// runs during the start-up of another file's globals. The reference stays good until the program's
// statics are destroyed.
const std::vector<ProgramCase>& ProgramCases() {
  static const std::vector<ProgramCase> cases = MakeProgramCases();
  return cases;
}

// Built in the same way, on its own first call: asking for one table does not build the other.
const std::vector<RunErrorCase>& RunErrorCases() {
  static const std::vector<RunErrorCase> cases = MakeRunErrorCases();
  return cases;
}

// The whole line with its line end, ready to compare with what the program reports. With
// "prog.pl0" the first row gives "prog.pl0:4:7: run-time error: division by zero\n". The file's
// name is a parameter, as the rows don't hold one.
std::string RunErrorLine(const std::string& file, const RunErrorCase& c) {
  return file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": run-time error: " + c.message + "\n";
}

}  // namespace programs
