// The experiment programs as a user runs them: vosket4 and vosket6 show the
// file "vosket3", vosket7 probes "test126", vosket3 echoes a number. An input
// that cannot be opened, and a standard input that is closed or empty, are
// fault tables of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "RunProgram.h"
#include "Subjects.h"

using namespace testing_support;
using subjects::vosket4Heading;
using subjects::vosket6Heading;
using subjects::vosket7Heading;

namespace {

std::string CountLine(const std::string& field) { return "\n\n nombre de lignes : " + field + "\n"; }
std::string Field(long n) {  // in a field of six
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, ' ') + digits;
}

// One run of a program that opens a fixed file name in its directory.
struct FileCase {
  const char* name;
  std::string content;
  std::string expectedOut;
  int status;
};

struct FileProgram {
  const char* program;
  const char* fileName;
};

void RunFileCase(const FileProgram& p, const FileCase& c) {
  TempDir dir;
  dir.Write(p.fileName, c.content);
  Outcome o = RunProgram(p.program, {.input = "", .dir = dir.path()});
  EXPECT_TRUE(o.out == c.expectedOut) << "stdout differs; got " << o.out.size() << " bytes, expected "
                                      << c.expectedOut.size() << "\n" << o.out.substr(0, 400);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, c.status);
}

std::string CaseName(const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; }
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// vosket4: line by line.

const std::string full(8192, 'x');
const std::string over = std::string(8192, 'y') + "zzz";
const std::string farOver = std::string(8192, 'w') + std::string(300000, 'v');  // past a buffer refill

// Lines of 0 to 40 characters, over 300 KB: short lines and lines a little
// longer than the probe for short ones, with marks on each side of the ends
// of the input buffer.
std::string MixedLines() {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += std::string(static_cast<std::size_t>(i * 7 % 41), 'a' + i % 26) + '\n';
  return text;
}
const std::string mixed = MixedLines();

const FileCase vosket4Cases[] = {
    {"empty", "", vosket4Heading, 0},
    {"lines", "one\ntwo\nthree\n", vosket4Heading + "one\ntwo\nthree\n", 0},
    {"lastLineWithoutMark", "a\nb", vosket4Heading + "a\nb\n", 0},
    {"emptyLine", "a\n\nb\n", vosket4Heading + "a\n\nb\n", 0},
    {"onlyEmptyLines", "\n\n", vosket4Heading + "\n\n", 0},
    {"lineOfExactly8192", full + "\nnext\n", vosket4Heading + full + "\nnext\n", 0},
    {"longerLineCutAt8192", over + "\nnext\n", vosket4Heading + std::string(8192, 'y') + "\nnext\n", 0},
    {"muchLongerLineCutAt8192", farOver + "\nnext", vosket4Heading + std::string(8192, 'w') + "\nnext\n", 0},
    {"mixedLinesAcrossBuffers", mixed, vosket4Heading + mixed, 0},
};

class Vosket4 : public ::testing::TestWithParam<FileCase> {};
TEST_P(Vosket4, OutputAndStatus) { RunFileCase({"vosket4", "vosket3"}, GetParam()); }
INSTANTIATE_TEST_SUITE_P(LineDisplay, Vosket4, ::testing::ValuesIn(vosket4Cases), CaseName);

// vosket6: character by character, then the count of line marks plus one.

const std::string manyLines(1000000, '\n');

const FileCase vosket6Cases[] = {
    {"empty", "", vosket6Heading + "fichier ouvert!\n\n" + CountLine("     1"), 0},
    {"linesCountNPlusOne", "one\ntwo\nthree\n",
     vosket6Heading + "fichier ouvert!\n\none\ntwo\nthree\n" + CountLine("     4"), 0},
    {"lastLineWithoutMarkCountsN", "one\ntwo",
     vosket6Heading + "fichier ouvert!\n\none\ntwo" + CountLine("     2"), 0},
    {"emptyLinesCount", "\n\n", vosket6Heading + "fichier ouvert!\n\n\n\n" + CountLine("     3"), 0},
    {"mixedLinesAcrossBuffers", mixed + "end",
     vosket6Heading + "fichier ouvert!\n\n" + mixed + "end" +
         CountLine(Field(std::count(mixed.begin(), mixed.end(), '\n') + 1)),
     0},
    {"countWiderThanField", manyLines,
     vosket6Heading + "fichier ouvert!\n\n" + manyLines + CountLine("1000001"), 0},
};

