// `korvel dap`: the debug adapter for editors, speaking the Debug Adapter
// Protocol on standard input and output until the client disconnects. The
// program's output and its errors go to the client as output events.
//
// `korvel-dap --terminal SOCKET` is the bridge that the adapter asks the
// client to run in its terminal for the program's input and output.
//
// Exit status: 0; 2 when given arguments.
#include <string>
#include <string_view>

#include "dap/Adapter.h"
#include "dap/Framing.h"
#include "dap/Terminal.h"
#include "driver/ExitStatus.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  if (ProgramArgs::IsArgPresent() && ProgramArgs::ArgText() == "--terminal") {
    ProgramArgs::NextArg();
    if (ProgramArgs::IsArgPresent())
      ExitStatus::Leave(static_cast<ExitStatus::Status>(Dap::RunBridge(std::string(ProgramArgs::ArgText()).c_str())));
  }
  if (ProgramArgs::IsArgPresent()) {
    std::string_view a = ProgramArgs::ArgText();
    if (a == "-h" || a == "--help")
      ExitStatus::Help("usage: korvel dap\n\nA debug adapter (Debug Adapter Protocol) on standard input and output, for\n"
                       "editors: the client launches the PL/0 program and drives the machine.\n");
    if (a == "--version") ExitStatus::Version();
  }
  if (ProgramArgs::IsArgPresent())
    ExitStatus::Usage("korvel dap takes no arguments: its client launches the program", "usage: korvel dap");
  Dap::Framing framing(0, 1);
  Dap::Adapter adapter(framing);
  adapter.Serve();
  ExitStatus::Leave(ExitStatus::done);
}

const Runtime::Program korvelDap{"korvel-dap", ExitStatus::Guarded<Body>, {"Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
