// What `korvel` was asked to do, read from its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommandLine {

enum class Command { run, check, tokens, tree, code, build, debug, dap, lsp, fmt, help, version };
enum class Trace { off, instructions, lines };   // run --trace, --trace=instructions, --trace=lines
enum class Form { text, dot, json };             // tree --dot, tree --json, tokens --json
enum class Warnings { shown, off, errors };      // by default, -w, -Werror
enum class Colour { automatic, always, never };  // --color=auto|always|never

struct Request {
  Command command = Command::run;
  Trace trace = Trace::off;
  bool native = false;      // run --native, code --llvm, build: the native back end's
  bool debugInfo = false;   // -g
  int optimisation = 2;     // -O0, -O1, -O2
  bool withSource = false;  // code --source
  Form form = Form::text;
  std::optional<std::uint64_t> maxSteps;   // --max-steps=N
  std::optional<std::uint64_t> maxOutput;  // --max-output=BYTES
  Warnings warnings = Warnings::shown;
  Colour colour = Colour::automatic;
  std::string output;  // build's -o OUT; empty: FILE without .pl0
  std::string file;    // "-" for standard input
  std::string topic;   // help COMMAND
  std::vector<std::string> arguments;  // all of them, as given
};

inline constexpr const char* usage = "usage: korvel [COMMAND] [OPTION...] FILE   (korvel help: the commands and options)";

// Reads the program's arguments. False when they make no request; `mistake`
// then says why, as "unknown option '--bogus'".
bool Read(Request& request, std::string& mistake);

// The commands that are programs of their own, korvel-NAME beside korvel,
// which read the arguments after the command word themselves; nullptr for
// korvel's own.
const char* CompanionOf(Command command) noexcept;

// The help of every command, or of the one named `topic`; empty when no
// command has that name.
std::string Help(std::string_view topic);

}  // namespace CommandLine
