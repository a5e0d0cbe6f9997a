// The front end as one step: scan, parse into the tree, check the names.
#pragma once

#include "frontend/Source.h"
#include "tree/Syntax.h"

namespace Frontend {

// The program's block, every name resolved and every frame laid out; or
// nullptr when the source has mistakes, each of which has been reported on
// standard error as FILE:LINE:COL: error: MESSAGE with the line and a caret.
const Syntax::ProcedureNode* Compile(const Source& source);

// The same checks, keeping no tree: each procedure's nodes are given back once
// it has been checked, so the storage of a check is that of its largest
// procedure. True when the source has no mistakes.
bool Check(const Source& source);

}  // namespace Frontend
