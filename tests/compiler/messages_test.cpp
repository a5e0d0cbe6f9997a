// The messages as a user sees them, byte for byte, through the real korvel:
// the byte-order mark, UTF-8 in the line shown and the caret under its
// character, each warning and its switches, colour on and off, at a
// terminal and not.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "KorvelRun.h"

using namespace compiler_tests;

namespace {

struct MessageCase {
  std::string name;
  std::vector<std::string> args;  // before the source file
  std::string source;
  std::string err;
  std::string out = "";
  int status = 0;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// A program with one warning of each kind, in the order of the source.
const std::string everyWarning =
    "const unused = 1, used = 2;\n"
    "var never, zero, set;\n"
    "procedure lonely; call lonely;\n"
    "procedure helper; set := used;\n"
    "begin call helper; ! zero + set end.\n";
const std::string everyWarningMessages =
    "prog.pl0:1:7: warning: constant 'unused' is never used\n"
    "const unused = 1, used = 2;\n"
    "      ^\n"
    "prog.pl0:2:5: warning: variable 'never' is never used\n"
    "var never, zero, set;\n"
    "    ^\n"
    "prog.pl0:2:12: warning: variable 'zero' is read but never assigned: its value is always 0\n"
    "var never, zero, set;\n"
    "           ^\n"
    "prog.pl0:3:11: warning: procedure 'lonely' is never called\n"
    "procedure lonely; call lonely;\n"
    "          ^\n";

std::string AsErrors(std::string text) {
  for (std::size_t at = text.find("warning:"); at != std::string::npos; at = text.find("warning:", at))
    text.replace(at, 8, "error:");
  return text;
}

// The escape sequences that clang draws with.
const std::string bold = "\033[1m", plain = "\033[0m", red = "\033[0;1;31m", magenta = "\033[0;1;35m",
                  cyan = "\033[0;1;36m", green = "\033[0;1;32m";

const MessageCase messageCases[] = {
    // The byte-order mark is passed over: columns count from after it, and the line shows without it.
    {"byteOrderMark", {"run"}, "\xEF\xBB\xBFvar x;\nbegin x := 1; ! x end.\n", "", "1\n"},
    {"byteOrderMarkBeforeAMistake", {"check"}, "\xEF\xBB\xBF" "begin ! 1 @ end.\n",
     "prog.pl0:1:11: error: unexpected character '@'\n"
     "begin ! 1 @ end.\n"
     "          ^\n",
     "", 1},

    // UTF-8 shows as written, a character one place before the caret; the column counts bytes.
    {"utf8CommentOnTheLineOfAMistake", {"check"}, "begin (* d\xC3\xA9j\xC3\xA0 vu, \xE6\x97\xA5\xE6\x9C\xAC *) ! 1 + end.\n",
     "prog.pl0:1:36: error: expected an expression\n"
     "begin (* d\xC3\xA9j\xC3\xA0 vu, \xE6\x97\xA5\xE6\x9C\xAC *) ! 1 + end.\n"
     "                             ^\n",
     "", 1},
    {"utf8LetterOutsideAComment", {"check"}, "var x; begin x := 1 \xC3\xA9 end.\n",
     "prog.pl0:1:21: error: unexpected character '\xC3\xA9'\n"
     "var x; begin x := 1 \xC3\xA9 end.\n"
     "                    ^\n",
     "", 1},
    // A C1 control, a byte of no character, a C0 control and a bidirectional override: '?' each.
    {"controlsShowAsQuestionMarks", {"check"}, "(* \xC2\x85\xFF\x01\xE2\x80\xAE *) ! 1 + .\n",
     "prog.pl0:1:20: error: expected an expression\n"
     "(* ???? *) ! 1 + .\n"
     "                ^\n",
     "", 1},

    // Warnings: status unchanged, the program still runs, its output after them.
    {"everyWarning", {"check"}, everyWarning, everyWarningMessages},
    {"warningsThenTheRun", {"run"}, everyWarning, everyWarningMessages, "2\n"},
    {"warningsOff", {"run", "-w"}, everyWarning, "", "2\n"},
    {"warningsAreErrors", {"run", "-Werror"}, everyWarning, AsErrors(everyWarningMessages), "", 1},
    {"warningsAreErrorsInACheck", {"check", "-Werror"}, everyWarning, AsErrors(everyWarningMessages), "", 1},
    {"warningsOffBeforeWerror", {"run", "-w", "-Werror"}, everyWarning, "", "2\n"},
    {"warningsOffAfterWerror", {"run", "-Werror", "-w"}, everyWarning, "", "2\n"},
    {"warningsInTheTree", {"tree"}, "var x; .", "prog.pl0:1:5: warning: variable 'x' is never used\nvar x; .\n    ^\n",
     "program 1:1\n  variable 1:5 x\n  empty\n"},
    // A name hidden by an inner one, and a local of a procedure, are each their own.
    {"eachDeclarationOnItsOwn", {"check"},
     "var x;\nprocedure p;\n  var x, y;\n  begin x := 1; ! x end;\nbegin call p end.\n",
     "prog.pl0:3:10: warning: variable 'y' is never used\n"
     "  var x, y;\n"
     "         ^\n"
     "prog.pl0:1:5: warning: variable 'x' is never used\n"
     "var x;\n"
     "    ^\n"},
    // Used in every way that counts: read by '?', called by a sibling and from a nested procedure.
    {"nothingToWarnOf", {"check"},
     "const c = 3;\nvar x;\nprocedure a; ! x;\nprocedure b;\n  procedure inner; call a;\n  call inner;\n"
     "begin ? x; call b; ! c end.\n",
     ""},
    // After a mistake a name may be unused because of it: no warning follows one.
    {"noWarningAfterAMistake", {"check"}, "var x; begin ! 1 @ end.\n",
     "prog.pl0:1:18: error: unexpected character '@'\nvar x; begin ! 1 @ end.\n                 ^\n", "", 1},
    // A keyword may follow a number without a blank.
    {"keywordRightAfterANumber", {"run"}, "var x; begin x := 1; if x = 1then ! x end.\n", "", "1\n"},
    {"habitInTheTokens", {"tokens"}, "x != 1",
     "prog.pl0:1:3: error: unexpected '!=': use '#' or '<>' for 'not equal'\nx != 1\n  ^\n",
     "1:1 identifier x\n1:3 symbol !=\n1:6 number 1\n", 1},

    // Colour as clang draws it: bold place, the severity in its colour, bold text (a note's plain), a green caret.
    {"colourOfAnErrorAndItsNote", {"check", "--color=always"}, "var x, x; .\n",
     bold + "prog.pl0:1:8: " + plain + red + "error: " + plain + bold + "'x' is already declared in this block" + plain +
         "\nvar x, x; .\n" + green + "       ^" + plain + "\n" + bold + "prog.pl0:1:5: " + plain + cyan + "note: " +
         plain + "'x' was declared here" + plain + "\nvar x, x; .\n" + green + "    ^" + plain + "\n",
     "", 1},
    {"colourOfAWarning", {"check", "--color"}, "var x; .\n",
     bold + "prog.pl0:1:5: " + plain + magenta + "warning: " + plain + bold + "variable 'x' is never used" + plain +
         "\nvar x; .\n" + green + "    ^" + plain + "\n"},
    {"colourNever", {"check", "--color=never"}, "var x; .\n",
     "prog.pl0:1:5: warning: variable 'x' is never used\nvar x; .\n    ^\n"},
    {"colourAutomaticIntoAPipe", {"check", "--color=auto"}, "var x; .\n",
     "prog.pl0:1:5: warning: variable 'x' is never used\nvar x; .\n    ^\n"},
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, AreExactlyAsShown) {
  const MessageCase& c = GetParam();
  testing_support::Outcome o = RunKorvel(c.args, c.source);
  EXPECT_TRUE(SameText(c.err, o.err));
  EXPECT_TRUE(SameText(c.out, o.out));
  EXPECT_EQ(o.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Table, Messages, ::testing::ValuesIn(messageCases),
                         [](const auto& info) { return info.param.name; });

// With both outputs in one file, as `2>&1` has them, the warnings come first.
TEST(Warnings, ComeBeforeTheOutput) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, everyWarning);
  auto both = testing_support::File(dir.path() / "both", O_WRONLY | O_CREAT | O_APPEND);
  testing_support::Outcome o =
      testing_support::RunProgram("korvel", {.args = {"run", sourceFile}, .dir = dir.path(), .out = both, .err = both});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameText(everyWarningMessages + "2\n", testing_support::ReadFile(dir.path() / "both")));
}

