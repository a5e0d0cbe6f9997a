#include "frontend/Compiler.h"

#include "frontend/Diagnostics.h"
#include "frontend/Parser.h"
#include "frontend/Scanner.h"
#include "frontend/Scope.h"

namespace Frontend {

namespace {

const Syntax::ProcedureNode* Parse(const Source& source, Parser::Keep keep) {
  Diagnostics::Start(source);
  Scanner::Start(source);
  Scope::Reset();
  try {
    const Syntax::ProcedureNode* program = Parser::ParseProgram(keep);
    return Diagnostics::ErrorCount() == 0 ? program : nullptr;
  } catch (const Diagnostics::TooManyErrors&) {
    return nullptr;
  }
}

}  // namespace

const Syntax::ProcedureNode* Compile(const Source& source) { return Parse(source, Parser::Keep::tree); }

bool Check(const Source& source) { return Parse(source, Parser::Keep::nothing) != nullptr; }

}  // namespace Frontend
