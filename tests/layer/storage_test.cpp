#include <gtest/gtest.h>

#include <cstdint>
#include <set>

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

}  // namespace
