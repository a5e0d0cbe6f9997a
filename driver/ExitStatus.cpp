/*
 * Ends the process through _exit, which runs no destructors and flushes no stdio buffers, so
 * console output has to be flushed by hand first. Usage, Help and Version finish in Leave, Report
 * in Stop.
 */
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

}  // namespace

void Leave(Status status) {
  Channels::GiveBackUnread();
  if (!ConsoleOutput::TryFlush()) {
    Say(std::string("korvel: ") + ConsoleOutput::WriteErrorText() + "\n");
    ::_exit(failed);
  }
  ::_exit(status);
}

void Usage(const std::string& mistake, const char* usage) {
  Say("korvel: " + mistake + "\n" + usage + "\n");
  Leave(cannotStart);
}

void Help(const std::string& text) {
  ConsoleOutput::Put(text.data(), text.size());
  Leave(done);
}

void Version() {
  STextIO::WriteString("korvel " KORVEL_VERSION);  // the project's version in CMake
  STextIO::WriteLn();
  Leave(done);
}

void Stop(const std::string& message, Status status) {
  Channels::GiveBackUnread();
  // Flushed first so that the message follows the program's output; the result is ignored, so
  // `status` stands even if this write fails.
  ConsoleOutput::TryFlush();
  Say("korvel: " + message + "\n");
  ::_exit(status);
}

void Report(const Runtime::Error& error) { Stop(error.what(), failed); }

}  // namespace ExitStatus
