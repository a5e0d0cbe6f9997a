// The PL/0 compiler: reads a source, scans, parses and checks it, then lists
// its tokens, tree or code, or runs it on the machine.
//
// Exit status: 0 done; 1 the source has mistakes; 2 a usage error or a
// source that cannot be read; 3 a run-time error or a failed write.
#include "backend/CodeGen.h"
#include "backend/Listing.h"
#include "backend/Machine.h"
#include "backend/RunErrors.h"
#include "backend/Symbols.h"
#include "backend/Trace.h"
#include "driver/CommandLine.h"
#include "driver/Companion.h"
#include "frontend/Compiler.h"
#include "driver/ExitStatus.h"
#include "driver/Messages.h"
#include "frontend/TokenListing.h"
#include "frontend/TreeListing.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"

namespace {

using CommandLine::Command;
using ExitStatus::Leave;

// The checked program, or the end with status 1 when it has mistakes.
const Syntax::ProcedureNode* Compiled(const Frontend::Source& source, const CommandLine::Request& request) {
  const Syntax::ProcedureNode* program = Frontend::Compile(source, Messages::WarningsOf(request));
  if (!program) Leave(ExitStatus::mistakes);
  return program;
}

void ShowTree(const Syntax::ProcedureNode* program, CommandLine::Form form) {
  switch (form) {
    case CommandLine::Form::dot: ListTreeDot(program); break;
    case CommandLine::Form::json: ListTreeJson(program); break;
    case CommandLine::Form::text: ListTree(program); break;
  }
}

// With the source, the listing names what each instruction refers to.
void ShowCode(const Syntax::ProcedureNode* program, const Frontend::Source& source, bool withSource) {
  if (!withSource) return Listing::Write(CodeGen::Generate(program));
  PCode::Symbols symbols;
  PCode::Code code = CodeGen::Generate(program, &symbols);
  Listing::WriteWithSource(code, symbols, {source.text, source.size});
}

// The names serve the chain of calls of a run-time error, the statements
// that a step limit counts, and the trace.
void Run(const Frontend::Source& source, const CommandLine::Request& request) {
  RunErrors::SetSource(source.name, {source.text, source.size});
  PCode::Symbols symbols;
  PCode::Code code = CodeGen::Generate(Compiled(source, request), &symbols);
  if (request.trace == CommandLine::Trace::off) {
    Machine::Run(code, {.maxSteps = request.maxSteps, .maxOutput = request.maxOutput, .symbols = &symbols});
  } else {  // on the plain machine
    Trace::Run(code, symbols, request.trace == CommandLine::Trace::lines ? Trace::Kind::lines : Trace::Kind::instructions);
  }
}

// build, run --native and code --llvm go to korvel-native with the whole
// command line; debug, dap, lsp and fmt to their programs with what follows
// the command.
[[noreturn]] void HandOver(const CommandLine::Request& request) {
  if (const char* companion = CommandLine::CompanionOf(request.command)) {
    RunCompanion(companion, {request.arguments.begin() + 1, request.arguments.end()});
  } else {
#ifdef KORVEL_NATIVE_BACK_END
    RunCompanion("korvel-native", request.arguments);
#else
    Diagnostics::Say("korvel: native code was left out of this build (configure with -DKORVEL_NATIVE=ON)\n");
#endif
  }
  Leave(ExitStatus::cannotStart);
}

void Body() {
  CommandLine::Request request;
  std::string mistake;
  if (!CommandLine::Read(request, mistake)) ExitStatus::Usage(mistake, CommandLine::usage);
  Messages::ChooseColour(request);
  if (request.command == Command::help) ExitStatus::Help(CommandLine::Help(request.topic));
  if (request.command == Command::version) ExitStatus::Version();
  if (request.native || CommandLine::CompanionOf(request.command)) HandOver(request);

  Frontend::Source source;
  if (!Frontend::LoadSource(request.file.c_str(), source)) Leave(ExitStatus::cannotStart);
  switch (request.command) {
    case Command::tokens:
      Leave(ListTokens(source, request.form == CommandLine::Form::json) ? ExitStatus::done : ExitStatus::mistakes);
    case Command::check:
      Leave(Frontend::Check(source, Messages::WarningsOf(request)) ? ExitStatus::done : ExitStatus::mistakes);
    case Command::tree: ShowTree(Compiled(source, request), request.form); break;
    case Command::code: ShowCode(Compiled(source, request), source, request.withSource); break;
    default: Run(source, request);
  }
  Leave(ExitStatus::done);
}

const Runtime::Program korvel{"korvel", ExitStatus::Guarded<Body>, {"STextIO", "Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
