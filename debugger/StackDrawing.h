// The `stack` command's drawing: the frames as one column of cells, the top
// of the stack first, each cell with its address, value and name, and each
// frame's links labelled with the frame they point to.
#pragma once

#include <cstddef>
#include <string>

#include "backend/Debugger.h"

namespace Terminal {

// The innermost `frames` frames (all when 0), as text with line ends.
std::string DrawStack(const Debugger::Session& session, std::size_t frames);

// A frame's procedure as the terminal names it: "<program>" for the program's block.
std::string FrameName(std::string_view procedure);

}  // namespace Terminal
