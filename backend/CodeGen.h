// Code generation: one walk over the checked tree into p-code, with the
// source position of every instruction that can fail at run time and the
// entry and depth of every block.
#pragma once

#include "backend/PCode.h"
#include "tree/Syntax.h"

namespace CodeGen {

// The code of a program that the front end has checked (kind program). It
// does not fail: no limit of its own stops a program, only exhausted storage.
PCode::Code Generate(const Syntax::ProcedureNode* program);

}  // namespace CodeGen
