// The machine's own form of the code, made from the p-code when the program
// starts: a stream of words, each instruction the address of its handler
// (the machine jumps from handler to handler, labels as values) and then its
// operands, decoded in advance: a jump holds where it goes, a variable of the
// current frame its place in the frame (mode L), a variable of the program's
// frame or a constant the address of its cell (mode G).
//
// Beside one form for each p-code instruction there are superinstructions for
// the shapes that statements and conditions take, so that `x := y + 1`, or
// `i < n` with its conditional jump, is one instruction that touches no stack.
// The top of the expression stack lives in a register: an instruction that
// pushes spills the old top to memory. Between statements that register holds
// a word that no one reads.
//
// An instruction that can fail keeps its source position at word 1.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/MappedArray.h"
#include "backend/PCode.h"
#include "backend/Symbols.h"

class Stack;

namespace Threaded {

union Word {
  const void* handler;
  std::int64_t value;    // a constant
  std::int64_t offset;   // mode L: a variable's place in the current frame
  std::int64_t* cell;    // mode G
  std::uint64_t count;   // static links to follow; the words of a frame
  const Word* target;    // where a jump or call goes
  std::uint64_t origin;  // a Syntax::Position word
};
static_assert(sizeof(Word) == 8);

// Every form with its length in words. A family of superinstructions comes in
// one form for each mode of its operands, in the order L before G, and the
// destination first: SetAddLGL is d := x + y with d and y in the frame and x
// in G. Letters: Push (push the result), Set (d := x op y), Sto (d := top op
// y, popping the top), J (jump when the condition is false, as JPC does).
#define KORVEL_ARITH_FORMS(X, Op)                                                                      \
  X(Op, 2) X(Op##L, 3) X(Op##G, 3)                                                                     \
  X(Push##Op##LL, 4) X(Push##Op##LG, 4) X(Push##Op##GL, 4) X(Push##Op##GG, 4)                          \
  X(Set##Op##LLL, 5) X(Set##Op##LLG, 5) X(Set##Op##LGL, 5) X(Set##Op##LGG, 5)                          \
  X(Set##Op##GLL, 5) X(Set##Op##GLG, 5) X(Set##Op##GGL, 5) X(Set##Op##GGG, 5)                          \
  X(Sto##Op##LL, 4) X(Sto##Op##LG, 4) X(Sto##Op##GL, 4) X(Sto##Op##GG, 4)

#define KORVEL_COMPARE_FORMS(X, Op) \
  X(Op, 1) X(J##Op, 2) X(J##Op##L, 3) X(J##Op##G, 3) X(J##Op##LL, 4) X(J##Op##LG, 4) X(J##Op##GL, 4) X(J##Op##GG, 4)

#define KORVEL_FORMS(X)                                                                                \
  X(Halt, 1) X(PushK, 2) X(PushL, 2) X(PushG, 2) X(PushN, 3) X(StoL, 2) X(StoG, 2) X(StoN, 3)         \
  X(Neg, 2) X(Odd, 1) X(Read, 2) X(Write, 2) X(Int, 2) X(Cal0, 5) X(Cal1, 5) X(CalN, 6) X(Ret, 1)     \
  X(Jmp, 2) X(Jpc, 2) X(MovLL, 3) X(MovLG, 3) X(MovGL, 3) X(MovGG, 3) X(JOdd, 2) X(JOddL, 3)          \
  X(JOddG, 3)                                                                                          \
  KORVEL_ARITH_FORMS(X, Add) KORVEL_ARITH_FORMS(X, Sub) KORVEL_ARITH_FORMS(X, Mul)                     \
  KORVEL_ARITH_FORMS(X, Div)                                                                           \
  KORVEL_COMPARE_FORMS(X, Eq) KORVEL_COMPARE_FORMS(X, Ne) KORVEL_COMPARE_FORMS(X, Lt)                  \
  KORVEL_COMPARE_FORMS(X, Ge) KORVEL_COMPARE_FORMS(X, Gt) KORVEL_COMPARE_FORMS(X, Le)

enum class Form : std::uint16_t {
#define KORVEL_NAME(name, words) name,
  KORVEL_FORMS(KORVEL_NAME)
#undef KORVEL_NAME
  count
};

inline constexpr std::uint8_t lengths[] = {
#define KORVEL_LENGTH(name, words) words,
    KORVEL_FORMS(KORVEL_LENGTH)
#undef KORVEL_LENGTH
};

static_assert(sizeof lengths == static_cast<std::size_t>(Form::count), "a length for each form");

constexpr std::uint8_t Length(Form form) noexcept { return lengths[static_cast<std::size_t>(form)]; }

// The form `modes` places after the first of its family (L = 0, G = 1, the
// destination's mode the most significant).
constexpr Form Variant(Form first, unsigned modes) noexcept {
  return static_cast<Form>(static_cast<unsigned>(first) + modes);
}
// Each family's forms in the order of their modes, as KORVEL_FORMS lists them.
static_assert(Variant(Form::MovLL, 0b01) == Form::MovLG && Variant(Form::MovLL, 0b11) == Form::MovGG);
static_assert(Variant(Form::JOddL, 1) == Form::JOddG);
static_assert(Variant(Form::AddL, 1) == Form::AddG && Variant(Form::PushSubLL, 0b10) == Form::PushSubGL &&
              Variant(Form::SetMulLLL, 0b011) == Form::SetMulLGG && Variant(Form::SetDivLLL, 0b100) == Form::SetDivGLL &&
              Variant(Form::StoAddLL, 0b11) == Form::StoAddGG);
static_assert(Variant(Form::JEqL, 1) == Form::JEqG && Variant(Form::JLeLL, 0b01) == Form::JLeLG &&
              Variant(Form::JGeLL, 0b11) == Form::JGeGG);

// A place in the words and what it stands for, for the reports of errors:
// where a call returns and the p-code index of its CAL; where a counted
// statement starts and its position.
struct Mark {
  std::size_t word;
  std::uint64_t what;
};

struct Program {
  MappedArray<Word> words;              // the instruction of p-code 0 first, a Halt last
  MappedArray<std::int64_t> constants;  // the cells of constant operands, which the words point into
  MappedArray<Mark> calls;              // ascending word
  MappedArray<Mark> steps;              // ascending word; only when statements are counted
  const Word* Entry() const noexcept { return words.data(); }
  const Word* Halt() const noexcept { return words.data() + words.size() - 1; }
};

// The p-code in this form. `handlers` gives each form's handler; `globals` is
// where the program's frame is in `stack`. Without `fuse`, each p-code
// instruction becomes one instruction, a call with its callee's INT.
//
// With `counted` (each form's handler that counts a step first) and
// `statements`, the instruction of each step (backend/Steps.h: a call, a
// while's test) takes its counted handler, and no superinstruction takes in
// a step's start. `statements` also gives a write its statement's position.
Program Translate(const PCode::Code& code, const Stack& stack, std::int64_t* globals, const void* const* handlers,
                  bool fuse, const void* const* counted = nullptr,
                  const std::vector<PCode::StatementSymbol>* statements = nullptr);

// The p-code index of the CAL whose call returns to `back`, or UINT64_MAX.
std::uint64_t CallReturningTo(const Program& program, const Word* back) noexcept;
// The position of the counted statement that starts at `at`, or 0.
std::uint64_t StepAt(const Program& program, const Word* at) noexcept;

}  // namespace Threaded
