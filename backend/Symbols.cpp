/*
 * Finds the symbols that belong to a p-code index by binary search, so the statements, references
 * and block entries must be in ascending order. Lookups that need an exact hit take the nearest
 * item at or before the index and then compare its key. The results point into the caller's
 * symbols and last only as long as those lists stay unchanged.
 */
#include "backend/Symbols.h"

#include <algorithm>

namespace PCode {
namespace {

// The last item whose key is at or before `at`, or nullptr.
template <class Item, class Key>
const Item* LastAtOrBefore(const std::vector<Item>& items, std::uint64_t at, Key key) noexcept {
  // With keys 2, 5 and 9, asking for 7 finds 9 as the first key beyond it and returns the item at
  // 5; asking for 1 returns nullptr.
  auto after = std::upper_bound(items.begin(), items.end(), at,
                                [&](std::uint64_t i, const Item& item) { return i < key(item); });
  return after == items.begin() ? nullptr : &*(after - 1);
}

}  // namespace

std::string_view Label(const BlockSymbols& block) noexcept {
  return block.enclosing == noBlock ? programLabel : std::string_view(block.name);
}

const Reference* ReferenceAt(const Symbols& symbols, std::uint64_t index) noexcept {
  const Reference* r = LastAtOrBefore(symbols.references, index, [](const Reference& r) { return r.index; });
  return r && r->index == index ? r : nullptr;
}

namespace {

// The item `slot` of the list `member` of the reference's block, or nullptr.
template <class Item>
const Item* SlotOf(const Symbols& symbols, const Reference& reference,
                   std::vector<Item> BlockSymbols::*member) noexcept {
  // This bound also turns away noBlock, the largest 32-bit value.
  if (reference.block >= symbols.blocks.size()) return nullptr;
  const std::vector<Item>& items = symbols.blocks[reference.block].*member;
  return reference.slot < items.size() ? &items[reference.slot] : nullptr;
}

}  // namespace

// A slot does not say which list it counts in, so the caller must choose between this and
// ConstantOf by the instruction's op.
const VariableSymbol* VariableOf(const Symbols& symbols, const Reference& reference) noexcept {
  return SlotOf(symbols, reference, &BlockSymbols::variables);
}

const ConstantSymbol* ConstantOf(const Symbols& symbols, const Reference& reference) noexcept {
  return SlotOf(symbols, reference, &BlockSymbols::constants);
}

const StatementSymbol* StatementAt(const Symbols& symbols, std::uint64_t index) noexcept {
  return LastAtOrBefore(symbols.statements, index, [](const StatementSymbol& s) { return s.first; });
}

const StatementSymbol* StatementStartingAt(const Symbols& symbols, std::uint64_t index) noexcept {
  const StatementSymbol* s = StatementAt(symbols, index);
  return s && s->first == index ? s : nullptr;
}

std::uint32_t BlockOf(const Code& code, const Symbols& symbols, std::uint64_t index) noexcept {
  // Code and symbols are read side by side by block index below, so lists of different lengths
  // give no answer.
  if (index >= code.instructions.size() || symbols.blocks.size() != code.blocks.size()) return noBlock;
  auto after = std::upper_bound(code.blocks.begin(), code.blocks.end(), index,
                                [](std::uint64_t i, const Block& b) { return i < b.entry; });
  if (after != code.blocks.begin()) {
    auto at = static_cast<std::size_t>(after - code.blocks.begin()) - 1;
    // The nearest entry before the index is not enough, as the index may lie past that block's
    // return. If a procedure runs from INT 2 to its return at 6 and the program's JMP at 0 goes to
    // INT 7, index 4 is settled here and index 0 by the jump's target.
    if (index <= symbols.blocks[at].exit) return static_cast<std::uint32_t>(at);
  }
  // Outside every body: a block's JMP over its procedures, which goes to its INT.
  const Instruction& jump = code.instructions[index];
  const Block* target = jump.op == Op::JMP ? BlockAt(code, static_cast<std::uint64_t>(jump.address)) : nullptr;
  return target ? static_cast<std::uint32_t>(target - code.blocks.begin()) : noBlock;
}

}  // namespace PCode
