// Any bytes as a PL/0 source through the whole front end: scanner, parser and
// name checks. Each input ends in a tree whose every node is of a kind its
// place allows, with diagnostics or without; never a crash, a hang or a
// leak. After a mistake a use may be bound to nothing, and only then. The
// messages, as the command line writes them, are UTF-8 with no control
// character but the tab and the line end, whatever the source holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/Compiler.h"
#include "tree/Utf8.h"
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
  switch (KindOf(e)) {
    case NodeKind::number: return;
    case NodeKind::reference: {
      Declaration d = As<ReferenceNode>(e)->declaration;
      Check(Bound(d), "a reference bound to nothing without a mistake");
      Check(!d || KindOf(d) == NodeKind::constant || KindOf(d) == NodeKind::variable || hasMistakes,
            "a reference to neither a constant nor a variable");
      return;
    }
    case NodeKind::negate:
    case NodeKind::odd: CheckExpression(e->link1); return;
    case NodeKind::add:
    case NodeKind::subtract:
    case NodeKind::multiply:
    case NodeKind::divide:
    case NodeKind::equal:
    case NodeKind::notEqual:
    case NodeKind::less:
    case NodeKind::lessOrEqual:
    case NodeKind::greater:
    case NodeKind::greaterOrEqual:
      CheckExpression(e->link1);
      CheckExpression(e->link2);
      return;
    case NodeKind::none:
    case NodeKind::sequence:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_STATEMENT_KINDS: break;
  }
  Check(false, "an expression of no known kind");
}

void CheckStatement(Statement s) {
  switch (KindOf(s)) {
    case NodeKind::none: return;
    case NodeKind::compound:
      for (Statement item = s->link1; item->kind != Kind::none; item = item->link2) {
        Check(item->kind == Kind::sequence, "a statement sequence of another kind");
        CheckStatement(item->link1);
      }
      return;
    case NodeKind::ifThen:
      CheckExpression(As<ConditionalNode>(s)->condition);
      CheckStatement(s->link1);
      CheckStatement(s->link2);
      return;
    case NodeKind::whileDo:
      CheckExpression(As<ConditionalNode>(s)->condition);
      CheckStatement(s->link1);
      return;
    case NodeKind::assign: {
      const VariableNode* target = As<AssignNode>(s)->target;
      Check(Bound(target) && (!target || KindOf(&target->head) == NodeKind::variable), "an assignment to no variable");
      CheckExpression(As<AssignNode>(s)->value);
      return;
    }
    case NodeKind::read: {
      const VariableNode* target = As<ReadNode>(s)->target;
      Check(Bound(target) && (!target || KindOf(&target->head) == NodeKind::variable), "a read into no variable");
      return;
    }
    case NodeKind::write: CheckExpression(As<WriteNode>(s)->value); return;
    case NodeKind::call: {
      const ProcedureNode* callee = As<CallNode>(s)->callee;
      Check(Bound(callee) && (!callee || KindOf(&callee->head) == NodeKind::procedure), "a call of no procedure");
      return;
    }
    case NodeKind::sequence:
    SYNTAX_DECLARATION_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Check(false, "a statement of no known kind");
}

void CheckBlock(const ProcedureNode* block);

void CheckDeclaration(Declaration d) {
  switch (KindOf(d)) {
    case NodeKind::constant:
    case NodeKind::variable: return;
    case NodeKind::procedure: CheckBlock(As<ProcedureNode>(d)); return;
    case NodeKind::none:
    case NodeKind::sequence:
    case NodeKind::program:
    SYNTAX_STATEMENT_KINDS:
    SYNTAX_EXPRESSION_KINDS: break;
  }
  Check(false, "a declaration of no known kind");
}

void CheckBlock(const ProcedureNode* block) {
  for (Declaration d = block->head.link1; d->kind != Kind::none; d = d->link2) {
    Check(d->kind == Kind::sequence, "a declaration sequence of another kind");
    CheckDeclaration(d->link1);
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
  bool errorReported = false, noteAfterError = true;
  for (std::size_t i = 0; i < sink.all.size(); ++i) {
    errorReported |= sink.all[i].severity == Diagnostics::Severity::error;
    if (sink.all[i].severity == Diagnostics::Severity::note)
      noteAfterError &= i > 0 && sink.all[i - 1].severity == Diagnostics::Severity::error;
  }
  Check(hasMistakes == errorReported, "mistakes counted that were not reported");
  Check(noteAfterError, "a note that follows no error");

  std::string shown;
  {
    Diagnostics::Console console(source, Diagnostics::Console::errorLimit, &shown);
    for (const Diagnostics::Diagnostic& d : sink.all) console.Take(d);
  }
  const auto* at = reinterpret_cast<const unsigned char*>(shown.data());
  const auto* end = at + shown.size();
  for (std::size_t n; at < end; at += n) {
    char32_t code = 0;
    n = Utf8::CharacterLength(at, end, code);
    Check(n > 0, "a message that is not UTF-8");
    Check(code == '\t' || code == '\n' || Utf8::Printable(code), "a control character in a message");
  }
  Check(program->head.kind == Syntax::program, "the root is not the program");
  CheckBlock(program);
  return 0;
}