class Vosket6 : public ::testing::TestWithParam<FileCase> {};
TEST_P(Vosket6, OutputAndStatus) { RunFileCase({"vosket6", "vosket3"}, GetParam()); }
INSTANTIATE_TEST_SUITE_P(CharacterDisplay, Vosket6, ::testing::ValuesIn(vosket6Cases), CaseName);

// vosket7: the outcome of the open; the file is never read.

const FileCase vosket7Cases[] = {
    {"readable", "some text\n", vosket7Heading + "file opened!", 0},
    {"readableEmpty", "", vosket7Heading + "file opened!", 0},
};

class Vosket7 : public ::testing::TestWithParam<FileCase> {};
TEST_P(Vosket7, OutputAndStatus) { RunFileCase({"vosket7", "test126"}, GetParam()); }
INSTANTIATE_TEST_SUITE_P(OpenProbe, Vosket7, ::testing::ValuesIn(vosket7Cases), CaseName);

// vosket3: a number in a field of five, no line end; bad input goes to the
// default error report.

struct NumberCase {
  const char* name;
  std::string input;
  std::string expectedOut;  // empty: bad input
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

const NumberCase numberCases[] = {
    {"positive", "42\n", "   42"},
    {"negative", "-7\n", "   -7"},
    {"plusSign", "+5\n", "    5"},
    {"widerThanField", "123456\n", "123456"},
    {"mostNegative", "-2147483648\n", "-2147483648"},
    {"mostPositive", "2147483647\n", "2147483647"},
    {"leadingBlanks", "  12\n", "   12"},
    {"leadingTabsAndLineEnds", "\t\n\n 12", "   12"},
    {"stopsAtNonDigit", "12abc\n", "   12"},
    {"onlyFirstNumber", "3 4\n", "    3"},
    {"justPastMostPositive", "2147483648\n", ""},
    {"justPastMostNegative", "-2147483649\n", ""},
    {"farOutOfRange", "99999999999999999999999\n", ""},
    {"letters", "abc\n", ""},
    {"signWithoutDigits", "-\n", ""},
    {"onlyBlanks", "   \n\t\n", ""},
};

class Vosket3 : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Vosket3, OutputErrorAndStatus) {
  const NumberCase& c = GetParam();
  TempDir dir;
  Outcome o = RunProgram("vosket3", {.input = c.input, .dir = dir.path()});
  EXPECT_EQ(o.out, c.expectedOut);
  if (c.expectedOut.empty()) {
    EXPECT_EQ(o.err.rfind("vosket3: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.back(), '\n') << o.err;
    EXPECT_EQ(o.status, 1);
  } else {
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(IntegerEcho, Vosket3, ::testing::ValuesIn(numberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped examples are what the programs find when run in examples/.

TEST(Examples, ProgramsRunOnTheShippedFiles) {
  const std::filesystem::path examples = KORVEL_EXAMPLES_DIR;
  const std::string text = ReadFile(examples / "vosket3");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  const auto lines = std::count(text.begin(), text.end(), '\n');

  Outcome o4 = RunProgram("vosket4", {.input = "", .dir = examples});
  EXPECT_EQ(o4.out, vosket4Heading + text);
  EXPECT_EQ(o4.status, 0);

  Outcome o6 = RunProgram("vosket6", {.input = "", .dir = examples});
  std::string count = std::to_string(lines + 1);
  EXPECT_EQ(o6.out, vosket6Heading + "fichier ouvert!\n\n" + text + CountLine(std::string(6 - count.size(), ' ') + count));
  EXPECT_EQ(o6.status, 0);

  Outcome o7 = RunProgram("vosket7", {.input = "", .dir = examples});
  EXPECT_EQ(o7.out, vosket7Heading + "file opened!");
  EXPECT_EQ(o7.status, 0);
}

}  // namespace
