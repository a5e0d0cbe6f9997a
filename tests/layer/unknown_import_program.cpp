// A module imports a name that no module registers: nothing may run.
#include "textio/Runtime.h"
#include "textio/STextIO.h"

namespace {

void Say(const char* what) {
  STextIO::WriteString(what);
  STextIO::WriteLn();
}

const Runtime::Program program{"unknown_import_program", [] { Say("body"); }, {"Known"}};
const Runtime::Module known{"Known", [] { Say("start Known"); }, nullptr, {"STextIO", "Nowhere"}};

}  // namespace
