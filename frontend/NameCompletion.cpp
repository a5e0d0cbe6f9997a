/*
 * Sorts an answer by its length and last character, extending it in place.
 */
#include "frontend/NameCompletion.h"

#include "textio/Strings.h"

namespace {
// 124 + 3 gives 127 characters, within the array of 129.
constexpr std::uint32_t completionLimit = 124;  // longest name ending in "." that is completed
}

Completion CompleteName(char (&name)[129], std::uint32_t& length) {
  length = Strings::Length(name);
  if (length == 0) return Completion::leave;
  if (name[length - 1] == '.') {
    if (length > completionLimit) return Completion::tooLong;
    Strings::Concat(name, "pl0", name);
  }
  return Completion::accepted;
}
