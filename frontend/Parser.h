// The parser: recursive descent over PL/0's grammar, one function a rule,
// building the tree as it goes and checking names as they are declared and
// used. Each rule is handed the symbols that may follow it; after a mistake
// it reports once and skips to one of them, so one missing ';' costs one
// message.
#pragma once

#include "frontend/Reporter.h"
#include "frontend/Scanner.h"
#include "frontend/Scope.h"
#include "tree/Arena.h"
#include "tree/BodyStream.h"
#include "tree/Syntax.h"

namespace Parser {

// Statements, blocks and parentheses nest at most `nesting` deep, and an
// expression's tree is at most that high (a chain of operators, walked by a
// loop, does not count): deeper is reported and stops the compilation, so
// that nothing that walks the tree can run out of stack.
struct Limits {
  int nesting = 1000;
};

// Whether the tree outlives the checks: a check alone gives each statement's
// and procedure's nodes back to the arena once they have been checked, and
// leaves the procedures with no declarations and empty bodies.
enum class Keep { tree, nothing };

// The program's block, built from the scanner's tokens. Mistakes are
// reported as they are found; after them the tree is still whole in its
// shape, with the family's sentinel where a part is missing and nullptr
// where a use resolved to nothing.
//
// With a `stream`, the statements of the program's begin ... end go to it
// as they are read, until the first mistake; those it takes are not in the
// tree (see Syntax::BodyStream).
Syntax::ProcedureNode* ParseProgram(Scanner::Scanner& scanner, Scope::Table& scope, Frontend::Reporter& reporter,
                                    Syntax::Arena& arena, Limits limits, Keep keep,
                                    Syntax::BodyStream* stream = nullptr);

}  // namespace Parser
