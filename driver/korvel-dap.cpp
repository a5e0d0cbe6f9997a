// `korvel dap`: the debug adapter for editors, speaking the Debug Adapter
// Protocol on standard input and output until the client disconnects. The
// program's output and its errors go to the client as output events.
//
// Exit status: 0; 2 when given arguments.
#include "dap/Adapter.h"
#include "dap/Framing.h"
#include "driver/ExitStatus.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"

namespace {

void Body() {
  if (ProgramArgs::IsArgPresent())
    ExitStatus::Usage("korvel dap takes no arguments: its client launches the program", "usage: korvel dap");
  Dap::Framing framing(0, 1);
  Dap::Adapter adapter(framing);
  adapter.Serve();
  ExitStatus::Leave(ExitStatus::done);
}

const Runtime::Program korvelDap{"korvel-dap", ExitStatus::Guarded<Body>, {"Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
