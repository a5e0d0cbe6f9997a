#include "frontend/Compiler.h"

#include <memory>
#include <vector>

namespace Frontend {

namespace {

// A compilation of the command line's, with the sink its messages go to.
struct Kept {
  Kept(const Source& source, Diagnostics::Warnings warnings) : sink(source), compilation(source, sink, {}, warnings) {}
  Diagnostics::Console sink;
  Compilation compilation;
};

}  // namespace

const Syntax::ProcedureNode* Compile(const Source& source, Diagnostics::Warnings warnings, Syntax::BodyStream* stream) {
  // The tree must outlive this call: it is kept with the compilation until
  // the process ends, as the command line, which compiles once, needs.
  static std::vector<std::unique_ptr<Kept>> kept;
  Kept& one = *kept.emplace_back(std::make_unique<Kept>(source, warnings));
  const Syntax::ProcedureNode* program = one.compilation.Program(Parser::Keep::tree, stream);
  one.sink.Flush();  // before anything that follows writes
  return one.compilation.ErrorCount() == 0 ? program : nullptr;
}

bool Check(const Source& source, Diagnostics::Warnings warnings) {
  Diagnostics::Console sink(source);
  Compilation compilation(source, sink, {}, warnings);
  compilation.Program(Parser::Keep::nothing);
  sink.Flush();
  return compilation.ErrorCount() == 0;
}

}  // namespace Frontend
