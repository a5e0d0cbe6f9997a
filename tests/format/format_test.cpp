// korvel fmt as a user runs it: on every program of the tables and on random
// programs the layout keeps the tokens, the tree and the code and is its own
// layout; comments stay where they stand; -w, --check and the statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "KorvelRun.h"
#include "ProgramTable.h"
#include "RandomProgram.h"

using compiler_tests::RunKorvel;
using compiler_tests::SameText;
using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// The tests that name files pass a TempDir's path as dir and write the names in args relative to
// it; those that format a text pass it as input and leave dir out.
Outcome Fmt(const std::vector<std::string>& args, const std::string& input = "",
            const std::filesystem::path& dir = {}) {
  return RunProgram("korvel-fmt", {.args = args, .input = input, .dir = dir});
}

// The formatted source, which must come without a message.
std::string Formatted(const std::string& source) {
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a string. After a failure the caller still gets whatever
  // output there was.
  Outcome o = Fmt({}, source);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  return o.out;
}

// A listing of korvel's with every LINE:COL (and the blank after it) taken
// out; keywords in lower case in the tokens' (their TEXT is as written).
std::string WithoutPlaces(const std::string& listing) {
  std::istringstream in(listing);
  std::string out, line;
  // Gives the index just past the digits that start at i, and i itself when there are none, so a
  // result greater than its argument means that at least one digit was found.
  auto digits = [](const std::string& s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    return j;
  };
  while (std::getline(in, line)) {
    std::string kept;
    for (std::size_t i = 0; i < line.size();) {
      // In "3:14 begin" the first run of digits ends at 1, where the colon is, and the second ends
      // at 4, past its start at 2, so this is a place and the scan goes on from 4. The character
      // before must not be a letter or a digit: otherwise "x12:3" would lose its "12:3", or "2:3"
      // from the middle of a number. The test of i == 0 comes first because line[i - 1] does not
      // exist there.
      std::size_t colon = digits(line, i);
      bool place = (i == 0 || !std::isalnum(static_cast<unsigned char>(line[i - 1]))) && colon > i &&
                   colon < line.size() && line[colon] == ':' && digits(line, colon + 1) > colon + 1;
      if (!place) {
        kept += line[i++];
        continue;
      }
      i = digits(line, colon + 1);
      // One blank goes with the place, so "3:14 begin" becomes "begin" and not " begin". Further
      // blanks are kept and take part in the comparison.
      if (i < line.size() && line[i] == ' ') ++i;
    }
    // The layout writes keywords in lower case, so BEGIN in the source and begin in its layout
    // would otherwise count as different tokens. The prefix is looked for in the line without its
    // places, and lines of other kinds keep their case, so a name whose case changed still shows.
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    if (kept.starts_with("keyword "))
      for (char& c : kept) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Puts a newline after the last line even if the listing had none there.
    out += kept + "\n";
  }
  return out;
}

// The source and its layout: one layout, the same tokens, tree and code.
void ExpectSameProgram(const std::string& source) {
  std::string formatted = Formatted(source);
  // The layout must be a fixed point: if formatting the formatted text moved anything, --check
  // would name a file that -w had just written.
  EXPECT_TRUE(SameText(formatted, Formatted(formatted))) << "formatting twice changes the layout";
  for (const char* listing : {"tokens", "tree", "code"}) {
    // Places are the one thing the layout may change in a listing, so they are taken out of both
    // before the comparison. A failed status of the first run means that the source itself does
    // not compile, one of the second that the layout broke it, and then the formatted text is
    // shown. ASSERT leaves this function only; the calling test goes on.
    Outcome before = RunKorvel({listing}, source), after = RunKorvel({listing}, formatted);
    ASSERT_EQ(before.status, 0) << listing;
    ASSERT_EQ(after.status, 0) << listing << " of\n" << formatted;
    EXPECT_TRUE(SameText(WithoutPlaces(before.out), WithoutPlaces(after.out))) << listing;
  }
}

class FormatTable : public ::testing::TestWithParam<programs::ProgramCase> {};

