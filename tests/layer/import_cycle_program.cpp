// Two modules that import each other.
#include "textio/Runtime.h"
#include "textio/STextIO.h"

namespace {

void Say(const char* what) {
  STextIO::WriteString(what);
  STextIO::WriteLn();
}

const Runtime::Program program{"import_cycle_program", [] { Say("body"); }, {"Ping"}};
// Starting Ping first starts its import Pong; Pong's import of Ping is already under way and not
// followed again, so Pong starts first.
const Runtime::Module ping{"Ping", [] { Say("start Ping"); }, nullptr, {"Pong"}};
const Runtime::Module pong{"Pong", [] { Say("start Pong"); }, nullptr, {"Ping", "STextIO"}};

}  // namespace
