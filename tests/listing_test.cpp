// korvel1 as a user runs it: banner, then the listing of test1.pl0. An input
// that cannot be opened is one of the fault tables.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "RunProgram.h"
#include "Subjects.h"

using namespace testing_support;
using namespace std::string_literals;
using subjects::banner;

namespace {

struct ListingCase {
  const char* name;
  std::string content;
  std::vector<std::string> args;
  std::optional<std::string> input;
  std::string expectedAfterBanner;
  int status;
};

std::string Listed(const std::string& content) { return subjects::opened + content; }

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

const ListingCase cases[] = {
    {"normal", "var x;\nbegin x := 1 end.\n", {}, std::nullopt, Listed("var x;\nbegin x := 1 end.\n"), 0},
    {"empty", "", {}, std::nullopt, Listed(""), 0},
    {"lastLineWithoutMark", "a\nb", {}, std::nullopt, Listed("a\nb"), 0},
    {"emptyLines", "\n\n\n", {}, std::nullopt, Listed("\n\n\n"), 0},
    {"crlfAndNul", "a\r\nb\0c\r\n"s, {}, std::nullopt, Listed("a\r\nb\0c\r\n"s), 0},
    {"argumentsAndInputIgnored", "x\n", {"alpha", "-v", ""}, "answer\n", Listed("x\n"), 0},
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, OutputAndStatus) {
  const ListingCase& c = GetParam();
  TempDir dir;
  dir.Write("test1.pl0", c.content);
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
