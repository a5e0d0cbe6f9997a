#include "tree/Arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Syntax {
namespace {
constexpr std::size_t firstChunk = 64 * 1024;
constexpr std::size_t largestChunk = 4 * 1024 * 1024;
}  // namespace

Arena::~Arena() {
  for (Chunk& c : chunks_) std::free(c.start);
}

void Arena::Enter(std::size_t chunk) noexcept {
  current_ = chunk;
  next_ = reinterpret_cast<std::uintptr_t>(chunks_[chunk].start);
  end_ = next_ + chunks_[chunk].size;
}

// The next chunk that has room, one kept from before a release or a new one
// twice the size of the last, up to a bound.
void* Arena::Grow(std::size_t size, std::size_t alignment) {
  std::size_t need = size + alignment;
  std::size_t next = chunks_.empty() ? 0 : current_ + 1;
  while (next < chunks_.size() && chunks_[next].size < need) ++next;
  if (next == chunks_.size()) {
    std::size_t grown = chunks_.empty() ? firstChunk : std::min(chunks_.back().size * 2, largestChunk);
    std::size_t chunkSize = std::max(grown, need);
    char* start = static_cast<char*>(std::malloc(chunkSize));
    if (!start) throw std::bad_alloc();
    chunks_.push_back({start, chunkSize});
  }
  Enter(next);
  std::uintptr_t start = (next_ + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  next_ = start + size;
  return reinterpret_cast<void*>(start);
}

void Arena::Release(Mark mark) noexcept {
  if (chunks_.empty()) return;
  if (mark.next == 0) {  // marked before the first chunk
    Enter(0);
    return;
  }
  current_ = mark.chunk;
  next_ = mark.next;
  end_ = reinterpret_cast<std::uintptr_t>(chunks_[current_].start) + chunks_[current_].size;
}

}  // namespace Syntax
