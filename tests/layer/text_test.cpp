// Texts, numbers and the console.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "console_capture.h"
#include "textio/Hold.h"
#include "textio/NumberIO.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"
#include "textio/SWholeIO.h"
#include "textio/Strings.h"

namespace {

// Every case is named in test listings, and printed by its name.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // The result becomes part of the test's name, so it may hold only letters, digits and
  // underscores and must be unique within its suite.
  return info.param.name;
}

// The third argument is the destination. Here it is also the first source, so its four characters
// must stay in place while "pl0" is added, giving 7.
TEST(Strings, ConcatOntoItsOwnFirstSource) {
  char name[129] = "abc.";
  Strings::Concat(name, "pl0", name);
  EXPECT_STREQ(name, "abc.pl0");
  EXPECT_EQ(Strings::Length(name), 7u);
}

TEST(Strings, ConcatOntoItsOwnSecondSourceAndBoth) {
  char d[16] = "tail";
  // Storing "head-" first would overwrite "tail" before it was copied, so the order of copying
  // matters here.
  Strings::Concat("head-", d, d);
  EXPECT_STREQ(d, "head-tail");
  // Two copies of the 9 characters make 18, so the second one loses its last two.
  Strings::Concat(d, d, d);
  EXPECT_EQ(std::string(d, sizeof d), "head-tailhead-ta");  // cut to the 16 characters of d, no NUL left
}

TEST(Strings, ConcatThatFillsTheBufferLeavesNoNul) {
  char d[5] = "ab";
  Strings::Concat(d, "cde", d);
  EXPECT_EQ(std::string(d, 5), "abcde");
  // With no NUL in the array, Length has to stop at the array's bound.
  EXPECT_EQ(Strings::Length(d), 5u);
}

