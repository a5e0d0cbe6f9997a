// A growing array of plain records on a mapping of its own. It grows by
// remapping, so nothing is copied and a large array never needs its old and
// new storage at once: the code of a long program costs its own size. Pages
// are touched only as the array fills them.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "textio/Runtime.h"

template <class T>
class MappedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  MappedArray() noexcept = default;
  MappedArray(MappedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  MappedArray& operator=(MappedArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;
  ~MappedArray() { Release(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& back() noexcept { return data_[size_ - 1]; }

  void push_back(const T& item) {
    if (size_ == capacity_) [[unlikely]]
      Reserve(capacity_ ? 2 * capacity_ : firstCapacity);
    data_[size_++] = item;
  }

  // Room for `capacity` records in all, so that pointers into the array stay
  // valid while it fills up to that.
  void Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    if (capacity > SIZE_MAX / sizeof(T) / 2) OutOfStorage(capacity);
    std::size_t bytes = (capacity * sizeof(T) + pageSize - 1) / pageSize * pageSize;
    void* memory = data_ ? Remap(bytes)
                         : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) OutOfStorage(capacity);
    data_ = static_cast<T*>(memory);
    capacity_ = bytes / sizeof(T);
  }

private:
  static constexpr std::size_t pageSize = 4096;
  static constexpr std::size_t firstCapacity = pageSize / sizeof(T) ? pageSize / sizeof(T) : 1;

  static std::size_t Bytes(std::size_t capacity) noexcept {
    return (capacity * sizeof(T) + pageSize - 1) / pageSize * pageSize;
  }
  [[noreturn]] static void OutOfStorage(std::size_t capacity) {
    throw Runtime::Error("out of storage (%zu bytes wanted)", capacity * sizeof(T));
  }
  void* Remap(std::size_t bytes) noexcept {
#ifdef __EMSCRIPTEN__
    // WebAssembly's memory has no mremap: a new mapping and a copy.
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return memory;
    std::memcpy(memory, data_, size_ * sizeof(T));
    ::munmap(data_, Bytes(capacity_));
    return memory;
#else
    return ::mremap(data_, Bytes(capacity_), bytes, MREMAP_MAYMOVE);
#endif
  }
  void Release() noexcept {
    if (data_) ::munmap(data_, Bytes(capacity_));
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // records that the mapping holds
};