TEST_P(FormatTable, SameProgramAndOutput) {
  const programs::ProgramCase& c = GetParam();
  SCOPED_TRACE("program:\n" + c.source);
  ExpectSameProgram(c.source);
  // Equal code is not taken as enough here: the layout is also run on the case's input and must
  // print what the table expects of the original.
  Outcome run = RunKorvel({"run"}, Formatted(c.source), c.input);
  EXPECT_TRUE(SameText(c.expectedOut, run.out));
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramTable, FormatTable, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class FormatErrorTable : public ::testing::TestWithParam<programs::RunErrorCase> {};

// These programs too must give all three listings with status 0. They are compared by their
// listings and not run.
TEST_P(FormatErrorTable, SameProgram) { ExpectSameProgram(GetParam().source); }

INSTANTIATE_TEST_SUITE_P(RunErrorTable, FormatErrorTable, ::testing::ValuesIn(programs::RunErrorCases()),
                         [](const auto& info) { return info.param.name; });

class FormatRandom : public ::testing::TestWithParam<int> {};

// The parameter is the number handed to the generator and also ends the test's name, so a failure
// in seed17 comes from Generate(17). The trace shows the source as well.
TEST_P(FormatRandom, SameProgram) {
  random_program::Program p = random_program::Generate(static_cast<std::uint64_t>(GetParam()));
  SCOPED_TRACE("program:\n" + p.source);
  ExpectSameProgram(p.source);
}

// KORVEL_RANDOM_PROGRAMS=N runs N programs instead of the fixed set.
int RandomProgramCount() {
  // atoi gives 0 for a text that is not a number, so an unset, unreadable, zero or negative value
  // falls back to 200.
  const char* count = std::getenv("KORVEL_RANDOM_PROGRAMS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : 200;
}

// Range leaves out its end, hence the 1 added to the count: 200 programs are seeds 1 to 200.
INSTANTIATE_TEST_SUITE_P(RandomPrograms, FormatRandom, ::testing::Range(1, 1 + RandomProgramCount()),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

// The layout's rules, one case each: the source and its layout.
struct LayoutCase {
  // Becomes the last part of the test's name, so gtest wants letters, digits and underscores in
  // it, and no name twice in one table.
  std::string name;
  std::string source;
  // Must itself be a finished layout, since the test formats it again and expects no change.
  std::string expected;
};
// gtest finds this function by its argument's namespace and uses it to show the parameter; without
// it a failure would print the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Things to see in the expected texts: a run of blank lines shrinks to one between declarations
// and vanishes next to begin and end; an else goes with the nearest if; an empty statement leaves
// its semicolon on the line before, as in "x := 3;;". The byte order mark stands in a literal of
// its own because a hex escape takes in all hex digits that follow, and would swallow the "be" of
// "begin".
const LayoutCase layoutCases[] = {
    {"KeywordsStatementsAndOperators",
     "CONST n=10;VAR x,y;BEGIN x:=-n;y:=(x+1)*2;WHILE x<>y DO x:=x+1;IF ODD x THEN WRITE(x)ELSE ! x;"
     "read(y);?y;?(y);!(y) END.",
     "const n = 10;\n"
     "var x, y;\n"
     "begin\n"
     "  x := -n;\n"
     "  y := (x + 1) * 2;\n"
     "  while x <> y do\n"
     "    x := x + 1;\n"
     "  if odd x then\n"
     "    write(x)\n"
     "  else\n"
     "    ! x;\n"
     "  read(y);\n"
     "  ? y;\n"
     "  ? (y);\n"
     "  ! (y)\n"
     "end.\n"},
    {"BeginEndAndElseIf",
     "var x;\nbegin\nif x = 1 then\nbegin x := 2 end\nelse if x = 2 then x := 3 else\nbegin\nx := 4;\nx := 5\nend;\n"
     "while x > 0 do\nbegin\nx := x - 1\nend\nend.\n",
     "var x;\n"
     "begin\n"
     "  if x = 1 then begin\n"
     "    x := 2\n"
     "  end else if x = 2 then\n"
     "    x := 3\n"
     "  else begin\n"
     "    x := 4;\n"
     "    x := 5\n"
     "  end;\n"
     "  while x > 0 do begin\n"
     "    x := x - 1\n"
     "  end\n"
     "end.\n"},
    {"NestedProceduresAndBlankLines",
     "var x;\n\n\n\nprocedure p;\nconst c = 1;\nprocedure q;\nx := c;\nbegin\n\ncall q\n\nend;\n"
     "procedure r; ! 1;\n\nbegin call p; call r end.\n",
     "var x;\n"
     "\n"
     "procedure p;\n"
     "  const c = 1;\n"
     "  procedure q;\n"
     "    x := c;\n"
     "begin\n"
     "  call q\n"
     "end;\n"
     "procedure r;\n"
     "  ! 1;\n"
     "\n"
     "begin\n"
     "  call p;\n"
     "  call r\n"
     "end.\n"},
    {"DanglingElseAndEmptyStatements", "var x; begin if x = 0 then if x = 1 then x := 2 else x := 3; ; x := 1; end.",
     "var x;\n"
     "begin\n"
     "  if x = 0 then\n"
     "    if x = 1 then\n"
     "      x := 2\n"
     "    else\n"
     "      x := 3;;\n"
     "  x := 1;\n"
     "end.\n"},
    {"StatementAsTheProgram", "  ! 1   .", "! 1.\n"},
    {"ByteOrderMarkStays", "\xEF\xBB\xBF BEGIN ! 1 END.",
     "\xEF\xBB\xBF"
     "begin\n  ! 1\nend.\n"},
};

// Serves two tables: the layout's rules and the places of comments.
class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, AsTheRulesSay) {
  const LayoutCase& c = GetParam();
  EXPECT_TRUE(SameText(c.expected, Formatted(c.source)));
  EXPECT_TRUE(SameText(c.expected, Formatted(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Rules, Layout, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return info.param.name; });

// Comments in the places that are hard to keep: each stays between the
// tokens it stood between, at the end of the line it ended or on a line of
// its own, with a space on each side on its line.
const LayoutCase commentCases[] = {
    {"EndOfLine", "var x; (* x counts *)\nbegin x := 1 (* set *) end. (* done *)",
     "var x; (* x counts *)\nbegin\n  x := 1 (* set *)\nend. (* done *)\n"},
    {"OwnLineAtTheStatementsDepth", "var x;\nbegin\n(* first *)\nx := 1;\n        (* second *)\nx := 2\nend.",
     "var x;\nbegin\n  (* first *)\n  x := 1;\n  (* second *)\n  x := 2\nend.\n"},
    {"InsideAnExpression", "var x;\nbegin x := (* one *) 1 + {two}2 end.",
     "var x;\nbegin\n  x := (* one *) 1 + {two} 2\nend.\n"},
    {"OwnLineInsideAnExpression", "var x;\nbegin x := 1 +\n(* more *)\n2 end.",
     "var x;\nbegin\n  x := 1 +\n    (* more *)\n    2\nend.\n"},
    {"EndsALineTheLayoutWouldGoOn", "var x, (* the first *)\n y;\nbegin x := 1; (* one *) y := 2 end.",
     "var x, (* the first *)\n  y;\nbegin\n  x := 1; (* one *)\n  y := 2\nend.\n"},
    {"BeforeEndStaysWithTheStatements", "var x;\nbegin\nx := 1\n(* last *)\nend.",
     "var x;\nbegin\n  x := 1\n  (* last *)\nend.\n"},
    {"AfterBegin", "var x;\nbegin (* body *)\nx := 1 end.", "var x;\nbegin (* body *)\n  x := 1\nend.\n"},
    {"BeforeElse", "var x;\nbegin if x = 1 then x := 2 (* two *) else x := 3 end.",
     "var x;\nbegin\n  if x = 1 then\n    x := 2 (* two *)\n  else\n    x := 3\nend.\n"},
    {"BetweenEndAndElse", "var x;\nbegin if x = 1 then begin x := 2 end\n(* otherwise *)\nelse x := 3 end.",
     "var x;\nbegin\n  if x = 1 then begin\n    x := 2\n  end\n  (* otherwise *)\n  else\n    x := 3\nend.\n"},
    {"BetweenThenAndBegin", "var x;\nbegin if x = 1 then (* so *)\nbegin x := 2 end end.",
     "var x;\nbegin\n  if x = 1 then (* so *)\n  begin\n    x := 2\n  end\nend.\n"},
    {"FirstAndLast", "(* head *)\n\n! 1.\n\n(* tail *)\n", "(* head *)\n\n! 1.\n\n(* tail *)\n"},
    {"BeforeTheFinalPeriod", "begin ! 1 end (* the end *).", "begin\n  ! 1\nend (* the end *) .\n"},
    {"OwnLineBeforeTheFinalPeriod", "begin ! 1 end\n(* the end *)\n.", "begin\n  ! 1\nend\n  (* the end *)\n  .\n"},
    {"ManyLinesKeepTheirLines", "var x;\nbegin\n    (* a\n       b *)   x := 1\nend.",
     "var x;\nbegin\n  (* a\n       b *) x := 1\nend.\n"},
    {"InADeclaration", "const (* c *) a = (* one *) 1 {end};\n! a.", "const (* c *) a = (* one *) 1 {end} ;\n! a.\n"},
    {"MarksOfTheOtherKindInside", "{ (* } (* { *)\n! 1.", "{ (* } (* { *)\n! 1.\n"},
    {"CrLfAndBlanksAtLineEnds", "(* a  \r\n b *)\r\n! 1. \r\n", "(* a\n b *)\n! 1.\n"},
    {"BlankLinesBetweenComments", "var x;\nbegin\n\n(* a *)\n\n\n(* b *)\nx := 1\nend.",
     "var x;\nbegin\n  (* a *)\n\n  (* b *)\n  x := 1\nend.\n"},
};

// In these cases the inner lines of a comment keep their indentation, as "       b *)" does, but
// lose blanks and carriage returns at their ends. A comment before a token that would normally
// stand close gets its space too, so "end." becomes "end (* the end *) .". One inside an
// unfinished statement goes one level deeper than the statement, and so does the rest of the
// statement after it.
INSTANTIATE_TEST_SUITE_P(Comments, Layout, ::testing::ValuesIn(commentCases),
                         [](const auto& info) { return info.param.name; });

// A program with mistakes is not formatted: korvel's messages, status 1;
// in colour when asked, as korvel's are.
TEST(FormatMistakes, ReportedAsKorvelReportsThem) {
  // The mistake is the missing semicolon after "x := 1".
  const std::string wrong = "var x;\nbegin\n  x := 1\n  y := 2\nend.\n";
  Outcome expected = RunKorvel({"check"}, wrong);
  TempDir dir;
  dir.Write("prog.pl0", wrong);
  Outcome o = Fmt({"prog.pl0"}, "", dir.path());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, expected.err);
  // Without this, two empty outputs would count as agreement.
  EXPECT_NE(o.err, "");
  EXPECT_EQ(o.status, 1);
  o = Fmt({"-w", "prog.pl0"}, "", dir.path());
  EXPECT_EQ(o.err, expected.err);
  EXPECT_EQ(o.status, 1);
  // With -w a program with mistakes must leave its file exactly as it was.
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "prog.pl0"), wrong);
  o = Fmt({"--color=always", "prog.pl0"}, "", dir.path());
  EXPECT_EQ(o.err, RunKorvel({"check", "--color=always"}, wrong).err);
  // Shows that the option had an effect; if both programs ignored it, the comparison before would
  // still hold.
  EXPECT_NE(o.err, expected.err);
}

// A pair: tidy is the layout of messy. Most tests below write one and look for the other, so
// change them together.
const std::string messy = "BEGIN ! 1 END.";
const std::string tidy = "begin\n  ! 1\nend.\n";

// lstat describes a symbolic link itself and not its target, which the link test relies on. The
// result holds the file type beside the permissions, so comparing permissions needs the mask
// 07777.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode;
}

