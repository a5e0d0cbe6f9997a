// The warnings of the name checks: what a block declares and never uses.
#pragma once

#include <cstdint>

#include "frontend/Reporter.h"
#include "tree/Syntax.h"

namespace Warnings {

// How a declaration has been used, one bit a way (Syntax::Name's `uses`).
enum Use : std::uint8_t {
  read = 1,      // its value, in an expression
  assigned = 2,  // the target of ":=" or of a read
  called = 4,    // by a call from outside its own block
  inside = 8,    // not a use: the procedure's own block is being read
};

// Warns of `declaration` of `name`, used in the ways `uses`, when it is
// never used: a constant or a variable never used, a variable read but
// never assigned, a procedure never called.
void Unused(Frontend::Reporter& reporter, const Syntax::Name* name, Syntax::Declaration declaration, std::uint8_t uses);

}  // namespace Warnings
