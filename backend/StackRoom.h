// How large a program's stack is, in words, for every way of running it:
// word 0 unused, the program's frame, and room for 100,000 nested calls of
// the largest frame of a procedure, never less than 2^24 words (128 MiB).
// The machine, its trace and native code take it from here, so a deep
// recursion fails at the same call in all three. UINT64_MAX when it does
// not fit in a word.
#pragma once

#include <algorithm>
#include <cstdint>

constexpr std::uint64_t deepCalls = 100'000;
constexpr std::uint64_t leastCallRoom = std::uint64_t{1} << 24;

constexpr std::uint64_t StackWords(std::uint64_t programHeight, std::uint64_t largestFrame) noexcept {
  std::uint64_t room;
  if (__builtin_mul_overflow(largestFrame, deepCalls, &room)) return UINT64_MAX;
  room = std::max(room, leastCallRoom);
  std::uint64_t words;
  if (__builtin_add_overflow(room, 1 + programHeight, &words)) return UINT64_MAX;
  return words;
}
