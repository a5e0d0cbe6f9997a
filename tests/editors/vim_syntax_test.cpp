// The Vim syntax as Vim reads it: a headless Vim, with editors/vim first in
// its runtime path, opens a fixture, detects its file type and names the
// syntax group at chosen places.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

const std::string fixture =
    "CONST max = 100; (* TODO more *)\n"
    "var x, y1;\n"
    "Procedure square;\n"
    "begin { the body }\n"
    "  x := x * (x + 1) / 2 - y1\n"
    "end;\n"
    "BEGIN\n"
    "  If ODD x then call square else ! x;\n"
    "  while x <= max do read(x);\n"
    "  beginning := end1; ? y1\n"
    "  (* over\n"
    "     lines: begin 1 *) write x\n"
    "END.\n";

// Each word is looked for after the one before it; "" is no group.
struct Probe {
  const char* word;
  const char* group;
};
const Probe probes[] = {
    {"CONST", "pl0Declaration"}, {"max", ""}, {"=", "pl0Operator"}, {"100", "pl0Number"},
    {";", "pl0Delimiter"}, {"(*", "pl0Comment"}, {"TODO", "pl0Todo"}, {"more", "pl0Comment"},
    {"var", "pl0Declaration"}, {",", "pl0Delimiter"}, {"y1", ""}, {"Procedure", "pl0Declaration"},
    {"square", "pl0Function"}, {"begin", "pl0Block"}, {"the", "pl0Comment"}, {":=", "pl0Operator"},
    {"*", "pl0Operator"}, {"(", ""}, {"1", "pl0Number"}, {"/", "pl0Operator"}, {"end", "pl0Block"},
    {"BEGIN", "pl0Block"}, {"If", "pl0Conditional"}, {"ODD", "pl0Odd"}, {"then", "pl0Conditional"},
    {"call", "pl0Statement"}, {"square", "pl0Function"}, {"else", "pl0Conditional"}, {"!", "pl0InputOutput"},
    {"while", "pl0Repeat"}, {"<=", "pl0Operator"}, {"do", "pl0Repeat"}, {"read", "pl0Statement"},
    {"beginning", ""}, {"end1", ""}, {"?", "pl0InputOutput"}, {"over", "pl0Comment"}, {"begin", "pl0Comment"},
    {"1", "pl0Comment"}, {"write", "pl0Statement"}, {"END", "pl0Block"}, {".", "pl0Period"},
};

TEST(VimSyntax, NamesTheGroupAtEachPlace) {
  testing_support::TempDir dir;
  dir.Write("fixture.pl0", fixture);
  std::string places;
  std::size_t from = 0;
  for (const Probe& p : probes) {
    std::size_t at = fixture.find(p.word, from);
    ASSERT_NE(at, std::string::npos) << p.word;
    std::size_t lineStart = fixture.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
    std::size_t line = 1 + static_cast<std::size_t>(std::count(fixture.begin(), fixture.begin() + static_cast<long>(at), '\n'));
    places += "[" + std::to_string(line) + "," + std::to_string(at - lineStart + 1) + "],";
    from = at + std::string(p.word).size();
  }
  dir.Write("probe.vim",
            "set nocompatible\n"
            "let &runtimepath = '" KORVEL_SOURCE_DIR "/editors/vim,' . &runtimepath\n"
            "filetype plugin on\n"
            "syntax on\n"
            "edit fixture.pl0\n"
            "let out = [&filetype, &commentstring]\n"
            "for [l, c] in [" + places + "]\n"
            "  call add(out, synIDattr(synID(l, c, 1), 'name'))\n"
            "endfor\n"
            "call writefile(out, 'groups')\n"
            "qall!\n");
  testing_support::Outcome o = testing_support::RunProgram(
      KORVEL_VIM, {.args = {"-Nu", "NONE", "-i", "NONE", "-n", "-es", "-S", "probe.vim"}, .dir = dir.path()});
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream groups(testing_support::ReadFile(dir.path() / "groups"));
  std::string line;
  std::getline(groups, line);
  EXPECT_EQ(line, "pl0");
  std::getline(groups, line);
  EXPECT_EQ(line, "(* %s *)");
  for (const Probe& p : probes) {
    ASSERT_TRUE(std::getline(groups, line));
    EXPECT_EQ(line, p.group) << "at '" << p.word << "'";
  }
}

}  // namespace
