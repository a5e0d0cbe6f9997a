// The parser: recursive descent over PL/0's grammar, one function a rule,
// building the tree as it goes and checking names as they are declared and
// used. Each rule is handed the symbols that may follow it; after a mistake
// it reports once and skips to one of them, so one missing ';' costs one
// message.
#pragma once

#include "tree/Syntax.h"

namespace Parser {

// Statements, blocks and parentheses nest at most this deep, and an
// expression's tree is at most this high: deeper is reported, so that
// nothing that walks the tree can run out of stack.
inline constexpr int maxNesting = 1000;

// Whether the tree outlives the checks: a check alone gives each procedure's
// nodes back to storage once its block is checked, and leaves the procedure
// with no declarations and an empty body.
enum class Keep { tree, nothing };

// The program's block, built from the scanner's tokens (the scanner must have
// been started). Mistakes are reported as they are found; the tree is whole
// only when there were none.
Syntax::ProcedureNode* ParseProgram(Keep keep);

}  // namespace Parser
