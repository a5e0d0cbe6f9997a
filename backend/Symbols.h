// What the p-code's numbers stand for in the source: the names of the blocks,
// variables and constants, where each statement's code starts, and what each
// LOD, STO and CAL refers to. Code generation fills them only when it is
// asked to (CodeGen::Generate's second argument), so a plain run pays nothing;
// the debugger, the listings and the page read every name from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/PCode.h"
#include "tree/Position.h"

namespace PCode {

// A variable of a block: its place in the frame (3 for the first) and where
// it is declared. A block's variables are in the order of their places.
struct VariableSymbol {
  std::string name;
  std::uint32_t address;
  Syntax::Position where;
};

// A constant of a block; its uses are folded into LITs.
struct ConstantSymbol {
  std::string name;
  std::int64_t value;
  Syntax::Position where;
};

inline constexpr std::uint32_t noBlock = UINT32_MAX;

// A procedure or the program's block, at the same index as in Code::blocks.
struct BlockSymbols {
  std::string name;         // "" for the program's block (Label gives what to show)
  Syntax::Position where;   // the procedure's name in its declaration; 1:1 for the program
  Syntax::Position end;     // just after the block's last token
  std::uint32_t level;      // as Code::blocks has it: 0 for the program
  std::uint32_t enclosing;  // the index of the block that declares it; noBlock for the program
  std::uint64_t exit;       // the index of its return, the last instruction of the block
  std::vector<VariableSymbol> variables;
  std::vector<ConstantSymbol> constants;  // in the order of their declarations
};

// A statement that produces code: an assignment, call, read or write, or the
// condition of an if or a while (a while's JMP back goes to its `first`).
// Compound and empty statements have no code of their own and are not here.
// `start` is where it is written (an assignment's target, the keyword of the
// others), `end` just after its last token (an if's or while's after its
// parts).
struct StatementSymbol {
  std::uint64_t first;  // the index of its first instruction
  Syntax::Position start;
  Syntax::Position end;
};

// What an instruction names, by its op: a LOD or STO the variable
// `variables[slot]` of the block at `block`; a CAL the block at `block`
// (slot unused); a LIT of a constant `constants[slot]` of the block at
// `block` (a LIT of a number has none).
struct Reference {
  std::uint64_t index;  // of the instruction
  std::uint32_t block;
  std::uint32_t slot;
};

struct Symbols {
  std::vector<BlockSymbols> blocks;         // in the order of Code::blocks
  std::vector<StatementSymbol> statements;  // ascending first
  std::vector<Reference> references;        // ascending index
};

// What to show for a block: its name, or "program" for the program's block,
// written as no identifier can be.
inline constexpr std::string_view programLabel = "<program>";
std::string_view Label(const BlockSymbols& block) noexcept;

// What the instruction at `index` names, or nullptr when it names nothing.
const Reference* ReferenceAt(const Symbols& symbols, std::uint64_t index) noexcept;

// The variable or constant a reference of a LOD or STO, or of a LIT, names.
const VariableSymbol* VariableOf(const Symbols& symbols, const Reference& reference) noexcept;
const ConstantSymbol* ConstantOf(const Symbols& symbols, const Reference& reference) noexcept;

// The statement whose code the instruction at `index` belongs to: the last
// one that starts at or before it; nullptr before the first (the JMPs and
// INTs of the blocks' entries).
const StatementSymbol* StatementAt(const Symbols& symbols, std::uint64_t index) noexcept;

// The statement whose code starts exactly at `index`, or nullptr.
const StatementSymbol* StatementStartingAt(const Symbols& symbols, std::uint64_t index) noexcept;

// The index of the block whose code holds the instruction at `index`: its
// JMP over its procedures, or its INT to its return (its procedures' code
// is theirs); noBlock past the end.
std::uint32_t BlockOf(const Code& code, const Symbols& symbols, std::uint64_t index) noexcept;

}  // namespace PCode
