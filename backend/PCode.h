// The classic PL/0 p-code: what code generation produces, `korvel code` lists
// and the machine runs.
//
// A block's code is laid out as
//   JMP 0 entry       over the code of the procedures declared in the block
//   ...               those procedures, each laid out the same way
//   entry: INT 0 n    the frame: static link, dynamic link, return address,
//   ...               then the block's n - 3 variables; then the body
//   OPR 0 0           return
// The program's block comes last and instruction 0 is its JMP. Every CAL goes
// to a block's INT. The three link words of a frame are at its addresses 0, 1
// and 2, its variables from 3 on.
#pragma once

#include <cstdint>

#include "backend/MappedArray.h"

namespace PCode {

enum class Op : std::uint8_t { LIT, OPR, LOD, STO, CAL, INT, JMP, JPC };

// OPR's sub-operation is its address. The binary ones take the second
// operand from the top of the stack and the first from below it.
enum Operation : std::int64_t {
  ret = 0,
  negate = 1,
  add = 2,
  subtract = 3,
  multiply = 4,
  divide = 5,
  odd = 6,
  equal = 8,
  notEqual = 9,
  less = 10,
  greaterOrEqual = 11,
  greater = 12,
  lessOrEqual = 13,
  read = 14,   // pushes the number read
  write = 15,  // writes the top and a line end, and pops it
};

struct Instruction {
  Op op;
  std::uint32_t level;   // LOD STO CAL: static links to follow from the current frame
  std::int64_t address;  // LIT: value; OPR: operation; LOD STO: place in the frame;
                         // INT: words of the frame; CAL JMP JPC: instruction index
};
static_assert(sizeof(Instruction) == 16);

// Where in the source an instruction that can fail at run time comes from
// (an arithmetic operation, a read, a call), as a Syntax::Position word.
struct Origin {
  std::uint64_t index;
  std::uint64_t where;
};

// A block: the index of its INT, and its static depth (0 for the program).
struct Block {
  std::uint64_t entry;
  std::uint32_t level;
};

struct Code {
  MappedArray<Instruction> instructions;
  MappedArray<Origin> origins;  // ascending index
  MappedArray<Block> blocks;    // ascending entry; the program's block is last
};

const char* Mnemonic(Op op) noexcept;

bool IsArithmetic(std::int64_t operation) noexcept;
bool IsComparison(std::int64_t operation) noexcept;

// The source position of the instruction at `index`, which can fail; 0 when
// none was kept for it.
std::uint64_t OriginOf(const Code& code, std::uint64_t index) noexcept;

// The block whose INT is at `entry`, or nullptr.
const Block* BlockAt(const Code& code, std::uint64_t entry) noexcept;

}  // namespace PCode
