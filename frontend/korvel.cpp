// The PL/0 compiler: reads a source, scans, parses and checks it, then lists
// its tokens, tree or code, or runs it on the machine.
//
// Exit status: 0 done; 1 the source has mistakes; 2 a usage error or a
// source that cannot be read; 3 a run-time error or a failed write.
#if __has_include("backend/Machine.h")
#include "backend/CodeGen.h"
#include "backend/Listing.h"
#include "backend/Machine.h"
#define HAVE_BACKEND 1
#endif
#include "backend/RunErrors.h"
#include "frontend/CommandLine.h"
#include "frontend/Compiler.h"
#include "frontend/ExitStatus.h"
#include "frontend/NativeBackEnd.h"
#include "frontend/TokenListing.h"
#include "frontend/TreeListing.h"
#include "textio/Runtime.h"
#include "textio/STextIO.h"

namespace {

using CommandLine::Command;

void Body() {
  CommandLine::Request request;
  if (!CommandLine::Read(request)) ExitStatus::Usage(CommandLine::usage);
  if (request.command == Command::help) ExitStatus::Help(CommandLine::usage);
  if (request.command == Command::version) ExitStatus::Version();
  if (request.native) {
    RunNativeBackEnd(request.arguments);
    ExitStatus::Leave(ExitStatus::cannotStart);
  }

  Frontend::Source source;
  if (!Frontend::LoadSource(request.file.c_str(), source)) ExitStatus::Leave(ExitStatus::cannotStart);
  if (request.command == Command::tokens) {
    bool clean = ListTokens(source);
    ExitStatus::Leave(clean ? ExitStatus::done : ExitStatus::mistakes);
  }
  if (request.command == Command::check) ExitStatus::Leave(Frontend::Check(source) ? ExitStatus::done : ExitStatus::mistakes);
  const Syntax::ProcedureNode* program = Frontend::Compile(source);
  if (!program) ExitStatus::Leave(ExitStatus::mistakes);

  switch (request.command) {
    case Command::tree: ListTree(program); break;
#if HAVE_BACKEND
    case Command::code: Listing::Write(CodeGen::Generate(program)); break;
    case Command::run:
      RunErrors::SetSourceName(source.name);
      Machine::Run(CodeGen::Generate(program), request.trace);
      break;
#endif
    default: break;
  }
  ExitStatus::Leave(ExitStatus::done);
}

const Runtime::Program korvel{"korvel", ExitStatus::Guarded<Body>, {"STextIO", "Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
