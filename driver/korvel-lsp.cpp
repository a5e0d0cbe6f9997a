// korvel-lsp: the language server for PL/0, on standard input and output.
// `korvel lsp` starts it. Exit status 0 after `shutdown` and `exit`, 1 when
// the client leaves without them, 2 for an argument it does not take.
#include <unistd.h>

#include <string>
#include <string_view>

#include "driver/ExitStatus.h"
#include "lsp/Server.h"
#include "lsp/Transport.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"

namespace {

constexpr const char* usage = "usage: korvel lsp [--stdio]";
constexpr const char* help =
    "A language server (Language Server Protocol 3.17) for PL/0 on standard input and output,\n"
    "for an editor to start: diagnostics as you type, hover, definition, references, rename,\n"
    "symbols, completion, semantic tokens, folding, selection, formatting and quick fixes.\n"
    "  --stdio                  standard input and output (the only way; clients may say it)\n"
    "  -h, --help, --version\n";

void ReadArguments() {
  for (; ProgramArgs::IsArgPresent(); ProgramArgs::NextArg()) {
    std::string_view a = ProgramArgs::ArgText();
    if (a == "--stdio") continue;
    if (a == "-h" || a == "--help") ExitStatus::Help(std::string(usage) + "\n\n" + help);
    if (a == "--version") ExitStatus::Version();
    ExitStatus::Usage("lsp: unknown argument '" + std::string(a) + "'", usage);
  }
}

void Body() {
  ReadArguments();
  Lsp::Transport transport(STDIN_FILENO, STDOUT_FILENO);
  Lsp::Server server(transport);
  HALT(server.Serve());
}

const Runtime::Program korvelLsp{"korvel-lsp", Body, {"Scanner", "Syntax", "ProgramArgs", "STextIO"}};

}  // namespace
