// The page's stepping: one debugger session (backend/Debugger.h) at a time,
// on the source that the page hands over, as calls from JavaScript. The
// program's `!` writes to standard output as `korvel run` writes it, and a
// run-time error's message goes to standard error; each control call
// answers with the stop and everything the page draws: the registers, the
// frames with their links, return addresses and variables, and the range of
// the statement stopped at.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend/CodeGen.h"
#include "backend/Debugger.h"
#include "backend/Machine.h"
#include "backend/ProgramIO.h"
#include "backend/RunErrors.h"
#include "backend/Symbols.h"
#include "frontend/Compiler.h"
#include "frontend/TextEscapes.h"
#include "textio/ConsoleOutput.h"
#include "textio/Runtime.h"

namespace {

class PageConsole final : public Debugger::Console {
public:
  void Write(std::int64_t value) override { ProgramIO::Write(value); }
};

struct Stepping {
  explicit Stepping(const char* bytes, std::size_t size) : text(bytes, size) {
    source = {"prog.pl0", text.c_str(), text.size()};
    compilation = std::make_unique<Frontend::Compilation>(source, sink);
    program = compilation->Program();
    if (compilation->ErrorCount() != 0) return;
    code = CodeGen::Generate(program, &symbols);
    session = std::make_unique<Debugger::Session>(code, symbols, source.name, console, text);
  }
  std::string text;
  Frontend::Source source;
  Diagnostics::Collected sink;
  std::unique_ptr<Frontend::Compilation> compilation;
  const Syntax::ProcedureNode* program = nullptr;
  PCode::Code code;
  PCode::Symbols symbols;
  PageConsole console;
  std::unique_ptr<Debugger::Session> session;
};

std::unique_ptr<Stepping> stepping;
std::string reply;

const char* ReasonName(Debugger::StopReason reason) {
  switch (reason) {
    case Debugger::StopReason::entry: return "entry";
    case Debugger::StopReason::step: return "step";
    case Debugger::StopReason::breakpoint: return "breakpoint";
    case Debugger::StopReason::watch: return "watch";
    case Debugger::StopReason::watchEnded: return "watchEnded";
    case Debugger::StopReason::error: return "error";
    case Debugger::StopReason::input: return "input";
    case Debugger::StopReason::pause: return "pause";
    case Debugger::StopReason::exited: return "exited";
  }
  return "pause";
}

void Field(const char* name, std::uint64_t value, bool comma = true) {
  reply += '"';
  reply += name;
  reply += "\":";
  reply += std::to_string(value);
  if (comma) reply += ',';
}

void SignedField(const char* name, std::int64_t value, bool comma = true) {
  reply += '"';
  reply += name;
  reply += "\":\"";  // as a string: 64-bit values do not fit JavaScript's numbers
  reply += std::to_string(value);
  reply += comma ? "\"," : "\"";
}

void StringField(const char* name, std::string_view value, bool comma = true) {
  reply += '"';
  reply += name;
  reply += "\":";
  TextEscapes::AppendJson(reply, value);
  if (comma) reply += ',';
}

// The statement that starts at `where`, as its range.
void StatementRange(Debugger::Position where) {
  Syntax::Position start(where.line, where.column), end = start;
  for (const PCode::StatementSymbol& s : stepping->symbols.statements)
    if (s.start == start) {
      end = s.end;
      break;
    }
  reply += "\"statement\":{";
  Field("line", start.Line());
  Field("column", start.Column());
  Field("endLine", end.Line());
  Field("endColumn", end.Column(), false);
  reply += "},";
}

// A run-time error's report as `korvel run` writes it: the message, the
// line and its caret, and the chain of calls, from the stack's words.
std::string ErrorReport(const Debugger::Stop& stop) {
  const Debugger::Session& session = *stepping->session;
  Debugger::Registers registers = session.registers();
  std::vector<std::int64_t> words(registers.top + 1);
  for (std::uint64_t i = 1; i <= registers.top; ++i) words[i] = session.Word(i);
  Machine::PlainCalls calls(stepping->code, &stepping->symbols, words.data(), registers.base);
  return RunErrors::Report(stop.error, PCode::OriginOf(stepping->code, registers.pc), &calls);
}

// The stop and the state the page draws, as JSON.
const char* Answer(const Debugger::Stop& stop) {
  // The program's output and the error's message show before the stop.
  try {
    ConsoleOutput::Flush();
  } catch (const Runtime::Error&) {
  }
  const Debugger::Session& session = *stepping->session;
  if (stop.reason == Debugger::StopReason::error) std::fputs(ErrorReport(stop).c_str(), stderr);
  reply = "{\"stop\":{";
  StringField("reason", ReasonName(stop.reason));
  Field("line", stop.where.line);
  Field("column", stop.where.column);
  Field("status", static_cast<std::uint64_t>(stop.status));
  StringField("message", stop.message, false);
  reply += "},";
  if (stop.where.line != 0) StatementRange(stop.where);
  Debugger::Registers registers = session.registers();
  reply += "\"registers\":{";
  Field("pc", registers.pc);
  Field("base", registers.base);
  Field("top", registers.top, false);
  reply += "},\"frames\":[";
  if (!session.Ended()) {
    std::vector<Debugger::Frame> frames = session.Frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Debugger::Frame& f = frames[i];
      reply += i ? ",{" : "{";
      StringField("procedure", f.procedure);
      Field("block", f.block);
      Field("base", f.base);
      Field("staticLink", f.staticLink);
      Field("dynamicLink", f.dynamicLink);
      Field("returnAddress", f.returnAddress);
      Field("pc", f.pc);
      Field("line", f.where.line);
      Field("column", f.where.column);
      reply += "\"variables\":[";
      std::vector<Debugger::Scope> scopes = session.Scopes(i);
      bool first = true;
      if (!scopes.empty())
        for (const Debugger::Variable& v : scopes.front().variables) {
          if (v.constant) continue;
          reply += first ? "{" : ",{";
          first = false;
          StringField("name", v.name);
          Field("address", v.address);
          SignedField("value", v.value, false);
          reply += '}';
        }
      reply += "]}";
    }
  }
  reply += "]}";
  return reply.c_str();
}

}  // namespace

