// The argument channel presents the arguments that follow the program's name,
// one at a time.
#pragma once

#include "textio/Channel.h"

namespace ProgramArgs {

ChanId ArgChan() noexcept;
bool IsArgPresent() noexcept;
void NextArg() noexcept;

// Called by the entry point before any module starts.
void Attach(int argc, char** argv) noexcept;

}  // namespace ProgramArgs
