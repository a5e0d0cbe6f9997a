// How many words of the machine's stack a procedure's frame fills at its
// fullest, for every way of running: its three links and its variables
// (frameSize), then the deepest expression of its body, where an operation
// holds its left operand while its right one is worked out, and a read's
// number takes a word before it is stored. Code generation gives it to the
// machine and its trace with each block, and native code checks its calls
// against it, so a deep recursion fails at the same call in all three.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tree/Syntax.h"

namespace FrameHeight {

// The words that working out `e` takes. A chain a + b + c + ... leans left
// and is as deep as it is long, so the walk goes down its left operands by a
// loop and recurses only into the right ones, whose depth the parentheses
// bound. The order does not matter: only the greatest counts.
inline std::uint64_t ExpressionWords(const Belvano::ExpressionNode* e) noexcept {
  std::uint64_t words = 1;  // the value at the end of the left side, and after each operation
  for (; Syntax::IsOperation(Syntax::KindOf(e)); e = e->link1)
    if (e->link2 != Belvano::NoExpression()) words = std::max(words, 1 + ExpressionWords(e->link2));
  return words;
}

inline constexpr std::uint64_t readWords = 1;

}  // namespace FrameHeight
