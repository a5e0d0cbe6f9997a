// What `korvel` was asked to do, read from its arguments.
#pragma once

#include <string>
#include <vector>

namespace CommandLine {

enum class Command { run, check, tokens, tree, code, build, help, version };

struct Request {
  Command command = Command::run;
  bool trace = false;   // run --trace
  bool native = false;  // run --native, code --llvm, build: the native back end's
  std::string file;     // "-" for standard input
  std::vector<std::string> arguments;  // all of them, for the native back end
};

inline constexpr const char* usage =
    "usage: korvel [run [--trace | --native] | check | tokens | tree | code [--llvm] | build [-o OUT]] FILE";

// Reads the program's arguments; false when they make no request (the usage
// line is then due).
bool Read(Request& request);

}  // namespace CommandLine
