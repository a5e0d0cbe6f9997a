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

// Cuts a block where the fast path cannot: from the current chunk for a large
// alignment, else from a new chunk, or from a chunk of its own for a large
// request. Raises Runtime::Error for a size that cannot be had. Never returns null.
void* AllocateSlow(std::size_t size, std::size_t alignment);

// A chunk's room starts and ends on a multiple of this, so for an alignment no
// larger the aligned start never passes the end, and `end - start` is the room
// left. A larger alignment takes the slow path.
inline constexpr std::size_t chunkAlignment = alignof(std::max_align_t);

inline void* Allocate(std::size_t size, std::size_t alignment) {
  std::uintptr_t start = (arena.next + alignment - 1) & ~(alignment - 1);
  // Sizes are compared, not addresses: `start + size` wraps for a huge size.
  if (alignment <= chunkAlignment && size <= arena.end - start) [[likely]] {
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

// A place in storage to come back to. Release gives back every block cut
// since the mark, to be cut again: for a client that is done with a batch of
// records at once, such as a compiler's check that keeps no procedure's tree
// once it has been checked. Nothing else in the system gives storage back.
struct Mark {
  std::uintptr_t next;
  std::uintptr_t end;
};
inline Mark Here() noexcept { return {arena.next, arena.end}; }
// Blocks cut since `mark` must no longer be used. When the chunk has changed
// since the mark, the current chunk is reused from its start and the chunks
// between stay as they are.
void Release(Mark mark) noexcept;

}  // namespace Storage
