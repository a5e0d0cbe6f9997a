#pragma once

#include <cstddef>

#include "textio/Channel.h"

// Copies the characters up to the next line mark (left in the channel) or the
// end of the input into s, keeping at most `capacity` and passing over the
// rest; the text is NUL-ended when shorter. True when any character was met.
bool CopyToMark(Channel& c, char* s, std::size_t capacity);
