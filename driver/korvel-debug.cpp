// `korvel debug [--input FILE] FILE`: the PL/0 program in FILE under the
// debugger, commands as gdb takes them, read from the terminal with line
// editing and history, or one a line from a pipe or a file.
//
// Exit status: 0 after `quit` or the end of the commands; 1 the source has
// mistakes; 2 a usage error or a source that cannot be read.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/CodeGen.h"
#include "backend/Debugger.h"
#include "backend/Symbols.h"
#include "debugger/Commands.h"
#include "debugger/LineInput.h"
#include "driver/ExitStatus.h"
#include "frontend/Compiler.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"

namespace {

constexpr const char* usage = "usage: korvel debug [--input FILE] FILE";

volatile sig_atomic_t interrupted = 0;
void Interrupt(int) { interrupted = 1; }

// The program's `!`, between the debugger's own lines.
class StandardOutput final : public Debugger::Console {
public:
  void Write(std::int64_t value) override { std::printf("%lld\n", static_cast<long long>(value)); }
};

struct Arguments {
  std::string file, input;
};

// The arguments, or what is wrong with them.
std::string Read(Arguments& arguments) {
  bool haveFile = false;
  for (; ProgramArgs::IsArgPresent(); ProgramArgs::NextArg()) {
    std::string a(ProgramArgs::ArgText());
    if (a == "-h" || a == "--help") {
      ExitStatus::Help(std::string(usage) +
                       "\n\nThe PL/0 program in FILE on the machine, step by step. Its input: `run < FILE`,\n"
                       "else --input FILE, else the terminal.\n\n" + Terminal::commandList);
    } else if (a == "--version") {
      ExitStatus::Version();
    } else if (a == "--input" || a == "-i") {
      ProgramArgs::NextArg();
      if (!ProgramArgs::IsArgPresent()) return "option '" + a + "' needs a FILE";
      arguments.input = ProgramArgs::ArgText();
    } else if (a.starts_with("--input=")) {
      arguments.input = a.substr(8);
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else if (haveFile) {
      return "one FILE only: '" + a + "' is a second";
    } else {
      arguments.file = a;
      haveFile = true;
    }
  }
  return haveFile ? "" : "no FILE to debug";
}

void Body() {
  Arguments arguments;
  if (std::string mistake = Read(arguments); !mistake.empty()) ExitStatus::Usage(mistake, usage);
  Frontend::Source source;
  if (!Frontend::LoadSource(arguments.file.c_str(), source)) ExitStatus::Leave(ExitStatus::cannotStart);
  const Syntax::ProcedureNode* program = Frontend::Compile(source);
  if (!program) ExitStatus::Leave(ExitStatus::mistakes);
  PCode::Symbols symbols;
  PCode::Code code = CodeGen::Generate(program, &symbols);

  StandardOutput console;
  Debugger::Session session(code, symbols, source.name, console, {source.text, source.size});
  Terminal::LineInput commands;  // the terminal's lines, edited, or a script's
  Terminal::Host host;
  host.inputFile = arguments.input;
  if (commands.interactive() && arguments.file != "-")
    host.readLine = [](std::string& line) { return Terminal::ReadPlainLine(line); };
  host.interrupted = [] {
    bool was = interrupted != 0;
    interrupted = 0;
    return was;
  };
  struct sigaction action {};
  action.sa_handler = Interrupt;
  sigaction(SIGINT, &action, nullptr);

  Terminal::Commands debugger(session, {source.text, source.size}, host);
  std::string line;
  while (commands.Next("(korvel) ", line) && debugger.Execute(line, commands.interactive())) {
  }
  std::fflush(stdout);
  ExitStatus::Leave(ExitStatus::done);
}

const Runtime::Program korvelDebug{"korvel-debug", ExitStatus::Guarded<Body>, {"Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
