// Modules that import one another, one of them twice, registered in an order
// unlike their start-up order. Each start-up and final action writes its name.
#include "textio/Runtime.h"
#include "textio/STextIO.h"

namespace {

void Say(const char* what) {
  STextIO::WriteString(what);
  STextIO::WriteLn();
}

const Runtime::Program program{"startup_order_program", [] { Say("body"); }, {"Top", "STextIO"}};
const Runtime::Module top{"Top", [] { Say("start Top"); }, [] { Say("final Top"); }, {"Middle", "Base", "Middle"}};
const Runtime::Module middle{"Middle", [] { Say("start Middle"); }, [] { Say("final Middle"); }, {"Base"}};
const Runtime::Module base{"Base", [] { Say("start Base"); }, [] { Say("final Base"); }, {"STextIO"}};
const Runtime::Module loner{"Loner", [] { Say("start Loner"); }, nullptr, {}};

}  // namespace