// Each value is written by WriteInt; one that is not negative also by
// WriteCard, which must give the same field.
struct FieldCase {
  const char* name;
  std::int32_t value;
  // A minimum, not a limit: 123456 in a width of 5 keeps its six digits, and a width of 0 adds no
  // padding.
  std::uint32_t width;
  const char* expected;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay in the same one as
// its type.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, RightJustifiedOrWhole) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(CaptureOutput([&] { NumberIO::WriteInt(c.value, c.width); }), c.expected);
  // Converted to unsigned, -7 would become 4294967289, so negative values go through WriteInt
  // only.
  if (c.value >= 0) {
    EXPECT_EQ(CaptureOutput([&] { SWholeIO::WriteCard(static_cast<std::uint32_t>(c.value), c.width); }),
              c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Fields,
    ::testing::Values(FieldCase{"oneInSix", 1, 6, "     1"}, FieldCase{"twoDigitsInFive", 42, 5, "   42"},
                      FieldCase{"zeroInNone", 0, 0, "0"}, FieldCase{"widerThanItsField", 123456, 5, "123456"},
                      FieldCase{"negativeInFive", -7, 5, "   -7"},
                      FieldCase{"mostNegativeInFive", INT32_MIN, 5, "-2147483648"},
                      FieldCase{"mostPositiveInTwelve", INT32_MAX, 12, "  2147483647"},
                      FieldCase{"negativeFillsItsField", -12345, 6, "-12345"}),
    CaseName<FieldCase>);

// This value does not fit the signed field of FieldCase, so it has its own test.
TEST(SWholeIO, LargestCardinal) {
  EXPECT_EQ(CaptureOutput([] { SWholeIO::WriteCard(UINT32_MAX, 6); }), "4294967295");
}

// The expected length of 26 is 3 + 2 + 19 characters, the line mark and the NUL from WriteChar.
// Without it, the string would end before that NUL.
TEST(STextIO, WritesBuffersUpToTheirNulAndLiteralsWhole) {
  char full[3] = {'a', 'b', 'c'};
  char shorter[8] = "xy";
  EXPECT_EQ(CaptureOutput([&] {
              STextIO::WriteString(full);
              STextIO::WriteString(shorter);
              STextIO::WriteString("Leaving .... bye ! ");
              STextIO::WriteLn();
              STextIO::WriteChar('\0');
            }),
            std::string("abcxyLeaving .... bye ! \n\0", 26));
}

// A flush before a prompt keeps the buffer's place; what follows runs on to
// the buffer's end and starts again at its beginning, several times over.
TEST(STextIO, OutputAfterAFlushInMidBufferComesWholeAndInOrder) {
  std::string expected = "prompt: ";
  // The repeating alphabet makes lost, doubled or reordered stretches visible, unless they are
  // shifted by a multiple of 26.
  for (int i = 0; i < 400000; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(CaptureOutput([] {
              STextIO::WriteString("prompt: ");
              ConsoleOutput::Flush();
              // The hold lasts until the lambda returns, so it has ended before CaptureOutput
              // flushes.
              STextIO::Hold console;
              for (int i = 0; i < 400000; ++i) STextIO::WriteChar(console, static_cast<char>('a' + i % 26));
            }),
            expected);
}

struct ReadStringCase {
  const char* name;
  const char* input;
  std::string first;   // what the first read leaves ("?" stays when nothing is stored)
  std::string second;  // and the second
};

void PrintTo(const ReadStringCase& c, std::ostream* os) { *os << c.name; }

class ReadString : public ::testing::TestWithParam<ReadStringCase> {};

TEST_P(ReadString, OneLineEachWithoutItsMark) {
  char first[6] = "?", second[6] = "?";
  // Both reads share one WithInput call, because each call empties the console's buffer and
  // supplies its input afresh.
  WithInput(GetParam().input, [&] {
    STextIO::ReadString(first);
    STextIO::ReadString(second);
  });
  // "exact6" takes all six characters and leaves no NUL, so the length is bounded by the array.
  EXPECT_EQ(std::string(first, strnlen(first, sizeof first)), GetParam().first);
  EXPECT_EQ(std::string(second, strnlen(second, sizeof second)), GetParam().second);
}

// After "exact6" the second read leaves "?" and not an empty string, which shows that the first
// one passed over the mark even with the buffer full. "toolongline" likewise loses its tail, and
// the second read starts at "ok".
INSTANTIATE_TEST_SUITE_P(Console, ReadString,
                         ::testing::Values(ReadStringCase{"twoLines", "ab\ncd\n", "ab", "cd"},
                                           ReadStringCase{"emptyLines", "\n\n", "", ""},
                                           ReadStringCase{"noInput", "", "?", "?"},
                                           ReadStringCase{"lastLineWithoutMark", "last", "last", "?"},
                                           ReadStringCase{"longerThanTheBuffer", "toolongline\nok\n", "toolon", "ok"},
                                           ReadStringCase{"fillsTheBuffer", "exact6\n", "exact6", "?"},
                                           ReadStringCase{"crlfKeepsItsCr", "a\r\n", "a\r", "?"}),
                         CaseName<ReadStringCase>);

struct ReadIntCase {
  const char* name;
  const char* input;
  bool good;
  std::int32_t value;
};

void PrintTo(const ReadIntCase& c, std::ostream* os) { *os << c.name; }

class ReadInt : public ::testing::TestWithParam<ReadIntCase> {};

TEST_P(ReadInt, ParsesOrRaises) {
  std::int32_t x = 0;
  // An exception from ReadInt passes through WithInput, which restores standard input before the
  // test sees it.
  auto read = [&] { WithInput(GetParam().input, [&] { NumberIO::ReadInt(x); }); };
  if (GetParam().good) {
    read();
    EXPECT_EQ(x, GetParam().value);
  } else {
    EXPECT_THROW(read(), Runtime::Error);
    // A failed read must leave the variable as it was.
    EXPECT_EQ(x, 0);
  }
}

// Blanks, tabs and line marks before the number are skipped, but a carriage return is not, and no
// blank may follow the sign. Reading stops at the first character that is not a digit, so "-7x"
// gives -7. The range is tested on both sides of each limit.
INSTANTIATE_TEST_SUITE_P(
    Console, ReadInt,
    ::testing::Values(ReadIntCase{"plain", "42\n", true, 42}, ReadIntCase{"blanksBeforeAndStop", " \t\n -7x", true, -7},
                      ReadIntCase{"plusSign", "+5", true, 5}, ReadIntCase{"mostNegative", "-2147483648", true, INT32_MIN},
                      ReadIntCase{"mostPositive", "2147483647", true, INT32_MAX},
                      ReadIntCase{"leadingZeros", "007", true, 7},
                      ReadIntCase{"justPastMostPositive", "2147483648", false, 0},
                      ReadIntCase{"justPastMostNegative", "-2147483649", false, 0},
                      ReadIntCase{"farOutOfRange", "99999999999999999999", false, 0},
                      ReadIntCase{"letters", "abc", false, 0}, ReadIntCase{"noInput", "", false, 0},
                      ReadIntCase{"signAlone", "-", false, 0}, ReadIntCase{"blankAfterSign", "+ 1", false, 0},
                      ReadIntCase{"carriageReturnFirst", "\r12", false, 0}),
    CaseName<ReadIntCase>);

}  // namespace
