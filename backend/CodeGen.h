// Code generation: one walk over the checked tree into p-code, with the
// source position of every instruction that can fail at run time and the
// entry and depth of every block.
#pragma once

#include "backend/PCode.h"
#include "backend/Symbols.h"
#include "tree/Syntax.h"

namespace CodeGen {

// The code of a program that the front end has checked (kind program). It
// does not fail: no limit of its own stops a program, only exhausted storage.
// With `symbols`, it also fills them (backend/Symbols.h); without, it keeps
// no name and pays nothing for them.
PCode::Code Generate(const Syntax::ProcedureNode* program, PCode::Symbols* symbols = nullptr);

}  // namespace CodeGen
