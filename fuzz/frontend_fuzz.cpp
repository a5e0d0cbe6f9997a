// Any bytes as a PL/0 source through the whole front end: scanner, parser and
// name checks. Each input ends in diagnostics or in a program whose tree is
// whole; never a crash, a hang or a leak. Diagnostics go to standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/Compiler.h"
#include "textio/Runtime.h"
#include "textio/Storage.h"
#include "tree/Syntax.h"

namespace {

using namespace Syntax;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "a compiled tree is broken: %s\n", what);
  std::abort();
}

// Every node of a compiled program is reached and is of a kind its place allows.
void CheckExpression(Expression e) {
  Kind k = e->kind;
  if (k == number) return;
  if (k == Syntax::reference) {
    Kind d = As<ReferenceNode>(e)->declaration->kind;
    Check(d == constant || d == variable, "a reference to neither a constant nor a variable");
    return;
  }
  Check(k >= negate && k <= greaterOrEqual, "an expression of no known kind");
  CheckExpression(e->link1);
  if (k != negate && k != odd) CheckExpression(e->link2);
}

void CheckStatement(Statement s) {
  Kind k = s->kind;
  if (k == Kind::none) return;
  if (k == compound) {
    for (Statement item = s->link1; item->kind != Kind::none; item = item->link2) {
      Check(item->kind == Kind::sequence, "a statement sequence of another kind");
      CheckStatement(item->link1);
    }
  } else if (k == ifThen || k == whileDo) {
    CheckExpression(As<ConditionalNode>(s)->condition);
    CheckStatement(s->link1);
    if (k == ifThen) CheckStatement(s->link2);
  } else if (k == assign) {
    Check(As<AssignNode>(s)->target->head.kind == variable, "an assignment to no variable");
    CheckExpression(As<AssignNode>(s)->value);
  } else if (k == read) {
    Check(As<ReadNode>(s)->target->head.kind == variable, "a read into no variable");
  } else if (k == write) {
    CheckExpression(As<WriteNode>(s)->value);
  } else {
    Check(k == call && As<CallNode>(s)->callee->head.kind == procedure, "a call of no procedure");
  }
}

void CheckBlock(const ProcedureNode* block) {
  for (Declaration d = block->head.link1; d->kind != Kind::none; d = d->link2) {
    Check(d->kind == Kind::sequence, "a declaration sequence of another kind");
    Kind k = d->link1->kind;
    Check(k == constant || k == variable || k == procedure, "a declaration of no known kind");
    if (k == procedure) CheckBlock(As<ProcedureNode>(d->link1));
  }
  CheckStatement(block->body);
}

void NoBody() {}
const Runtime::Program fuzzer{"frontend_fuzz", NoBody, {"Syntax", "Scanner"}};

}  // namespace

// Starts the modules once, so that the tree's sentinels exist.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "frontend_fuzz";
  char* argv[] = {name, nullptr};
  return Runtime::Run(1, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');  // a source ends in a NUL that is not part of it
  // Storage is never given back, and a fuzz run compiles millions of
  // sources: the front end keeps nothing from one compile to the next, so
  // each compile's blocks are taken back unless it moved to a new chunk.
  const Storage::Arena mark = Storage::arena;
  const ProcedureNode* program = Frontend::Compile({"fuzz.pl0", text.data(), size});
  if (program) {
    Check(program->head.kind == Syntax::program, "the root is not the program");
    CheckBlock(program);
  }
  if (Storage::arena.end == mark.end) Storage::arena = mark;
  return 0;
}
