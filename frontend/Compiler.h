// The front end as one value: a compilation of one source, which scans,
// parses into the tree and checks the names, with every piece of its state
// its own, so that two sources compile one after the other, or at once in
// two threads, in one process. Its messages go to the sink that the caller
// gives.
#pragma once

#include "frontend/Diagnostics.h"
#include "frontend/Names.h"
#include "frontend/Parser.h"
#include "frontend/Reporter.h"
#include "frontend/Scanner.h"
#include "frontend/Scope.h"
#include "frontend/Source.h"
#include "tree/Arena.h"
#include "tree/Syntax.h"

namespace Frontend {

class Compilation {
public:
  // `source` and `sink` must outlive the compilation; the tree lives as long
  // as it does.
  Compilation(const Source& source, Diagnostics::Sink& sink, Parser::Limits limits = {},
              Diagnostics::Warnings warnings = Diagnostics::Warnings::shown)
      : reporter_(sink, warnings), scanner_(source, names_, reporter_), scope_(reporter_), limits_(limits) {}
  Compilation(const Compilation&) = delete;
  Compilation& operator=(const Compilation&) = delete;

  // Compiles the source, once: the program's block, every name resolved and
  // every frame laid out. With mistakes the tree is kept as far as it was
  // read (see Parser::ParseProgram, and for `stream` Syntax::BodyStream).
  const Syntax::ProcedureNode* Program(Parser::Keep keep = Parser::Keep::tree, Syntax::BodyStream* stream = nullptr) {
    if (!program_) program_ = Parser::ParseProgram(scanner_, scope_, reporter_, arena_, limits_, keep, stream);
    return program_;
  }

  // The mistakes, and the warnings when they are errors.
  int ErrorCount() const noexcept { return reporter_.ErrorCount(); }

private:
  Reporter reporter_;
  Names::Table names_;
  Scanner::Scanner scanner_;
  Scope::Table scope_;
  Syntax::Arena arena_;
  Parser::Limits limits_;
  const Syntax::ProcedureNode* program_ = nullptr;
};

// For the command line, which compiles one source and ends: messages on
// standard error as Diagnostics::Console writes them, warnings as `warnings`
// says. The checked program, alive until the process ends; or nullptr when
// the source has mistakes (or warnings that are errors). With a `stream`,
// the program's body goes to it as it is read (see Syntax::BodyStream).
const Syntax::ProcedureNode* Compile(const Source& source,
                                     Diagnostics::Warnings warnings = Diagnostics::Warnings::shown,
                                     Syntax::BodyStream* stream = nullptr);

// The same checks and warnings, keeping no tree: the storage of a check is
// that of its largest procedure's declarations and of the declarations of
// the blocks around it. True when the source has no mistakes.
bool Check(const Source& source, Diagnostics::Warnings warnings = Diagnostics::Warnings::shown);

}  // namespace Frontend
