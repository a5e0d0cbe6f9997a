/*
 * Turns the symbols into tables indexed by instruction, so that most later questions are a plain
 * index. The constructor's order matters: blocks come first, then each instruction's block, then
 * the statement starts, and last the statement each instruction belongs to, which is derived from
 * the two tables before it. When the block symbols do not match the code's blocks in number,
 * blocks stay nameless and every instruction counts as the program's.
 */
#include "backend/DebuggerMap.h"

#include <algorithm>

#include "backend/Symbols.h"
#include "tree/Position.h"

namespace Debugger {
namespace {

Position At(std::uint64_t word) noexcept {
  Syntax::Position p = Syntax::Position::FromWord(word);
  return {p.Line(), p.Column()};
}

}  // namespace

Map::Map(const PCode::Code& code, const PCode::Symbols& symbols) : code_(code) {
  const std::size_t n = code.instructions.size();
  const bool named = symbols.blocks.size() == code.blocks.size();
  for (std::size_t k = 0; k < code.blocks.size(); ++k) {
    const PCode::Block& b = code.blocks[k];
    // Enclosing starts as the block's own index, which is how Outward recognises where to stop.
    Block block{{}, {}, b.level, k, b.entry, static_cast<std::uint64_t>(code.instructions[b.entry].address), {}, {}};
    if (named) {
      const PCode::BlockSymbols& s = symbols.blocks[k];
      block.name = s.name;
      block.declared = At(s.where.Word());
      block.enclosing = s.enclosing == PCode::noBlock ? k : s.enclosing;
      for (const auto& v : s.variables) block.variables.push_back({v.name, v.address, At(v.where.Word())});
      for (const auto& c : s.constants) block.constants.push_back({c.name, c.value, At(c.where.Word())});
    }
    blocks_.push_back(std::move(block));
  }
  // At least one block must exist, since programBlock() is the size less one; this one holds just
  // the three link words.
  if (blocks_.empty()) blocks_.push_back({{}, {}, 0, 0, 0, 3, {}, {}});
  blocks_.back().name = {};  // the program's block goes by no procedure's name

  blockOf_.assign(n, static_cast<std::uint32_t>(programBlock()));
  if (named)
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t block = PCode::BlockOf(code, symbols, i);
      if (block != PCode::noBlock) blockOf_[i] = block;
    }

  // Where stepping stops: each statement that has code, by its first
  // instruction (one statement a place).
  startHere_.assign(n, none);
  for (const PCode::StatementSymbol& s : symbols.statements) {
    if (s.first >= n) continue;
    // With an outer and an inner statement both starting at instruction 5, one entry remains,
    // carrying the position of whichever came later in the symbols.
    if (startHere_[s.first] == none) {
      startHere_[s.first] = static_cast<std::uint32_t>(statements_.size());
      statements_.push_back({s.first, At(s.start.Word())});
    } else {
      statements_[startHere_[s.first]].start = At(s.start.Word());  // the inner one, written later
    }
  }

  // A block's body is one run of instructions, so the statement an
  // instruction belongs to is the last one started in that run.
  statementOf_.assign(n, none);
  std::uint32_t current = none;
  for (std::size_t i = 0; i < n; ++i) {
    // Forgetting the statement at a block's edge keeps instructions before the new block's first
    // statement from being counted to the previous block; PositionOf then gives the declaration
    // for them.
    if (i > 0 && blockOf_[i] != blockOf_[i - 1]) current = none;
    if (startHere_[i] != none) current = startHere_[i];
    statementOf_[i] = current;
  }
}

Position Map::PositionOf(std::uint64_t pc) const noexcept {
  if (pc >= statementOf_.size()) return {};
  std::uint32_t s = statementOf_[pc];
  return s != none ? statements_[s].start : blocks_[blockOf_[pc]].declared;
}

Position Map::OriginOf(std::uint64_t pc) const noexcept {
  std::uint64_t word = PCode::OriginOf(code_, pc);
  return word != 0 ? At(word) : PositionOf(pc);
}

const Map::Name* Map::VariableAt(std::size_t block, std::uint64_t address) const noexcept {
  for (const Name& v : blocks_[block].variables)
    if (static_cast<std::uint64_t>(v.value) == address) return &v;
  return nullptr;
}

std::size_t Map::Outward(std::size_t block, std::uint32_t levels) const noexcept {
  // Too many levels end at the outermost block instead of looping, because that block encloses
  // itself.
  for (; levels != 0 && blocks_[block].enclosing != block; --levels) block = blocks_[block].enclosing;
  return block;
}

std::vector<std::uint64_t> Map::LineStarts(std::uint32_t line, std::uint32_t& placed) const {
  placed = 0;
  for (const Statement& s : statements_)
    if (s.start.line >= line && (placed == 0 || s.start.line < placed)) placed = s.start.line;
  std::vector<std::uint64_t> starts;
  // Comparing with the last block alone is enough because statements are in ascending index and a
  // body is one run. SIZE_MAX matches no block, so the first statement found is always kept.
  std::size_t lastBlock = SIZE_MAX;
  for (const Statement& s : statements_) {
    if (s.start.line != placed) continue;
    std::size_t block = blockOf_[s.index];
    if (block == lastBlock) continue;  // the line's first statement in each block
    starts.push_back(s.index);
    lastBlock = block;
  }
  return starts;
}

}  // namespace Debugger
