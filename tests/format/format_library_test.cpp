// The formatter in process: each comment stays between the tokens it stood
// between, and a range's edit agrees with the layout of the whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramTable.h"
#include "RandomProgram.h"
#include "TestsAsProgram.h"
#include "format/Formatter.h"
#include "format/Lexemes.h"
#include "textio/Runtime.h"

namespace {

Frontend::Source SourceOf(const std::string& text) { return {"prog.pl0", text.c_str(), text.size()}; }

std::string Formatted(const std::string& text) {
  Diagnostics::Collected sink;
  std::string out;
  EXPECT_TRUE(Format::Program(SourceOf(text), out, sink));
  return out;
}

// The source's tokens and comments in their order: a token by its symbol
// (its text too for names and numbers), a comment by its text without the
// blanks at its lines' ends.
std::vector<std::string> Sequence(const std::string& text) {
  std::vector<std::string> all;
  for (const Format::Lexeme& l : Format::Lex(SourceOf(text))) {
    std::string item;
    if (l.comment) {
      for (char c : l.text) {
        if (c == '\n')
          while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) item.pop_back();
        item += c;
      }
    } else {
      item = std::string(Scanner::Spelling(l.symbol));
      if (l.symbol == Scanner::Symbol::identifier || l.symbol == Scanner::Symbol::number)
        item += " " + std::string(l.text);
    }
    all.push_back(item);
  }
  return all;
}

std::string Applied(const std::string& text, const Format::Edit& edit) {
  return text.substr(0, edit.start) + edit.text + text.substr(edit.end);
}

// Where each line starts, and the end past the last.
std::vector<std::size_t> LineStarts(const std::string& text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

void ExpectCommentsAndRangesHold(const std::string& source) {
  std::string whole = Formatted(source);
  EXPECT_EQ(Sequence(source), Sequence(whole));

  // Each line alone, and runs of three: the edit holds whole lines, covers
  // the range and leaves a text whose layout is the whole's.
  std::vector<std::size_t> starts = LineStarts(source);
  for (std::size_t line = 0; line < starts.size(); ++line) {
    for (std::size_t span : {1, 3}) {
      std::size_t first = starts[line];
      std::size_t last = line + span < starts.size() ? starts[line + span] : source.size();
      Diagnostics::Collected sink;
      Format::Edit edit;
      ASSERT_TRUE(Format::Range(SourceOf(source), first, last, edit, sink));
      SCOPED_TRACE("lines " + std::to_string(line + 1) + " to " + std::to_string(line + span) + ": edit [" +
                   std::to_string(edit.start) + ", " + std::to_string(edit.end) + ") \"" + edit.text + "\"");
      if (edit.start == edit.end && edit.text.empty()) continue;  // blank lines
      EXPECT_TRUE(edit.start == 0 || source[edit.start - 1] == '\n');
      EXPECT_TRUE(edit.end == source.size() || source[edit.end] == '\n');
      for (const Format::Lexeme& l : Format::Lex(SourceOf(source))) {
        auto at = static_cast<std::size_t>(l.text.data() - source.data());
        if (!l.text.empty() && at >= first && at < last) {
          EXPECT_TRUE(at >= edit.start && at + l.text.size() <= edit.end) << "left out: " << l.text;
        }
      }
      EXPECT_EQ(Formatted(Applied(source, edit)), whole);
    }
  }
}

class Library : public ::testing::TestWithParam<programs::ProgramCase> {};

TEST_P(Library, CommentsAndRanges) { ExpectCommentsAndRangesHold(GetParam().source); }

INSTANTIATE_TEST_SUITE_P(ProgramTable, Library, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class LibraryRandom : public ::testing::TestWithParam<int> {};

TEST_P(LibraryRandom, CommentsAndRanges) {
  random_program::Program p = random_program::Generate(static_cast<std::uint64_t>(GetParam()));
  SCOPED_TRACE("program:\n" + p.source);
  ExpectCommentsAndRangesHold(p.source);
}

INSTANTIATE_TEST_SUITE_P(RandomPrograms, LibraryRandom, ::testing::Range(1, 101),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

TEST(Range, WidensToTheLinesTheLayoutMakes) {
  const std::string source = "var x, y;\nbegin x := 1;\n y := 2 end.\n";
  Diagnostics::Collected sink;
  Format::Edit edit;
  // The third line alone: its statement and the 'end' that the layout puts on a line of its own.
  ASSERT_TRUE(Format::Range(SourceOf(source), 24, 26, edit, sink));
  EXPECT_EQ(source.substr(edit.start, edit.end - edit.start), " y := 2 end.");
  EXPECT_EQ(edit.text, "  y := 2\nend.");
  // The second: 'begin' and the statement after it, which the layout parts.
  ASSERT_TRUE(Format::Range(SourceOf(source), 10, 11, edit, sink));
  EXPECT_EQ(source.substr(edit.start, edit.end - edit.start), "begin x := 1;");
  EXPECT_EQ(edit.text, "begin\n  x := 1;");
  // The whole source: the whole layout.
  ASSERT_TRUE(Format::Range(SourceOf(source), 0, source.size(), edit, sink));
  EXPECT_EQ(Applied(source, edit), Formatted(source));
}

TEST(Range, MistakesAreReportedAndNothingIsFormatted) {
  const std::string source = "begin x := 1 end.\n";
  Diagnostics::Collected sink;
  Format::Edit edit;
  std::string out;
  EXPECT_FALSE(Format::Range(SourceOf(source), 0, 5, edit, sink));
  EXPECT_FALSE(Format::Program(SourceOf(source), out, sink));
  ASSERT_EQ(sink.all.size(), 2u);
  EXPECT_EQ(sink.all[0].severity, Diagnostics::Severity::error);
}

const Runtime::Program program{"format_library_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
