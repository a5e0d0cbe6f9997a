// The completing dialogue's rule on random answers, checked against a plain
// statement of it. The input is the typed line, stored as the console stores
// it: at most 129 characters, NUL-ended when shorter; the bytes after the NUL
// hold leftovers that the rule must not look at.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/NameCompletion.h"

namespace {

constexpr std::size_t capacity = 129;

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

  std::size_t length = strnlen(name, capacity);
  char expected[capacity];
  std::memcpy(expected, name, capacity);
  Completion want = Completion::accepted;
  if (length == 0) {
    want = Completion::leave;
  } else if (name[length - 1] == '.') {
    if (length > 124) {
      want = Completion::tooLong;
    } else {
      std::memcpy(expected + length, "pl0", 4);
    }
  }

  std::uint32_t got = 0xFFFFFFFF;
  Completion completion = CompleteName(name, got);
  if (completion != want) Fail("wrong outcome", length);
  if (got != length) Fail("wrong length", length);
  if (std::memcmp(name, expected, capacity) != 0) Fail("wrong name", length);
  return 0;
}
