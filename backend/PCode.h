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

#include <cstddef>
#include <cstdint>

#include "backend/MappedArray.h"

namespace PCode {

// Mnemonic's table follows this order, and `korvel code` shows the
// mnemonics; eight, so that an Op fits in three bits.
enum class Op : std::uint8_t { LIT, OPR, LOD, STO, CAL, INT, JMP, JPC };
inline constexpr unsigned opCount = static_cast<unsigned>(Op::JPC) + 1;
static_assert(opCount == 8);

// OPR's sub-operation is its address. The binary ones take the second
// operand from the top of the stack and the first from below it. The values
// are those `korvel code` shows. Order: the arithmetic ones add ... divide
// follow one another (IsArithmetic), and so do the comparisons equal ...
// lessOrEqual (IsComparison), in pairs of opposites that differ in the lowest
// bit only, so that `op ^ 1` turns a comparison round; the threaded
// translator's tables of forms are indexed in these orders.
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
static_assert(subtract == add + 1 && multiply == add + 2 && divide == add + 3, "add ... divide in a row");
static_assert(notEqual == equal + 1 && less == equal + 2 && greaterOrEqual == equal + 3 && greater == equal + 4 &&
                  lessOrEqual == equal + 5,
              "equal ... lessOrEqual in a row");
static_assert(equal % 2 == 0 && notEqual == (equal ^ 1) && greaterOrEqual == (less ^ 1) &&
                  lessOrEqual == (greater ^ 1),
              "a comparison and its opposite differ in the lowest bit");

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

// A block: the index of its INT, its static depth (0 for the program), and
// the most words its frame fills (backend/FrameHeight.h).
struct Block {
  std::uint64_t entry;
  std::uint32_t level;
  std::uint64_t height;
};

struct Code {
  MappedArray<Instruction> instructions;
  MappedArray<Origin> origins;  // ascending index
  MappedArray<Block> blocks;    // ascending entry; the program's block is last
};

// Three letters, as the listing's column has them.
inline constexpr std::size_t mnemonicLength = 3;
const char* Mnemonic(Op op) noexcept;

// An OPR operation's name as listings show it ("add", "ne"), or
// nullptr for an address that is no operation.
const char* OperationName(std::int64_t operation) noexcept;

bool IsArithmetic(std::int64_t operation) noexcept;
bool IsComparison(std::int64_t operation) noexcept;

// The source position of the instruction at `index`, which can fail; 0 when
// none was kept for it.
std::uint64_t OriginOf(const Code& code, std::uint64_t index) noexcept;

// The block whose INT is at `entry`, or nullptr.
const Block* BlockAt(const Code& code, std::uint64_t entry) noexcept;

}  // namespace PCode
