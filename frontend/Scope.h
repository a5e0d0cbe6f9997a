// The name checks: which declaration each use of a name means. Blocks nest;
// a name is declared once per block, and a use finds the innermost
// declaration in scope. Each name keeps its current binding, so declaring and
// finding cost no search; closing a block gives back the bindings it hid.
#pragma once

#include "frontend/Position.h"
#include "tree/Syntax.h"

namespace Scope {

void Reset();

// A block begins: what is declared from now on belongs to it.
void OpenBlock();
// The block ends: its names are forgotten and the outer ones come back.
void CloseBlock();

// Declares `name` in the current block as `declaration`; reports a second
// declaration in the same block at `where`, and the first stays.
void Declare(Syntax::Name* name, Syntax::Declaration declaration, Scanner::Position where);

// The declaration that a use of `name` means, or nullptr (reported at
// `where`) when there is none.
Syntax::Declaration Find(Syntax::Name* name, Scanner::Position where);

}  // namespace Scope
