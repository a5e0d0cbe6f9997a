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

// What the instruction does to the height of the stack.
std::int64_t Effect(const PCode::Instruction& in) noexcept {
  switch (in.op) {
    case PCode::Op::LIT:
    case PCode::Op::LOD: return 1;
    case PCode::Op::STO:
    case PCode::Op::JPC: return -1;
    case PCode::Op::INT: return in.address;
    case PCode::Op::OPR:
      if (in.address == PCode::read) return 1;
      if (in.address == PCode::negate || in.address == PCode::odd || in.address == PCode::ret) return 0;
      return -1;
    default: return 0;  // CAL returns to the height it left; JMP changes nothing
  }
}

// A body has no jump into the middle of an expression, so one pass from the
// INT to the return sees every height the frame reaches.
std::uint64_t Measure(const PCode::Code& code, std::uint64_t entry) noexcept {
  std::int64_t height = 0, highest = 0;
  for (std::uint64_t i = entry; i < code.instructions.size(); ++i) {
    const PCode::Instruction& in = code.instructions[i];
    if (in.op == PCode::Op::OPR && in.address == PCode::ret) break;
    height += Effect(in);
    highest = std::max(highest, height);
  }
  return static_cast<std::uint64_t>(highest);
}

}  // namespace

Stack::Stack(const PCode::Code& code) : code_(code) {
  heights_.Reserve(code.blocks.size());
  std::uint64_t largest = 0;
  for (const PCode::Block& block : code.blocks) {
    heights_.push_back(Measure(code, block.entry));
    if (block.level > 0) largest = std::max(largest, heights_.back());
  }
  std::uint64_t program = heights_.empty() ? 3 : heights_.back();
  std::uint64_t wanted = StackWords(program, largest);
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
  return block ? heights_[static_cast<std::size_t>(block - code_.blocks.begin())] : capacity_;
}
