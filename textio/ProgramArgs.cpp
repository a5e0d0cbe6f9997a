#include "textio/ProgramArgs.h"

#include <cstring>

namespace ProgramArgs {
namespace {

int count = 0;
char** values = nullptr;
int current = 1;  // argv[0], the program's name, is not presented
constinit Channel arguments(Channel::Kind::arguments, -1, nullptr, 0, "the arguments");

// The channel reads the current argument, from its start.
void Present() noexcept {
  const char* text = current < count ? values[current] : "";
  arguments.cur = reinterpret_cast<const char8_t*>(text);
  arguments.end = arguments.cur + std::strlen(text);
  arguments.FindMark();
  arguments.result = IOResult::notKnown;
}

}  // namespace

ChanId ArgChan() noexcept { return ChanId(&arguments); }

bool IsArgPresent() noexcept { return current < count; }

std::string_view ArgText() noexcept { return current < count ? values[current] : ""; }

void NextArg() noexcept {
  if (current < count) ++current;
  Present();
}

void Attach(int argc, char** argv) noexcept {
  count = argc;
  values = argv;
  current = 1;
  Present();
}

}  // namespace ProgramArgs