// run --native and build compile through the same front end.
TEST(Warnings, InTheNativeWays) {
  try {
    testing_support::ProgramPath("korvel-native");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "native code was left out of this build";
  }
  testing_support::Outcome jit = RunKorvel({"run", "--native"}, everyWarning);
  EXPECT_TRUE(SameText(everyWarningMessages, jit.err));
  EXPECT_EQ(jit.out, "2\n");
  EXPECT_EQ(jit.status, 0);
  testing_support::Outcome build = RunKorvel({"build", "-Werror", "-o", "prog"}, everyWarning);
  EXPECT_TRUE(SameText(AsErrors(everyWarningMessages), build.err));
  EXPECT_EQ(build.status, 1);
}

// Standard error on a pseudo-terminal of the test's, in raw mode so that its
// bytes arrive as written.
class ErrorTerminal {
public:
  ErrorTerminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios mode;
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
  }
  ~ErrorTerminal() {
    close(master_);
    close(slave_);
  }
  int Slave() const { return slave_; }
  // What the program wrote, once it has ended.
  std::string Written() {
    std::string text;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 200) > 0) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

private:
  int master_ = -1, slave_ = -1;
};

// The environment variable, unset for the life of this value and set back after.
class Unset {
public:
  explicit Unset(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    unsetenv(name);
  }
  ~Unset() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Colour, AtATerminalUnlessSaidOtherwise) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    bool coloured;
  };
  const Case cases[] = {
      {{"check"}, {"TERM=xterm"}, true},
      {{"check", "--color=never"}, {"TERM=xterm"}, false},
      {{"check"}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {{"check"}, {"TERM=xterm", "NO_COLOR="}, false},  // any value
      {{"check", "--color=always"}, {"TERM=xterm", "NO_COLOR=1"}, true},
      {{"check"}, {"TERM=dumb"}, false},
  };
  Unset noColour("NO_COLOR");
  testing_support::TempDir dir;
  dir.Write(sourceFile, "var x; .\n");
  const std::string coloured = bold + "prog.pl0:1:5: " + plain + magenta + "warning: " + plain + bold +
                               "variable 'x' is never used" + plain + "\nvar x; .\n" + green + "    ^" + plain + "\n";
  const std::string uncoloured = "prog.pl0:1:5: warning: variable 'x' is never used\nvar x; .\n    ^\n";
  for (const Case& c : cases) {
    ErrorTerminal terminal;
    std::vector<std::string> args = c.args;
    args.push_back(sourceFile);
    testing_support::Outcome o = testing_support::RunProgram(
        "korvel", {.args = args,
                   .dir = dir.path(),
                   .err = testing_support::Descriptor(terminal.Slave()),
                   .environment = c.environment});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameText(c.coloured ? coloured : uncoloured, terminal.Written()))
        << ::testing::PrintToString(c.args) << " " << ::testing::PrintToString(c.environment);
  }
}

// Each of many warnings on a long source shows its own line.
TEST(Warnings, ManyOnALongSource) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "var v" + std::to_string(i) + ";\n";
  source += ".\n";
  testing_support::Outcome o = RunKorvel({"check"}, source);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 3 * 20000);
  EXPECT_NE(o.err.find("prog.pl0:20000:5: warning: variable 'v19999' is never used\nvar v19999;\n    ^\n"),
            std::string::npos);
}

}  // namespace
