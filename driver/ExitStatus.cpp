#include "driver/ExitStatus.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "frontend/Diagnostics.h"
#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/STextIO.h"

namespace ExitStatus {
namespace {

using Diagnostics::Say;

constexpr const char* help =
    "\n"
    "Compiles the PL/0 program in FILE (\"-\" for standard input) and runs it.\n"
    "\n"
    "  run        run it on the machine (the default); --trace shows each instruction\n"
    "             and the top of the stack on standard error; --native runs native code\n"
    "  check      compile only: report mistakes, write nothing\n"
    "  tokens     list the tokens, one a line: LINE:COL KIND TEXT\n"
    "  tree       show the syntax tree, one node a line\n"
    "  code       list the p-code; --llvm shows the native back end's code\n"
    "  build      write a native executable, FILE without .pl0 unless -o OUT\n"
    "\n"
    "Exit status: 0 done, 1 mistakes in the program, 2 usage or unreadable file,\n"
    "3 run-time error or failed write.\n";

}  // namespace

void Leave(Status status) {
  Channels::GiveBackUnread();
  if (!ConsoleOutput::TryFlush()) {
    Say(std::string("korvel: ") + ConsoleOutput::WriteErrorText() + "\n");
    ::_exit(failed);
  }
  ::_exit(status);
}

void Usage(const char* usage) {
  Say(std::string(usage) + "\n");
  Leave(cannotStart);
}

void Help(const char* usage) {
  STextIO::WriteString(usage);
  STextIO::WriteLn();
  STextIO::WriteString(help);
  Leave(done);
}

void Version() {
  STextIO::WriteString("korvel " KORVEL_VERSION);  // the project's version in CMake
  STextIO::WriteLn();
  Leave(done);
}

void Stop(const std::string& message, Status status) {
  Channels::GiveBackUnread();
  ConsoleOutput::TryFlush();
  Say("korvel: " + message + "\n");
  ::_exit(status);
}

void Report(const Runtime::Error& error) { Stop(error.what(), failed); }

}  // namespace ExitStatus
