#include "textio/Storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "textio/Runtime.h"

namespace Storage {
namespace {

// Chunks start small, so a program that allocates little touches little, and
// double up to a size where the kernel can back them with huge pages: a fresh
// page costs more than the records cut from it, and one huge page replaces
// 512 faults.
constexpr std::size_t firstChunk = 256 * 1024;
constexpr std::size_t hugePage = 2 * 1024 * 1024;
constexpr std::size_t largestChunk = 2 * hugePage;
std::size_t nextChunk = firstChunk;

// Each chunk begins with a pointer to the one before, so all stay reachable.
struct alignas(std::max_align_t) ChunkHeader {
  ChunkHeader* previous;
};
ChunkHeader* lastChunk = nullptr;
std::uintptr_t arenaStart = 0;  // where the arena's current chunk begins its room

std::uintptr_t AlignUp(std::uintptr_t address, std::size_t alignment) {
  return (address + alignment - 1) & ~(alignment - 1);
}

[[noreturn]] void Exhausted(std::size_t request) {
  throw Runtime::Error("out of storage (%zu bytes wanted)", request);
}

// A chunk with room for `size` bytes after its header; returns that room, or
// 0 when there is no storage for it.
std::uintptr_t NewChunk(std::size_t size) {
  std::size_t total = sizeof(ChunkHeader) + size;
  void* memory;
  if (total >= hugePage) {
    total = (total + hugePage - 1) / hugePage * hugePage;
    memory = std::aligned_alloc(hugePage, total);
    if (memory) ::madvise(memory, total, MADV_HUGEPAGE);  // only advice: failure changes nothing
  } else {
    memory = std::malloc(total);
  }
  if (!memory) return 0;
  lastChunk = new (memory) ChunkHeader{lastChunk};
  return reinterpret_cast<std::uintptr_t>(lastChunk + 1);
}

}  // namespace

Arena arena = {0, 0};

void* AllocateSlow(std::size_t size, std::size_t alignment) {
  if (size > SIZE_MAX / 4 || alignment > SIZE_MAX / 4) Exhausted(size);  // so that nothing below wraps
  std::uintptr_t inPlace = AlignUp(arena.next, alignment);
  if (inPlace <= arena.end && size <= arena.end - inPlace) {  // an alignment the fast path leaves here
    arena.next = inPlace + size;
    return reinterpret_cast<void*>(inPlace);
  }
  if (size + alignment > nextChunk / 4) {  // a large request gets a chunk of its own
    std::uintptr_t start = NewChunk(size + alignment);
    if (!start) Exhausted(size);
    return reinterpret_cast<void*>(AlignUp(start, alignment));
  }
  std::size_t room = nextChunk - sizeof(ChunkHeader);
  std::uintptr_t start = NewChunk(room);
  if (!start) Exhausted(size);
  arena.end = start + room;
  arenaStart = start;
  if (nextChunk < largestChunk) nextChunk *= 2;
  std::uintptr_t block = AlignUp(start, alignment);  // fits: size + alignment is at most a quarter of the room
  arena.next = block + size;
  return reinterpret_cast<void*>(block);
}

void Release(Mark mark) noexcept {
  if (mark.end == arena.end)
    arena.next = mark.next;
  else
    arena.next = arenaStart;  // the current chunk holds only later blocks
}

}  // namespace Storage
