#pragma once

#include <cstdint>

// What the completing dialogue makes of an answer.
enum class Completion {
  leave,    // the answer is empty
  tooLong,  // it ends in "." and is longer than 124 characters
  accepted, // name holds the name to write back, completed when it ended in "."
};

// Sets length to the answer's length as read, and appends "pl0" to a name
// ending in "." that is short enough.
Completion CompleteName(char (&name)[129], std::uint32_t& length);
