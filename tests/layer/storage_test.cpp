#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "textio/Runtime.h"
#include "textio/Storage.h"

namespace {

struct Record {
  std::uint64_t a;
  std::uint32_t b;
};

TEST(Storage, BlocksAreFreshAlignedAndCostTheirSize) {
  std::set<std::uintptr_t> seen;
  Record* previous = nullptr;
  int adjacent = 0;
  for (int i = 0; i < 100000; ++i) {
    Record* r;
    Storage::ALLOCATE(r, sizeof *r);
    ASSERT_NE(r, nullptr);
    auto address = reinterpret_cast<std::uintptr_t>(r);
    EXPECT_EQ(address % alignof(Record), 0u);
    EXPECT_TRUE(seen.insert(address).second);
    r->a = static_cast<std::uint64_t>(i);
    if (previous && address == reinterpret_cast<std::uintptr_t>(previous + 1)) ++adjacent;
    previous = r;
  }
  EXPECT_GT(adjacent, 99000);  // records sit side by side, but where a new chunk starts
}

TEST(Storage, LargeAndEmptyRequests) {
  char* big;
  Storage::ALLOCATE(big, 10 << 20);
  big[0] = big[(10 << 20) - 1] = 1;
  void* a;
  void* b;
  Storage::ALLOCATE(a, 0);
  Storage::ALLOCATE(b, 0);
  EXPECT_NE(a, b);
}

// However near the end of the address space a size takes the block's end, it
// is out of storage, and the blocks handed out before stay untouched.
TEST(Storage, SizesThatCannotBeHadAreOutOfStorage) {
  char* first;
  Storage::ALLOCATE(first, 1);
  const std::uintptr_t next = Storage::arena.next, end = Storage::arena.end;
  const std::size_t toZero = 0 - next;  // the block would end at address 0
  for (std::size_t size : {SIZE_MAX, toZero, toZero + (end - next) / 2, SIZE_MAX / 4 + 1}) {
    char* p = nullptr;
    try {
      Storage::ALLOCATE(p, size);
      ADD_FAILURE() << size << " bytes handed out at " << static_cast<void*>(p);
    } catch (const Runtime::Error& e) {
      EXPECT_EQ(std::string(e.what()), "out of storage (" + std::to_string(size) + " bytes wanted)");
    }
    EXPECT_EQ(Storage::arena.next, next) << size;
  }
}

TEST(Storage, OverAlignedRecordsShareAChunk) {
  struct alignas(64) CacheLine {
    char bytes[64];
  };
  CacheLine* previous = nullptr;
  int adjacent = 0;
  for (int i = 0; i < 1000; ++i) {
    CacheLine* line;
    Storage::ALLOCATE(line, sizeof *line);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line) % 64, 0u);
    if (previous && line == previous + 1) ++adjacent;
    previous = line;
  }
  EXPECT_GE(adjacent, 998);  // not a chunk each
}

}  // namespace
