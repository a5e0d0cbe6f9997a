// The entry point of a built program: the layer's runtime frame around the
// compiled program's block, which the object file beside this library
// defines together with the source's name.
#include <cstdint>
#include <cstring>

#include "backend/RunErrors.h"
#include "backend/native/runtime/Calls.h"
#include "textio/Runtime.h"

extern "C" void korvel_main();
extern "C" const char korvel_source_name[];
extern "C" const std::uint64_t korvel_stack_words;
extern "C" const std::uint64_t korvel_stack_reserve;
extern "C" const korvel_run_info korvel_run_info;

namespace {

void Body() {
  RunErrors::SetSourceName(korvel_source_name);
  NativeRuntime::Run(korvel_main, korvel_stack_words, korvel_stack_reserve, korvel_run_info);
}

const Runtime::Program program{"program", Body, {"STextIO", "NumberIO"}};

}  // namespace

int main(int argc, char** argv) {
  // A failed write is reported under the program's own name, as commands do.
  if (argc > 0 && argv[0]) {
    const char* slash = std::strrchr(argv[0], '/');
    NativeRuntime::SetProgramName(slash ? slash + 1 : argv[0]);
  }
  return Runtime::Run(argc, argv);
}
