// korvel1 as a user runs it: banner, then the listing of test1.pl0 or the
// report of why it could not be opened.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "RunProgram.h"

using namespace testing_support;
using namespace std::string_literals;

namespace {

const std::string banner =
    "PL0 compiler from Tobri book 'Algorithms and Data Structures'\n"
    "Korvel <korvel@example.org>\n"
    "\n";

enum class Fixture { file, none, directory, danglingLink };

struct ListingCase {
  const char* name;
  Fixture fixture;
  std::string content;
  std::vector<std::string> args;
  std::optional<std::string> input;
  std::string expectedAfterBanner;
  int status;
};

std::string Listed(const std::string& content) { return "file opened!\n\n" + content; }

const std::string missing = "Sorry, this file doesn't exist ; halting\n";

const ListingCase cases[] = {
    {"normal", Fixture::file, "var x;\nbegin x := 1 end.\n", {}, std::nullopt,
     Listed("var x;\nbegin x := 1 end.\n"), 0},
    {"empty", Fixture::file, "", {}, std::nullopt, Listed(""), 0},
    {"lastLineWithoutMark", Fixture::file, "a\nb", {}, std::nullopt, Listed("a\nb"), 0},
    {"emptyLines", Fixture::file, "\n\n\n", {}, std::nullopt, Listed("\n\n\n"), 0},
    {"crlfAndNul", Fixture::file, "a\r\nb\0c\r\n"s, {}, std::nullopt, Listed("a\r\nb\0c\r\n"s), 0},
    {"missing", Fixture::none, "", {}, std::nullopt, missing, 1},
    {"danglingLink", Fixture::danglingLink, "", {}, std::nullopt, missing, 1},
    {"directory", Fixture::directory, "", {}, std::nullopt, "Error\n", 1},
    {"argumentsAndInputIgnored", Fixture::file, "x\n", {"alpha", "-v", ""}, "answer\n", Listed("x\n"), 0},
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, OutputAndStatus) {
  const ListingCase& c = GetParam();
  TempDir dir;
  switch (c.fixture) {
    case Fixture::file: dir.Write("test1.pl0", c.content); break;
    case Fixture::none: break;
    case Fixture::directory: dir.MakeDir("test1.pl0"); break;
    case Fixture::danglingLink: dir.Link("test1.pl0", "nowhere.pl0"); break;
  }
  Outcome o = RunProgram("korvel1", {.args = c.args, .input = c.input, .dir = dir.path()});
  EXPECT_EQ(o.out, banner + c.expectedAfterBanner);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Korvel1, Listing, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte value passes through unchanged, across buffer refills.
TEST(Korvel1Listing, LargeBinaryFileIsListedByteForByte) {
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 7 + i / 256) % 256);
  TempDir dir;
  dir.Write("test1.pl0", content);
  Outcome o = RunProgram("korvel1", {.input = "", .dir = dir.path()});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out == banner + Listed(content)) << "output differs; sizes " << o.out.size();
}

// /proc/self/mem is a regular file whose first bytes cannot be read: the read
// error goes to the default error report, after what was already written.
TEST(Korvel1Listing, AReadErrorIsReportedWithStatus1) {
  TempDir dir;
  dir.Link("test1.pl0", "/proc/self/mem");
  Outcome o = RunProgram("korvel1", {.input = "", .dir = dir.path()});
  EXPECT_EQ(o.out, banner + "file opened!\n\n");
  EXPECT_EQ(o.err, "korvel1: read error on test1.pl0: Input/output error\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace
