/*
 * Sizes the stack from the heights of the code's blocks, maps it, and unmaps it at the end. The
 * mapping may be smaller than what was asked for, so the capacity comes from the bytes received.
 * The code is kept by reference and must outlive the stack.
 */
#include "backend/Stack.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backend/StackMapping.h"
#include "backend/StackRoom.h"
#include "textio/Runtime.h"

namespace {

constexpr std::uint64_t leastRoom = std::uint64_t{1} << 16;  // words: 512 KiB, under a limit

}  // namespace

Stack::Stack(const PCode::Code& code) : code_(code) {
  std::uint64_t largest = 0;
  for (const PCode::Block& block : code.blocks)
    if (block.level > 0) largest = std::max(largest, block.height);
  std::uint64_t program = code.blocks.empty() ? 3 : code.blocks[code.blocks.size() - 1].height;
  std::uint64_t wanted = StackWords(program, largest);
  // The second test keeps the least size below from overflowing when it is turned into bytes.
  if (wanted == UINT64_MAX || program > UINT64_MAX / 16 - leastRoom)
    throw Runtime::Error("cannot map the program's stack: %s", std::strerror(ENOMEM));
  wanted = std::min(wanted, UINT64_MAX / 16);
  // At the least, the program's own frame and a few calls beyond it.
  StackMapping mapping = MapStack(wanted * sizeof(std::int64_t), (1 + program + leastRoom) * sizeof(std::int64_t));
  if (mapping.memory == MAP_FAILED) throw Runtime::Error("cannot map the program's stack: %s", std::strerror(errno));
  words_ = static_cast<std::int64_t*>(mapping.memory);
  bytes_ = mapping.bytes;
  capacity_ = std::min<std::uint64_t>(wanted, bytes_ / sizeof(std::int64_t));
}

Stack::~Stack() { ::munmap(words_, bytes_); }

std::uint64_t Stack::HeightOf(std::uint64_t entry) const noexcept {
  const PCode::Block* block = PCode::BlockAt(code_, entry);
  // An unknown entry gets the whole capacity, which overflows from any base of 1 or more.
  return block ? block->height : capacity_;
}
