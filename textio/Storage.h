// Dynamic storage. Nothing in the system frees storage, so blocks are cut from
// large chunks by bumping a pointer and are never given back: a record costs its
// own size, aligned for its type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Storage {

struct Arena {
  std::uintptr_t next;  // first free byte of the current chunk
  std::uintptr_t end;   // end of the current chunk
};

extern Arena arena;

// Starts a new chunk, or serves a large request from its own; raises
// Runtime::Error when storage is exhausted. Never returns null.
void* AllocateSlow(std::size_t size, std::size_t alignment);

inline void* Allocate(std::size_t size, std::size_t alignment) {
  std::uintptr_t start = (arena.next + alignment - 1) & ~(alignment - 1);
  if (start + size <= arena.end) [[likely]] {
    arena.next = start + size;
    return reinterpret_cast<void*>(start);
  }
  return AllocateSlow(size, alignment);
}

// p is set to a fresh block of `size` bytes, aligned for what p points to.
template <class T>
void ALLOCATE(T*& p, std::size_t size) {
  if (size == 0) size = 1;  // every block is a fresh one
  if constexpr (std::is_void_v<T>)
    p = Allocate(size, alignof(std::max_align_t));
  else
    p = static_cast<T*>(Allocate(size, alignof(T)));
}

}  // namespace Storage