TEST(FormatRewrite, KeepsEachFilesMode) {
  TempDir dir;
  // The modes differ in the bits that a newly made file could easily get wrong: group read without
  // other read, execute bits, and no write permission even for the owner. They are set with chmod
  // because, unlike a mode given on creation, it is not cut down by the umask.
  const std::pair<const char*, mode_t> files[] = {{"a.pl0", 0640}, {"b.pl0", 0755}, {"c.pl0", 0400}};
  for (auto [name, mode] : files) {
    dir.Write(name, messy);
    ASSERT_EQ(::chmod((dir.path() / name).c_str(), mode), 0);
  }
  Outcome o = Fmt({"-w", "a.pl0", "b.pl0", "c.pl0"}, "", dir.path());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  for (auto [name, mode] : files) {
    EXPECT_EQ(testing_support::ReadFile(dir.path() / name), tidy) << name;
    EXPECT_EQ(ModeOf(dir.path() / name) & 07777, mode) << name;
  }
  // Nothing but the files is left in their directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(FormatRewrite, LeavesAFileInItsLayoutAlone) {
  TempDir dir;
  dir.Write("p.pl0", tidy);
  struct stat before, after;
  ASSERT_EQ(::stat((dir.path() / "p.pl0").c_str(), &before), 0);
  EXPECT_EQ(Fmt({"-w", "p.pl0"}, "", dir.path()).status, 0);
  ASSERT_EQ(::stat((dir.path() / "p.pl0").c_str(), &after), 0);
  // A file put in place of the old one would have another inode number, so equal numbers show that
  // it was not replaced.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(FormatRewrite, ThroughASymbolicLinkRewritesItsTarget) {
  TempDir dir;
  dir.MakeDir("src");
  dir.Write("src/p.pl0", messy);
  dir.Link("link.pl0", "src/p.pl0");
  EXPECT_EQ(Fmt({"-w", "link.pl0"}, "", dir.path()).status, 0);
  // Replacing the path as given would leave a regular file where the link was and the target
  // unchanged; both are checked.
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.path() / "link.pl0")));
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "src/p.pl0"), tidy);
}

