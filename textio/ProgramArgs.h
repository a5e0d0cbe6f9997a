// The argument channel presents the arguments that follow the program's name,
// one at a time.
#pragma once

#include <string_view>

#include "textio/Channel.h"

namespace ProgramArgs {

ChanId ArgChan() noexcept;
bool IsArgPresent() noexcept;
void NextArg() noexcept;

// The current argument whole, blanks included; empty when none remains. For a
// program that takes file names, which ReadToken would cut at a blank.
std::string_view ArgText() noexcept;

// Called by the entry point before any module starts.
void Attach(int argc, char** argv) noexcept;

}  // namespace ProgramArgs
