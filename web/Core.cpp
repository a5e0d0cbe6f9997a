// The page's core: what the editor asks of the compiler as the user types,
// as calls from JavaScript. It compiles with korvel's own front end, keeps
// the messages as values with their ranges, and writes korvel's own
// listings (`tokens`, `tree --json`, `code --source`) to standard output,
// which the page takes in as each call returns. Running is korvel's own
// program, in a worker; stepping is web/Stepping.cpp.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "backend/CodeGen.h"
#include "backend/Listing.h"
#include "backend/Symbols.h"
#include "frontend/Compiler.h"
#include "frontend/TextEscapes.h"
#include "frontend/TokenListing.h"
#include "frontend/TreeListing.h"
#include "textio/ConsoleOutput.h"
#include "textio/Runtime.h"

namespace {

// The messages as the page shows them, stopping where the command line's
// console stops: after its twentieth error.
class PageSink final : public Diagnostics::Sink {
public:
  bool Take(const Diagnostics::Diagnostic& d) override {
    all.push_back(d);
    if (d.severity == Diagnostics::Severity::error) ++errors;
    stopped = errors >= Diagnostics::Console::errorLimit;
    return !stopped;
  }
  std::vector<Diagnostics::Diagnostic> all;
  int errors = 0;
  bool stopped = false;
};

// The source being edited and its compilation, kept until the next one.
struct Edit {
  explicit Edit(const char* bytes, std::size_t size) : text(bytes, size) {
    source = {"prog.pl0", text.c_str(), text.size()};
    compilation = std::make_unique<Frontend::Compilation>(source, sink);
    program = compilation->Program();
  }
  std::string text;
  Frontend::Source source;
  PageSink sink;
  std::unique_ptr<Frontend::Compilation> compilation;
  const Syntax::ProcedureNode* program = nullptr;
};

std::unique_ptr<Edit> edit;
std::string reply;

const char* SeverityName(Diagnostics::Severity severity) {
  switch (severity) {
    case Diagnostics::Severity::error: return "error";
    case Diagnostics::Severity::warning: return "warning";
    case Diagnostics::Severity::note: return "note";
  }
  return "error";
}

// Standard output as each call ends, for the page to take.
template <class Write>
void Written(Write write) {
  try {
    write();
    ConsoleOutput::Flush();
  } catch (const Runtime::Error& error) {
    std::fprintf(stderr, "korvel: %s\n", error.what());
  }
}

void Body() {}  // the page calls in once the layer's modules have started
const Runtime::Program playground{"playground", Body, {"STextIO", "Scanner", "Syntax"}};

}  // namespace

extern "C" {

// Compiles `size` bytes at `text` as prog.pl0 and returns its messages as
// JSON: {"messages":[{"severity","line","column","endLine","endColumn",
// "message"}...],"errors":N,"stopped":B}; positions count bytes from 1.
EMSCRIPTEN_KEEPALIVE const char* korvel_compile(const char* text, std::size_t size) {
  edit.reset();
  reply = "{\"messages\":[";
  try {
    edit = std::make_unique<Edit>(text, size);
  } catch (const Runtime::Error& error) {
    reply += "],\"errors\":1,\"stopped\":true,\"failure\":";
    TextEscapes::AppendJson(reply, error.what());
    reply += '}';
    return reply.c_str();
  }
  bool first = true;
  for (const Diagnostics::Diagnostic& d : edit->sink.all) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%s{\"severity\":\"%s\",\"line\":%u,\"column\":%u,\"endLine\":%u,\"endColumn\":%u,",
                  first ? "" : ",", SeverityName(d.severity), d.where.Line(), d.where.Column(), d.end.Line(),
                  d.end.Column());
    reply += numbers;
    reply += "\"message\":";
    TextEscapes::AppendJson(reply, d.message);
    reply += '}';
    first = false;
  }
  reply += "],\"errors\":" + std::to_string(edit->sink.errors) + ",\"stopped\":" +
           (edit->sink.stopped ? "true" : "false") + '}';
  return reply.c_str();
}

// `korvel tokens`, `korvel tree --json` and `korvel code --source` of the
// last compilation, on standard output. The tree and the code only when it
// has no mistakes.
EMSCRIPTEN_KEEPALIVE void korvel_tokens() {
  if (edit) Written([] { ListTokens(edit->source); });
}
EMSCRIPTEN_KEEPALIVE void korvel_tree() {
  if (edit && edit->sink.errors == 0) Written([] { ListTreeJson(edit->program); });
}
EMSCRIPTEN_KEEPALIVE void korvel_code() {
  if (!edit || edit->sink.errors != 0) return;
  Written([] {
    PCode::Symbols symbols;
    PCode::Code code = CodeGen::Generate(edit->program, &symbols);
    Listing::WriteWithSource(code, symbols, edit->text);
  });
}

}  // extern "C"
