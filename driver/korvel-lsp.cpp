// korvel-lsp: the language server for PL/0, on standard input and output.
// `korvel lsp` starts it. Exit status 0 after `shutdown` and `exit`, 1 when
// the client leaves without them.
#include <unistd.h>

#include "lsp/Server.h"
#include "lsp/Transport.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  Lsp::Transport transport(STDIN_FILENO, STDOUT_FILENO);
  Lsp::Server server(transport);
  HALT(server.Serve());
}

const Runtime::Program korvelLsp{"korvel-lsp", Body, {"Scanner", "Syntax"}};

}  // namespace
