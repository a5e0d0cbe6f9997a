// The completing dialogue's rule on random answers, checked by what must hold
// of any result rather than by a second statement of the rule: the name is
// the answer as it was, or the answer with "pl0" after its final '.' when it
// has at most 124 characters; the reported length is the answer's; nothing is
// written past the 129 characters of the buffer; it never crashes. The input
// is the typed line, stored as the console stores it: at most 129
// characters, NUL-ended when shorter; the bytes after the NUL hold leftovers
// that the rule must not look at.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/NameCompletion.h"

namespace {

constexpr std::size_t capacity = 129;
constexpr std::size_t longestCompleted = 124;

void Fail(const char* what, std::size_t length) {
  std::fprintf(stderr, "%s, for an answer of %zu characters\n", what, length);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the buffer's size, so that a write past it is caught.
  auto storage = std::make_unique<char[]>(capacity);
  char(&name)[capacity] = *reinterpret_cast<char(*)[capacity]>(storage.get());
  std::memset(name, '?', capacity);
  std::size_t typed = size < capacity ? size : capacity;
  std::memcpy(name, data, typed);
  if (typed < capacity) name[typed] = '\0';
  char before[capacity];
  std::memcpy(before, name, capacity);
  const std::size_t length = strnlen(before, capacity);

  std::uint32_t got = 0xFFFFFFFF;
  Completion completion = CompleteName(name, got);
  if (got != length) Fail("the length is not the answer's", length);

  bool unchanged = std::memcmp(name, before, capacity) == 0;
  // Completed: the answer, "pl0" and its NUL, and the leftovers after that as they were.
  bool completed = length > 0 && length <= longestCompleted && before[length - 1] == '.' &&
                   std::memcmp(name, before, length) == 0 && std::memcmp(name + length, "pl0", 4) == 0 &&
                   std::memcmp(name + length + 4, before + length + 4, capacity - length - 4) == 0;
  if (!unchanged && !completed) Fail("the name is neither the answer nor the answer completed", length);

  if ((completion == Completion::leave) != (length == 0)) Fail("leaving is not the empty answer", length);
  if (completion == Completion::tooLong && (!unchanged || length == 0 || before[length - 1] != '.' || length <= longestCompleted))
    Fail("refused a name that is not too long, or changed it", length);
  if (completed && completion != Completion::accepted) Fail("completed a name that it did not accept", length);
  return 0;
}
