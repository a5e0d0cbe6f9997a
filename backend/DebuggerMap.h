// What the debugger and the traces know of each instruction, worked out once
// from the p-code's symbols: its block, the statement it belongs to, and
// where a statement starts (the places where stepping stops). Names are
// views into the symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "backend/Debugger.h"
#include "backend/PCode.h"

namespace Debugger {

class Map {
public:
  static constexpr std::uint32_t none = UINT32_MAX;

  struct Name {
    std::string_view name;
    std::int64_t value;  // a variable's frame address, a constant's value
    Position declared;
  };
  struct Block {
    std::string_view name;  // "" for the program's block
    Position declared;
    std::uint32_t level;
    std::size_t enclosing;  // index of the enclosing block; the program's own for itself
    std::uint64_t entry;    // its INT
    std::uint64_t words;    // INT's count: links and variables
    std::vector<Name> variables, constants;
  };
  // A statement start: the innermost statement whose code begins at `index`.
  struct Statement {
    std::uint64_t index;
    Position start;
  };

  Map(const PCode::Code& code, const PCode::Symbols& symbols);

  const std::vector<Block>& blocks() const noexcept { return blocks_; }
  std::size_t programBlock() const noexcept { return blocks_.size() - 1; }
  const std::vector<Statement>& statements() const noexcept { return statements_; }

  bool StartsStatement(std::uint64_t pc) const noexcept { return startHere_[pc] != none; }
  // The statement that begins at `pc`, or none.
  std::uint32_t StatementStartingAt(std::uint64_t pc) const noexcept { return startHere_[pc]; }
  std::size_t BlockOf(std::uint64_t pc) const noexcept { return blockOf_[pc]; }
  // The statement of the block that `pc` is in, or the block's declaration
  // before its first statement.
  Position PositionOf(std::uint64_t pc) const noexcept;
  // The operator, read or call that the instruction comes from when it can
  // fail, else PositionOf.
  Position OriginOf(std::uint64_t pc) const noexcept;

  // The variable of `block`'s frame at `address`, or nullptr.
  const Name* VariableAt(std::size_t block, std::uint64_t address) const noexcept;
  // The block `levels` static levels out from `block`.
  std::size_t Outward(std::size_t block, std::uint32_t levels) const noexcept;

  // Where a breakpoint on `line` stops: the first statement of each block on
  // that line, or on the next line that has a statement; `placed` gets that
  // line (0: none follows).
  std::vector<std::uint64_t> LineStarts(std::uint32_t line, std::uint32_t& placed) const;

private:
  const PCode::Code& code_;
  std::vector<Block> blocks_;
  std::vector<Statement> statements_;       // ascending index
  std::vector<std::uint32_t> startHere_;    // for each instruction: statements_ index, or none
  std::vector<std::uint32_t> statementOf_;  // for each instruction: the statement it is part of, or none
  std::vector<std::uint32_t> blockOf_;      // for each instruction
};

}  // namespace Debugger
