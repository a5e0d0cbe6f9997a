// The Vim files as Vim reads them: a headless Vim, with editors/vim first in
// its runtime path, opens a fixture, detects its file type and names the
// syntax group at chosen places; and :KorvelFmt lays a buffer out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

// Keywords appear in several letter cases, "beginning" and "end1" only look like keywords at one
// end, and one comment spans two lines with "begin" and "1" inside it, so matching by case, whole
// word and comment is put to the test.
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
    {"CONST", "pl0Declaration"},
    {"max", ""},
    {"=", "pl0Operator"},
    {"100", "pl0Number"},
    {";", "pl0Delimiter"},
    {"(*", "pl0Comment"},
    {"TODO", "pl0Todo"},
    {"more", "pl0Comment"},
    {"var", "pl0Declaration"},
    {",", "pl0Delimiter"},
    {"y1", ""},
    {"Procedure", "pl0Declaration"},
    {"square", "pl0Function"},
    {"begin", "pl0Block"},
    {"the", "pl0Comment"},
    {":=", "pl0Operator"},
    {"*", "pl0Operator"},
    {"(", ""},
    {"1", "pl0Number"},
    {"/", "pl0Operator"},
    {"end", "pl0Block"},
    {"BEGIN", "pl0Block"},
    {"If", "pl0Conditional"},
    {"ODD", "pl0Odd"},
    {"then", "pl0Conditional"},
    {"call", "pl0Statement"},
    {"square", "pl0Function"},
    {"else", "pl0Conditional"},
    {"!", "pl0InputOutput"},
    {"while", "pl0Repeat"},
    {"<=", "pl0Operator"},
    {"do", "pl0Repeat"},
    {"read", "pl0Statement"},
    {"beginning", ""},
    {"end1", ""},
    {"?", "pl0InputOutput"},
    {"over", "pl0Comment"},
    {"begin", "pl0Comment"},
    {"1", "pl0Comment"},
    {"write", "pl0Statement"},
    {"END", "pl0Block"},
    {".", "pl0Period"},
};

// A headless Vim on `script` in `dir`, with editors/vim first in its runtime
// path and this build's korvel first on the PATH.
testing_support::Outcome RunVim(const testing_support::TempDir& dir, const std::string& script) {
  // The given script must end in a newline, because "qall!" is appended straight after it. The "!"
  // lets Vim quit although a buffer has unsaved changes.
  dir.Write("script.vim",
            "set nocompatible\n"
            "let &runtimepath = '" KORVEL_SOURCE_DIR
            "/editors/vim,' . &runtimepath\n"
            "filetype plugin on\n"
            "syntax on\n" +
                script + "qall!\n");
  std::string korvel = testing_support::ProgramPath("korvel");
  // getenv gives null when PATH is unset, and a string cannot be built from null, so an empty
  // string stands in.
  std::string path = korvel.substr(0, korvel.rfind('/')) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  // No vimrc, viminfo or swap file is used, so the user's own Vim settings cannot change the
  // result.
  return testing_support::RunProgram(KORVEL_VIM,
                                     {.args = {"-Nu", "NONE", "-i", "NONE", "-n", "-es", "-S", "script.vim"},
                                      .dir = dir.path(),
                                      .environment = {"PATH=" + path}});
}

TEST(VimSyntax, NamesTheGroupAtEachPlace) {
  testing_support::TempDir dir;
  dir.Write("fixture.pl0", fixture);
  std::string places;
  std::size_t from = 0;
  for (const Probe& p : probes) {
    std::size_t at = fixture.find(p.word, from);
    ASSERT_NE(at, std::string::npos) << p.word;
    // Finds the start of the word's line from the last newline before it. "var" is at offset 33,
    // the newline before it at 32, so the line starts at 33 and the place is [2,1]; "max" at
    // offset 6 has no newline before it and becomes [1,7].
    std::size_t lineStart = fixture.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(fixture.begin(), fixture.begin() + static_cast<long>(at), '\n'));
    // Vim counts lines and byte columns from 1, and its lists accept the trailing comma.
    places += "[" + std::to_string(line) + "," + std::to_string(at - lineStart + 1) + "],";
    from = at + std::string(p.word).size();
  }
  // The output file holds the file type, the comment string, then one group name per probe in
  // table order; a place without a group gives an empty line.
  testing_support::Outcome o = RunVim(dir,
                                      "edit fixture.pl0\n"
                                      "let out = [&filetype, &commentstring]\n"
                                      "for [l, c] in [" +
                                          places +
                                          "]\n"
                                          "  call add(out, synIDattr(synID(l, c, 1), 'name'))\n"
                                          "endfor\n"
                                          "call writefile(out, 'groups')\n");
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream groups(testing_support::ReadFile(dir.path() / "groups"));
  std::string line;
  std::getline(groups, line);
  EXPECT_EQ(line, "pl0");
  std::getline(groups, line);
  EXPECT_EQ(line, "(* %s *)");
  for (const Probe& p : probes) {
    // Without this check a missing line would read as empty and pass for a word that expects no
    // group.
    ASSERT_TRUE(std::getline(groups, line));
    EXPECT_EQ(line, p.group) << "at '" << p.word << "'";
  }
}

TEST(VimFormat, LaysTheBufferOutOrLeavesItWithTheMistakesShown) {
  testing_support::TempDir dir;
  dir.Write("good.pl0", "BEGIN ! 1 END.\n");
  dir.Write("wrong.pl0", "BEGIN x := 1 END.\n");
  // The first buffer is changed but never saved, so "edit!" is needed to leave it. Both results
  // are taken from the buffer, not from the file on disk.
  testing_support::Outcome o =
      RunVim(dir,
             "edit good.pl0\n"
             "KorvelFmt\n"
             "call writefile(getline(1, '$'), 'good.out')\n"
             "edit! wrong.pl0\n"
             "KorvelFmt\n"
             "call writefile(getline(1, '$'), 'wrong.out')\n"
             "call writefile([&modified] + split(execute('messages'), \"\\n\"), 'messages')\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "good.out"), "begin\n  ! 1\nend.\n");
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "wrong.out"), "BEGIN x := 1 END.\n");
  std::string messages = testing_support::ReadFile(dir.path() / "messages");
  // The first line is &modified: 0 means the rejected buffer does not count as changed.
  EXPECT_TRUE(messages.starts_with("0\n")) << messages;
  // Column 7 is the x after the six characters of "BEGIN ".
  EXPECT_NE(messages.find("<stdin>:1:7: error: 'x' is not declared\n"), std::string::npos) << messages;
}

}  // namespace
