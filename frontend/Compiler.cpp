#include "frontend/Compiler.h"

namespace Frontend {

const Syntax::ProcedureNode* Compile(const Source& source) {
  // The tree must outlive this call, and the process ends soon after it.
  auto* sink = new Diagnostics::Console(source);
  auto* compilation = new Compilation(source, *sink);
  const Syntax::ProcedureNode* program = compilation->Program();
  return compilation->ErrorCount() == 0 ? program : nullptr;
}

bool Check(const Source& source) {
  Diagnostics::Console sink(source);
  Compilation compilation(source, sink);
  compilation.Program(Parser::Keep::nothing);
  return compilation.ErrorCount() == 0;
}

}  // namespace Frontend
