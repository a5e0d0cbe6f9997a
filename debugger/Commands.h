// The terminal debugger's commands, as users of gdb know them, on one
// debugger session: each line read is one command, its answer written as
// plain text, so that a script of commands gives text a test can compare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/Debugger.h"

namespace Terminal {

// The commands, one a line with their short forms: `help` and --help show it.
inline constexpr const char* commandList =
    "Commands (short forms in brackets):\n"
    "  break LINE [b]    stop at LINE, or at the next line with a statement\n"
    "  delete [N] [d]    delete breakpoint or watchpoint N, or all of them\n"
    "  run [< FILE] [r]  run the program from its start, its input from FILE\n"
    "  start             run to the program's first statement\n"
    "  continue [c]      run on to a breakpoint, a watchpoint, an error or the end\n"
    "  step [s]          run to the next statement, into a called procedure\n"
    "  next [n]          run to the next statement, over calls\n"
    "  finish [fin]      run until the current procedure returns\n"
    "  print EXPR [p]    the value of a variable, constant or expression\n"
    "  watch NAME        stop when the variable changes\n"
    "  info frame [i f]  the current frame: links, registers, variables\n"
    "  info breakpoints  the breakpoints and watchpoints\n"
    "  backtrace [bt]    the chain of calls\n"
    "  stack [N|all]     draw the innermost N frames (8) of the stack\n"
    "  list [LINE] [l]   ten lines of the source\n"
    "  quit [q]          leave\n";

struct Host {
  std::FILE* out = stdout;
  // The program's default standard input for `run`: a file's path, or "" for
  // the terminal (readLine), or none at all when there is no terminal.
  std::string inputFile;
  // A line of the terminal for the program's `?`, its line end included;
  // false at the end of the input. Empty: the program has no terminal.
  std::function<bool(std::string&)> readLine;
  // True once the user has asked a running program to stop (Ctrl-C).
  std::function<bool()> interrupted;
};

class Commands {
public:
  // `source` is the program's text, for `list` and the lines of stops.
  Commands(Debugger::Session& session, std::string_view source, Host host);

  // Runs one command line; false after `quit`. An empty line repeats the
  // last command when `repeat` is set (at a terminal, as gdb does).
  bool Execute(std::string_view line, bool repeat = false);

private:
  using Control = Debugger::Stop (Debugger::Session::*)(std::uint64_t);

  void Break(std::string_view argument);
  void Delete(std::string_view argument);
  void Run(std::string_view argument, bool toEntry);
  void Drive(Control control);
  void Report(const Debugger::Stop& stop);
  void Print(std::string_view expression);
  void Watch(std::string_view name);
  void InfoFrame();
  void InfoBreakpoints();
  void Backtrace();
  void List(std::string_view argument);
  void Help();
  bool Running();
  void Location(bool always);
  void SourceLine(std::uint32_t line);
  void Say(const std::string& text);

  Debugger::Session& session_;
  std::vector<std::string_view> lines_;
  Host host_;
  std::string last_;             // the last command, for an empty line
  int values_ = 0;               // $N of print
  std::uint32_t listed_ = 0;     // the last line `list` showed
  std::uint64_t shownBase_ = 0;  // the frame the last stop was reported in
  std::size_t shownBlock_ = SIZE_MAX;
};

}  // namespace Terminal
