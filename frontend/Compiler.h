// The front end as one step: scan, parse into the tree, check the names.
#pragma once

#include "frontend/Source.h"
#include "tree/Syntax.h"

namespace Frontend {

// The program's block, every name resolved and every frame laid out; or
// nullptr when the source has mistakes, each of which has been reported on
// standard error as FILE:LINE:COL: error: MESSAGE with the line and a caret.
const Syntax::ProcedureNode* Compile(const Source& source);

}  // namespace Frontend