extern "C" {

// A session on `size` bytes at `text` (prog.pl0), at its first statement;
// nullptr when the source has mistakes.
EMSCRIPTEN_KEEPALIVE const char* korvel_debug_start(const char* text, std::size_t size) {
  stepping.reset();
  try {
    stepping = std::make_unique<Stepping>(text, size);
  } catch (const Runtime::Error& error) {
    std::fprintf(stderr, "korvel: %s\n", error.what());
    stepping.reset();
    return nullptr;
  }
  if (!stepping->session) return nullptr;
  return Answer(stepping->session->ToEntry());
}

// A breakpoint at `line` (0 clears them all first): the line it stops at, 0 for none.
EMSCRIPTEN_KEEPALIVE std::uint32_t korvel_debug_break(std::uint32_t line) {
  if (!stepping || !stepping->session) return 0;
  if (line == 0) {
    stepping->session->DeleteBreakpoints();
    return 0;
  }
  return stepping->session->Break(line).where.line;
}

EMSCRIPTEN_KEEPALIVE void korvel_debug_input(const char* bytes, std::size_t size, int ended) {
  if (!stepping || !stepping->session) return;
  stepping->session->Input(std::string_view(bytes, size));
  if (ended) stepping->session->EndInput();
}

// 0 into, 1 over, 2 out, 3 continue, 4 resume a paused request; at most
// `budget` instructions.
EMSCRIPTEN_KEEPALIVE const char* korvel_debug_control(int request, double budget) {
  if (!stepping || !stepping->session) return nullptr;
  Debugger::Session& session = *stepping->session;
  auto most = static_cast<std::uint64_t>(budget);
  switch (request) {
    case 0: return Answer(session.StepIn(most));
    case 1: return Answer(session.StepOver(most));
    case 2: return Answer(session.StepOut(most));
    case 3: return Answer(session.Continue(most));
    default: return Answer(session.Resume(most));
  }
}

}  // extern "C"
