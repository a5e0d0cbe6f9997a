/*
 * Gives operations the names that listings show, tells arithmetic from comparisons, and finds the
 * origin or block kept for an instruction index. The mnemonics are a table checked against Op at
 * compile time. Both searches are binary, so they rely on origins and blocks being in ascending
 * order.
 */
#include "backend/PCode.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace PCode {
namespace {

// In the order of Op.
constexpr const char* mnemonics[] = {"LIT", "OPR", "LOD", "STO", "CAL", "INT", "JMP", "JPC"};
static_assert(std::size(mnemonics) == opCount, "a mnemonic for each operation");
static_assert(std::string_view(mnemonics[static_cast<unsigned>(Op::LIT)]) == "LIT" &&
                  std::string_view(mnemonics[static_cast<unsigned>(Op::CAL)]) == "CAL" &&
                  std::string_view(mnemonics[static_cast<unsigned>(Op::JPC)]) == "JPC",
              "the mnemonics in the order of Op");
static_assert([] {
  for (std::string_view m : mnemonics)
    if (m.size() != mnemonicLength) return false;
  return true;
}());

}  // namespace

// As opCount is 8, the mask keeps the low three bits and the index stays inside the table.
const char* Mnemonic(Op op) noexcept { return mnemonics[static_cast<unsigned>(op) & (opCount - 1)]; }

const char* OperationName(std::int64_t operation) noexcept {
  switch (operation) {
    case ret: return "ret";
    case negate: return "neg";
    case add: return "add";
    case subtract: return "sub";
    case multiply: return "mul";
    case divide: return "div";
    case odd: return "odd";
    case equal: return "eq";
    case notEqual: return "ne";
    case less: return "lt";
    case greaterOrEqual: return "ge";
    case greater: return "gt";
    case lessOrEqual: return "le";
    case read: return "read";
    case write: return "write";
    // Reached for 7 too, which lies between odd and equal and is no operation.
    default: return nullptr;
  }
}

// Both range tests rest on the order of Operation: 2 to 5 here, 8 to 13 for comparisons.
bool IsArithmetic(std::int64_t operation) noexcept { return operation >= add && operation <= divide; }
bool IsComparison(std::int64_t operation) noexcept { return operation >= equal && operation <= lessOrEqual; }

std::uint64_t OriginOf(const Code& code, std::uint64_t index) noexcept {
  auto found = std::lower_bound(code.origins.begin(), code.origins.end(), index,
                                [](const Origin& o, std::uint64_t i) { return o.index < i; });
  // The search stops at the first index not below the one sought, which may be a later
  // instruction's, hence the test for equality.
  return found != code.origins.end() && found->index == index ? found->where : 0;
}

const Block* BlockAt(const Code& code, std::uint64_t entry) noexcept {
  auto found = std::lower_bound(code.blocks.begin(), code.blocks.end(), entry,
                                [](const Block& b, std::uint64_t e) { return b.entry < e; });
  return found != code.blocks.end() && found->entry == entry ? found : nullptr;
}

}  // namespace PCode
