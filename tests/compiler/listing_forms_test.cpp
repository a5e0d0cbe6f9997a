// The listings for other tools say what the text listings say, on every
// program of the table and on random programs: `tokens --json` and
// `tree --json` parse as JSON and, written back in the text's format, are
// `korvel tokens` and `korvel tree` to the byte; `tree --dot` is a graph that
// Graphviz's dot accepts, with one graph node a line of `korvel tree`.
// And the escapes of strings for JSON and DOT, in process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "KorvelRun.h"
#include "ProgramTable.h"
#include "RandomProgram.h"
#include "frontend/TextEscapes.h"

using namespace compiler_tests;
using Json = nlohmann::ordered_json;  // members in the order written, which is the text's

namespace {

struct Subject {
  std::string name;
  std::string source;
};

std::vector<Subject> Subjects() {
  std::vector<Subject> all;
  for (const programs::ProgramCase& c : programs::ProgramCases()) all.push_back({c.name, c.source});
  for (const programs::RunErrorCase& c : programs::RunErrorCases()) all.push_back({c.name, c.source});
  for (std::uint64_t seed = 1; seed <= 40; ++seed)
    all.push_back({"random" + std::to_string(seed), random_program::Generate(seed).source});
  return all;
}

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

class Forms : public ::testing::TestWithParam<Subject> {};

std::string Place(const Json& node) {
  return std::to_string(node["line"].get<std::int64_t>()) + ":" + std::to_string(node["column"].get<std::int64_t>());
}

// The text listing's line of each node, then its parts in order.
void AsText(const Json& node, int depth, std::string& out) {
  out += std::string(2 * depth, ' ') + node["kind"].get<std::string>();
  if (node.contains("line")) out += " " + Place(node);
  if (node.contains("name")) out += " " + node["name"].get<std::string>();
  if (node.contains("value") && node["value"].is_number())
    out += " " + std::to_string(node["value"].get<std::int64_t>());
  out += "\n";
  for (const auto& [key, part] : node.items()) {
    if (part.is_array()) {
      for (const Json& item : part) AsText(item, depth + 1, out);
    } else if (part.is_object()) {
      AsText(part, depth + 1, out);
    }
  }
}

TEST_P(Forms, TokensAsJsonAreTheTokens) {
  testing_support::Outcome text = RunKorvel({"tokens"}, GetParam().source);
  testing_support::Outcome json = RunKorvel({"tokens", "--json"}, GetParam().source);
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  Json tokens = Json::parse(json.out);  // throws, and fails the test, on anything that is not JSON
  ASSERT_TRUE(tokens.is_array());
  std::string back;
  for (const Json& t : tokens)
    back += Place(t) + " " + t["kind"].get<std::string>() + " " + t["text"].get<std::string>() + "\n";
  EXPECT_TRUE(SameText(text.out, back));
}

TEST_P(Forms, TreeAsJsonIsTheTree) {
  testing_support::Outcome text = RunKorvel({"tree"}, GetParam().source);
  testing_support::Outcome json = RunKorvel({"tree", "--json"}, GetParam().source);
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, text.err);  // the warnings, if any
  Json tree = Json::parse(json.out);
  std::string back;
  AsText(tree, 0, back);
  EXPECT_TRUE(SameText(text.out, back));
}

TEST_P(Forms, TreeAsAGraphIsAcceptedByDot) {
  if (access("/usr/bin/dot", X_OK) != 0) GTEST_SKIP() << "Graphviz's dot is not installed (Debian: graphviz)";
  testing_support::Outcome text = RunKorvel({"tree"}, GetParam().source);
  testing_support::Outcome graph = RunKorvel({"tree", "--dot"}, GetParam().source);
  ASSERT_EQ(graph.status, 0);
  EXPECT_EQ(graph.err, text.err);
  auto lines = std::count(text.out.begin(), text.out.end(), '\n');
  // A node's line is "  nID [label=...];", an edge's has "->".
  std::ptrdiff_t nodes = 0;
  std::size_t start = 0;
  while (start < graph.out.size()) {
    std::size_t end = graph.out.find('\n', start);
    std::string line = graph.out.substr(start, end - start);
    if (line.starts_with("  n") && line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[3])) &&
        line.find("->") == std::string::npos)
      ++nodes;
    start = end == std::string::npos ? graph.out.size() : end + 1;
  }
  EXPECT_EQ(nodes, lines);
  testing_support::Outcome dot = testing_support::RunProgram("/usr/bin/dot", {.args = {"-Tcanon"}, .input = graph.out});
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_EQ(dot.err, "");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Forms, ::testing::ValuesIn(Subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

// Each string escaped, and what a JSON parser reads back from it.
struct Escape {
  std::string text;
  std::string json;
  std::string dot;
  std::string readBack;  // by the JSON parser
};

const Escape escapes[] = {
    {"plain", "\"plain\"", "\"plain\"", "plain"},
    {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\"", "a\"b\\c"},
    {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\"", "\"\\n\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\n\t\r\b\f"},
    {std::string("\x01\x1f\x00x", 4), "\"\\u0001\\u001f\\u0000x\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx\"",
     std::string("\x01\x1f\x00x", 4)},
    // Well-formed UTF-8 of two, three and four bytes passes as it is.
    {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
     "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    // A lone continuation byte, a lead byte at the end, an overlong form, a
    // surrogate, a byte that is never UTF-8, past U+10FFFF: U+FFFD a byte.
    {"\x80", "\"\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"},
    {"a\xC3", "\"a\xEF\xBF\xBD\"", "\"a\xEF\xBF\xBD\"", "a\xEF\xBF\xBD"},
    {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xFFx", "\"\xEF\xBF\xBDx\"", "\"\xEF\xBF\xBDx\"", "\xEF\xBF\xBDx"},
    {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
     "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

TEST(TextEscapes, MakeEveryStringSafeForJsonAndDot) {
  for (const Escape& e : escapes) {
    SCOPED_TRACE(testing::PrintToString(e.text));
    std::string json, dot;
    TextEscapes::AppendJson(json, e.text);
    TextEscapes::AppendDot(dot, e.text);
    EXPECT_EQ(json, e.json);
    EXPECT_EQ(dot, e.dot);
    EXPECT_EQ(Json::parse(json).get<std::string>(), e.readBack);
  }
}

}  // namespace
