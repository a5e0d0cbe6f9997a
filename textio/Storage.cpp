#include "textio/Storage.h"

#include <cstdlib>

#include "textio/Runtime.h"

namespace Storage {
namespace {

constexpr std::size_t chunkSize = 256 * 1024;
constexpr std::size_t largeRequest = chunkSize / 4;  // served by a chunk of its own

// Each chunk begins with a pointer to the one before, so all stay reachable.
struct alignas(std::max_align_t) ChunkHeader {
  ChunkHeader* previous;
};
ChunkHeader* lastChunk = nullptr;

std::uintptr_t NewChunk(std::size_t size) {
  void* memory = std::malloc(sizeof(ChunkHeader) + size);
  if (!memory) throw Runtime::Error("out of storage: %zu bytes wanted", size);
  lastChunk = new (memory) ChunkHeader{lastChunk};
  return reinterpret_cast<std::uintptr_t>(lastChunk + 1);
}

}  // namespace

Arena arena = {0, 0};

void* AllocateSlow(std::size_t size, std::size_t alignment) {
  if (size > SIZE_MAX / 2) throw Runtime::Error("out of storage: %zu bytes wanted", size);
  if (size + alignment > largeRequest) {
    std::uintptr_t start = NewChunk(size + alignment);
    return reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
  }
  arena.next = NewChunk(chunkSize);
  arena.end = arena.next + chunkSize;
  return Allocate(size, alignment);
}

}  // namespace Storage