TEST(FormatRewrite, RefusesAFileWithHardLinksAndGoesOn) {
  TempDir dir;
  dir.Write("p.pl0", messy);
  dir.Write("q.pl0", messy);
  // The second name brings the link count to the 2 that the message gives. q.pl0 comes after the
  // refused file, so finding it tidy proves that the run went on, while the status still tells of
  // the refusal.
  ASSERT_EQ(::link((dir.path() / "p.pl0").c_str(), (dir.path() / "other.pl0").c_str()), 0);
  Outcome o = Fmt({"-w", "p.pl0", "q.pl0"}, "", dir.path());
  EXPECT_EQ(o.err, "korvel: cannot rewrite 'p.pl0': it has 2 hard links, which rewriting it would part\n");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "p.pl0"), messy);
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "q.pl0"), tidy);
}

TEST(FormatCheck, NamesTheFilesThatWouldChange) {
  TempDir dir;
  dir.Write("messy.pl0", messy);
  dir.Write("tidy.pl0", tidy);
  Outcome o = Fmt({"--check", "messy.pl0", "tidy.pl0"}, "", dir.path());
  EXPECT_EQ(o.out, "messy.pl0\n");
  EXPECT_EQ(o.status, 1);
  // --check reports and writes nothing back.
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "messy.pl0"), messy);
  o = Fmt({"--check", "tidy.pl0"}, "", dir.path());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.status, 0);
  o = Fmt({"--check"}, messy);
  EXPECT_EQ(o.out, "<stdin>\n");
  EXPECT_EQ(o.status, 1);
}

