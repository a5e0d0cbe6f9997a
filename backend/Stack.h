// The machine's stack, shared by both ways of running: one mapping of words,
// touched only as calls go deep, and the height of every block's frame,
// which code generation gives with each block (backend/FrameHeight.h), so
// that a call can be checked once against the room left.
//
// Word 0 is not used; the program's frame starts at word 1 and takes its own
// height. Above it, room for calls nested 100,000 deep in the largest frame
// of the program, and never less than 128 MiB; under a limit on memory that
// does not allow as much, what the limit allows (see StackMapping.h). A
// call whose frame would pass the end is a stack overflow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backend/PCode.h"

class Stack {
public:
  explicit Stack(const PCode::Code& code);
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  std::int64_t* Words() const noexcept { return words_; }
  std::uint64_t Capacity() const noexcept { return capacity_; }

  // The most words that a frame of the block with its INT at `entry` fills:
  // links, variables and the deepest expression of its body.
  std::uint64_t HeightOf(std::uint64_t entry) const noexcept;

  // True when a frame of `height` words, starting at word `base`, passes the end.
  bool Overflows(std::uint64_t base, std::uint64_t height) const noexcept { return height > capacity_ - base; }

private:
  const PCode::Code& code_;
  std::uint64_t capacity_;              // in words
  std::int64_t* words_;
  std::size_t bytes_;                   // of the mapping
};
