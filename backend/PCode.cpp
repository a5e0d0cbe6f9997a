#include "backend/PCode.h"

#include <algorithm>

namespace PCode {

const char* Mnemonic(Op op) noexcept {
  static constexpr const char* names[] = {"LIT", "OPR", "LOD", "STO", "CAL", "INT", "JMP", "JPC"};
  return names[static_cast<unsigned>(op) & 7];
}

bool IsArithmetic(std::int64_t operation) noexcept { return operation >= add && operation <= divide; }
bool IsComparison(std::int64_t operation) noexcept { return operation >= equal && operation <= lessOrEqual; }

std::uint64_t OriginOf(const Code& code, std::uint64_t index) noexcept {
  auto found = std::lower_bound(code.origins.begin(), code.origins.end(), index,
                                [](const Origin& o, std::uint64_t i) { return o.index < i; });
  return found != code.origins.end() && found->index == index ? found->where : 0;
}

const Block* BlockAt(const Code& code, std::uint64_t entry) noexcept {
  auto found = std::lower_bound(code.blocks.begin(), code.blocks.end(), entry,
                                [](const Block& b, std::uint64_t e) { return b.entry < e; });
  return found != code.blocks.end() && found->entry == entry ? found : nullptr;
}

}  // namespace PCode