TEST(FormatCommandLine, StandardInputAndFiles) {
  EXPECT_EQ(Fmt({"-"}, messy).out, tidy);
  TempDir dir;
  dir.Write("a.pl0", messy);
  // The missing file stands between two good ones: both are still written out, one straight after
  // the other, and the later success does not clear status 2.
  Outcome o = Fmt({"a.pl0", "missing.pl0", "a.pl0"}, "", dir.path());
  EXPECT_EQ(o.out, tidy + tidy);
  EXPECT_EQ(o.err, "korvel: cannot open 'missing.pl0': No such file or directory\n");
  EXPECT_EQ(o.status, 2);
}

TEST(FormatCommandLine, MistakesNamedBeforeTheUsage) {
  const std::string usage = "usage: korvel fmt [-w | --check] [--color[=WHEN]] [FILE...]\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--write", "a.pl0"}, "korvel: fmt: unknown option '--write'\n"},
      {{"-w", "--check", "a.pl0"}, "korvel: fmt: -w and --check cannot go together\n"},
      {{"-w"}, "korvel: fmt: -w rewrites files; standard input cannot be rewritten\n"},
      {{"--color=blue"}, "korvel: fmt: --color takes 'auto', 'always' or 'never', not 'blue'\n"},
  };
  // Standard input holds a good program each time, so the empty output shows that a mistake in the
  // options stops the run before anything is formatted.
  for (const auto& [args, message] : cases) {
    Outcome o = Fmt(args, messy);
    EXPECT_EQ(o.err, message + usage);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 2);
  }
  // After "--" the text "-w" is a file name, so the complaint is about opening it and no usage
  // follows.
  Outcome o = Fmt({"--", "-w"}, "");
  EXPECT_EQ(o.err, "korvel: cannot open '-w': No such file or directory\n");
}

// The same command as a subcommand of korvel: the options, the output and the status must come
// through unchanged.
TEST(FormatCommandLine, ThroughKorvel) {
  TempDir dir;
  dir.Write("p.pl0", messy);
  Outcome o = RunProgram("korvel", {.args = {"fmt", "--check", "p.pl0"}, .dir = dir.path()});
  EXPECT_EQ(o.out, "p.pl0\n");
  EXPECT_EQ(o.status, 1);
  o = RunProgram("korvel", {.args = {"fmt", "-w", "p.pl0"}, .dir = dir.path()});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "p.pl0"), tidy);
}

}  // namespace
