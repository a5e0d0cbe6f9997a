#include "driver/CommandLine.h"

#include <string_view>

#include "textio/ProgramArgs.h"

namespace CommandLine {
namespace {

bool CommandNamed(std::string_view word, Command& command) {
  static constexpr struct {
    std::string_view word;
    Command command;
  } commands[] = {{"run", Command::run},   {"check", Command::check}, {"tokens", Command::tokens},
                  {"tree", Command::tree}, {"code", Command::code},   {"build", Command::build}};
  for (const auto& c : commands)
    if (word == c.word) {
      command = c.command;
      return true;
    }
  return false;
}

}  // namespace

bool Read(Request& request) {
  for (; ProgramArgs::IsArgPresent(); ProgramArgs::NextArg())
    request.arguments.emplace_back(ProgramArgs::ArgText());
  const std::vector<std::string>& args = request.arguments;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    request.command = Command::help;
    return true;
  }
  if (args.size() == 1 && args[0] == "--version") {
    request.command = Command::version;
    return true;
  }
  std::size_t i = 0;
  if (i < args.size() && CommandNamed(args[i], request.command)) ++i;
  bool optionsEnded = false, haveFile = false, haveOutput = false;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
      Command c = request.command;
      if (a == "--trace" && c == Command::run && !request.trace) {
        request.trace = true;
      } else if ((a == "--native" && c == Command::run) || (a == "--llvm" && c == Command::code)) {
        request.native = true;
      } else if (a == "-o" && c == Command::build && !haveOutput && i + 1 < args.size()) {
        haveOutput = true;
        ++i;
      } else {
        return false;
      }
    } else if (!haveFile) {
      request.file = args[i];
      haveFile = true;
    } else {
      return false;
    }
  }
  if (request.command == Command::build) request.native = true;
  return haveFile && !(request.trace && request.native);
}

}  // namespace CommandLine
