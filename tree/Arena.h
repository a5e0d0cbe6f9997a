// The storage of one compilation's tree: records cut from chunks of its own
// by bumping a pointer, all given back when the arena ends. Each compilation
// has its own, so two can run at once in two threads, and a client that
// compiles again and again (an editor) does not grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Syntax {

class Arena {
public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // A block of `size` bytes aligned for T; never null.
  template <class T>
  T* New(std::size_t size = sizeof(T)) {
    std::uintptr_t start = (next_ + alignof(T) - 1) & ~(std::uintptr_t{alignof(T)} - 1);
    if (start <= end_ && size <= end_ - start) [[likely]] {
      next_ = start + size;
      return reinterpret_cast<T*>(start);
    }
    return static_cast<T*>(Grow(size, alignof(T)));
  }

  // A place to come back to: Release gives back every block cut since, to
  // be cut again (a check that is done with a statement's nodes).
  struct Mark {
    std::size_t chunk;
    std::uintptr_t next;
  };
  Mark Here() const noexcept { return {current_, next_}; }
  void Release(Mark mark) noexcept;

private:
  struct Chunk {
    char* start;
    std::size_t size;
  };
  void* Grow(std::size_t size, std::size_t alignment);
  void Enter(std::size_t chunk) noexcept;

  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // chunks_[current_] is being cut, when there is one
  std::uintptr_t next_ = 0;
  std::uintptr_t end_ = 0;
};

}  // namespace Syntax
