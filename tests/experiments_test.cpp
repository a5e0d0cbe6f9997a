// The experiment programs as a user runs them: vosket4 and vosket6 show the
// file "vosket3", vosket7 probes "test126", vosket3 echoes a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "RunProgram.h"

using namespace testing_support;

namespace {

const std::string greeting = "Hello you all ! ... be ready for the ISO libs tests !\n";
const std::string vosket4Heading = greeting + "trying to open a file and display the content\n\n";
const std::string vosket6Heading = greeting + "trying to open a file and display the content,char by char\n\n";
const std::string vosket7Heading =
    greeting + "trying to open a file and display the content,char by char\ntrying exeptions ...\n";

std::string CountLine(const std::string& field) { return "\n\n nombre de lignes : " + field + "\n"; }
std::string Field(long n) {  // in a field of six
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, ' ') + digits;
}

enum class Fixture { file, none, directory, danglingLink };

// One run of a program that opens a fixed file name in its directory.
struct FileCase {
  const char* name;
  Fixture fixture;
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
  switch (c.fixture) {
    case Fixture::file: dir.Write(p.fileName, c.content); break;
    case Fixture::none: break;
    case Fixture::directory: dir.MakeDir(p.fileName); break;
    case Fixture::danglingLink: dir.Link(p.fileName, "nowhere"); break;
  }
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
    {"empty", Fixture::file, "", vosket4Heading, 0},
    {"lines", Fixture::file, "one\ntwo\nthree\n", vosket4Heading + "one\ntwo\nthree\n", 0},
    {"lastLineWithoutMark", Fixture::file, "a\nb", vosket4Heading + "a\nb\n", 0},
    {"emptyLine", Fixture::file, "a\n\nb\n", vosket4Heading + "a\n\nb\n", 0},
    {"onlyEmptyLines", Fixture::file, "\n\n", vosket4Heading + "\n\n", 0},
    {"lineOfExactly8192", Fixture::file, full + "\nnext\n", vosket4Heading + full + "\nnext\n", 0},
    {"longerLineCutAt8192", Fixture::file, over + "\nnext\n", vosket4Heading + std::string(8192, 'y') + "\nnext\n", 0},
    {"muchLongerLineCutAt8192", Fixture::file, farOver + "\nnext", vosket4Heading + std::string(8192, 'w') + "\nnext\n", 0},
    {"mixedLinesAcrossBuffers", Fixture::file, mixed, vosket4Heading + mixed, 0},
    {"missing", Fixture::none, "", vosket4Heading + "Error\n", 1},
    {"danglingLink", Fixture::danglingLink, "", vosket4Heading + "Error\n", 1},
    {"directory", Fixture::directory, "", vosket4Heading + "Error\n", 1},
};

class Vosket4 : public ::testing::TestWithParam<FileCase> {};
TEST_P(Vosket4, OutputAndStatus) { RunFileCase({"vosket4", "vosket3"}, GetParam()); }
INSTANTIATE_TEST_SUITE_P(LineDisplay, Vosket4, ::testing::ValuesIn(vosket4Cases), CaseName);

// vosket6: character by character, then the count of line marks plus one.

const std::string manyLines(1000000, '\n');

const FileCase vosket6Cases[] = {
    {"empty", Fixture::file, "", vosket6Heading + "fichier ouvert!\n\n" + CountLine("     1"), 0},
    {"linesCountNPlusOne", Fixture::file, "one\ntwo\nthree\n",
     vosket6Heading + "fichier ouvert!\n\none\ntwo\nthree\n" + CountLine("     4"), 0},
    {"lastLineWithoutMarkCountsN", Fixture::file, "one\ntwo",
     vosket6Heading + "fichier ouvert!\n\none\ntwo" + CountLine("     2"), 0},
    {"emptyLinesCount", Fixture::file, "\n\n", vosket6Heading + "fichier ouvert!\n\n\n\n" + CountLine("     3"), 0},
    {"mixedLinesAcrossBuffers", Fixture::file, mixed + "end",
     vosket6Heading + "fichier ouvert!\n\n" + mixed + "end" +
         CountLine(Field(std::count(mixed.begin(), mixed.end(), '\n') + 1)),
     0},
    {"countWiderThanField", Fixture::file, manyLines,
     vosket6Heading + "fichier ouvert!\n\n" + manyLines + CountLine("1000001"), 0},
    {"missing", Fixture::none, "", vosket6Heading + "Error\n" + CountLine("     1"), 1},
    {"danglingLink", Fixture::danglingLink, "", vosket6Heading + "Error\n" + CountLine("     1"), 1},
    {"directory", Fixture::directory, "", vosket6Heading + "Error\n" + CountLine("     1"), 1},
};

class Vosket6 : public ::testing::TestWithParam<FileCase> {};
TEST_P(Vosket6, OutputAndStatus) { RunFileCase({"vosket6", "vosket3"}, GetParam()); }
INSTANTIATE_TEST_SUITE_P(CharacterDisplay, Vosket6, ::testing::ValuesIn(vosket6Cases), CaseName);

// vosket7: the outcome of the open; the file is never read.

const FileCase vosket7Cases[] = {
    {"missingHalts", Fixture::none, "", vosket7Heading + "The file doesn't exist ; halting\n", 255},
    {"danglingLinkHalts", Fixture::danglingLink, "", vosket7Heading + "The file doesn't exist ; halting\n", 255},
    {"readable", Fixture::file, "some text\n", vosket7Heading + "file opened!", 0},
    {"readableEmpty", Fixture::file, "", vosket7Heading + "file opened!", 0},
    {"directory", Fixture::directory, "", vosket7Heading + "Error opening the file\n", 1},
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
    {"emptyInput", "", ""},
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

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
