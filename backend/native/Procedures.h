// The procedures of a checked program, and what each one must be handed to
// reach the variables of the blocks around it.
//
// Native code keeps the program block's variables in globals and a
// procedure's own variables in its frame, where LLVM can hold them in
// registers. A procedure that uses a variable of an enclosing procedure gets
// that variable's address as an argument; so does every procedure that
// calls it, directly or through others, from below the variable's block.
// The addresses are distinct variables, so the arguments never alias, and
// the optimiser may keep them in registers too once it inlines.
#pragma once

#include <cstdint>
#include <vector>

#include "tree/Syntax.h"

namespace Native {

struct Procedure {
  const Syntax::ProcedureNode* node;
  std::vector<const Syntax::VariableNode*> variables;  // its own, in frame order
  // The enclosing procedures' variables it is handed, in a fixed order:
  // those it uses, and those that the procedures it calls are handed.
  std::vector<const Syntax::VariableNode*> captures;
  // The words that the machine's frame of it fills at its fullest: the
  // links, the variables and the deepest expression of the body. Native
  // code keeps the machine's stack bound, so that a deep recursion fails at
  // the same call.
  std::uint64_t height;
  // Whether a chain of calls can lead from it back to it: only a call into
  // such a procedure can nest without bound, so only those calls check the
  // native stack.
  bool recursive;
  std::uint64_t size;  // the statements and expressions of its body
  std::size_t enclosing;  // the index of the procedure that declares it; the program's block: 0
};

// Every procedure of the program, the program's block first and each
// procedure before those it declares. With `handEverything`, as -g at -O0
// asks, each procedure is handed every variable of the procedures around
// it, so that a debugger finds all that it can see at any line.
std::vector<Procedure> CollectProcedures(const Syntax::ProcedureNode& program, bool handEverything = false);

// What one statement of a body adds to its procedure's figures: the words of
// its deepest expression (for the height) and its statements and
// expressions (for the size), for a body that comes a statement at a time.
struct Figures {
  std::uint64_t depth = 0, size = 0;
};
Figures Measure(Belvano::Statement statement);

}  // namespace Native
