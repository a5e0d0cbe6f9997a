// The mapping of a program's stack, shared by the machine and the runtime of
// native code. A deep program's stack is large (100,000 calls of its largest
// frame) but costs only the pages that its calls reach, so without a limit
// it is mapped whole. Under a limit on the address space or on data
// (`ulimit -v`, RLIMIT_DATA, strict overcommit) the whole may not map: the
// stack then takes half of the most that halving finds to map, so that what
// the run still allocates has as much again, and never less than `least`.
// A smaller stack only moves the depth at which a call is a stack overflow.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

struct StackMapping {
  void* memory;  // MAP_FAILED, with errno set, when not even `least` maps
  std::size_t bytes;
};

inline StackMapping MapStack(std::size_t wanted, std::size_t least) noexcept {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // No address space holds more than 2^47 bytes, nor a 32-bit one more than
  // half of it; asking for more only fails.
  constexpr std::size_t most =
      static_cast<std::size_t>(sizeof(std::size_t) >= 8 ? std::uint64_t{1} << 47 : SIZE_MAX / 2);
  auto pages = [&](std::size_t bytes) { return ((bytes < most ? bytes : most) + page - 1) / page * page; };
  auto map = [](std::size_t bytes) {
    return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                  -1, 0);
  };
  least = pages(least);
  std::size_t bytes = pages(wanted < least ? least : wanted);
  void* memory = map(bytes);
  if (memory != MAP_FAILED) return {memory, bytes};
  while (bytes > least) {
    bytes = bytes / 2 > least ? pages(bytes / 2) : least;
    memory = map(bytes);
    if (memory == MAP_FAILED) continue;
    std::size_t keep = bytes / 2 > least ? pages(bytes / 2) : least;
    if (keep < bytes) ::munmap(static_cast<char*>(memory) + keep, bytes - keep);
    return {memory, keep};
  }
  return {MAP_FAILED, 0};  // errno is the last mmap's
}
