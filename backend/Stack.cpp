#include "backend/Stack.h"

#include <sys/mman.h>

#include <algorithm>

#include "textio/Runtime.h"

namespace {

constexpr std::uint64_t leastCallRoom = std::uint64_t{1} << 24;  // words: 128 MiB
constexpr std::uint64_t deepCalls = 100'000;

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

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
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
  std::uint64_t room = std::max(leastCallRoom, SaturatingProduct(deepCalls, largest));
  capacity_ = 1 + program + room;
  if (capacity_ < room || capacity_ > UINT64_MAX / 16)
    throw Runtime::Error("out of storage (a stack of %llu words wanted)", static_cast<unsigned long long>(room));
  void* memory = ::mmap(nullptr, capacity_ * sizeof(std::int64_t), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED)
    throw Runtime::Error("out of storage (a stack of %llu bytes wanted)",
                         static_cast<unsigned long long>(capacity_ * sizeof(std::int64_t)));
  words_ = static_cast<std::int64_t*>(memory);
}

Stack::~Stack() { ::munmap(words_, capacity_ * sizeof(std::int64_t)); }

std::uint64_t Stack::HeightOf(std::uint64_t entry) const noexcept {
  const PCode::Block* block = PCode::BlockAt(code_, entry);
  return block ? heights_[static_cast<std::size_t>(block - code_.blocks.begin())] : capacity_;
}
