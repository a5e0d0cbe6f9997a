// Any bytes as a PL/0 source through the whole front end: scanner, parser and
// name checks. Each input ends in a tree whose every node is of a kind its
// place allows, with diagnostics or without; never a crash, a hang or a
// leak. After a mistake a use may be bound to nothing, and only then.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/Compiler.h"
#include "textio/Runtime.h"
#include "tree/Syntax.h"

namespace {

using namespace Syntax;

bool hasMistakes = false;  // of the source being checked

// A use bound to `d`: to nothing only after a mistake.
bool Bound(const void* d) { return d != nullptr || hasMistakes; }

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
    Declaration d = As<ReferenceNode>(e)->declaration;
    Check(Bound(d), "a reference bound to nothing without a mistake");
    Check(!d || d->kind == constant || d->kind == variable || hasMistakes,
          "a reference to neither a constant nor a variable");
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
    const VariableNode* target = As<AssignNode>(s)->target;
    Check(Bound(target) && (!target || target->head.kind == variable), "an assignment to no variable");
    CheckExpression(As<AssignNode>(s)->value);
  } else if (k == Syntax::read) {
    const VariableNode* target = As<ReadNode>(s)->target;
    Check(Bound(target) && (!target || target->head.kind == variable), "a read into no variable");
  } else if (k == Syntax::write) {
    CheckExpression(As<WriteNode>(s)->value);
  } else {
    Check(k == call, "a statement of no known kind");
    const ProcedureNode* callee = As<CallNode>(s)->callee;
    Check(Bound(callee) && (!callee || callee->head.kind == procedure), "a call of no procedure");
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
  const Frontend::Source source{"fuzz.pl0", text.data(), size};
  Diagnostics::Collected sink;
  Frontend::Compilation compilation(source, sink);
  const ProcedureNode* program = compilation.Program();
  hasMistakes = compilation.ErrorCount() > 0;
  Check(hasMistakes == !sink.all.empty(), "mistakes counted that were not reported");
  Check(program->head.kind == Syntax::program, "the root is not the program");
  CheckBlock(program);
  return 0;
}
