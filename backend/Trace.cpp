// `run --trace` on the plain machine (backend/DebuggerMachine.h), whose
// hook writes the trace; the program's `!` and `?` go through ProgramIO as
// on the threaded machine.
#include "backend/Trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "backend/DebuggerMachine.h"
#include "backend/DebuggerMap.h"
#include "backend/Listing.h"
#include "backend/Machine.h"
#include "backend/ProgramIO.h"
#include "backend/RunErrors.h"
#include "backend/Symbols.h"
#include "textio/ConsoleOutput.h"
#include "textio/Decimal.h"
#include "textio/Runtime.h"

namespace Trace {
namespace {

// Trace lines gather in a buffer of their own: one write a line would make a
// trace of a long run crawl. They are written out before the program waits
// for input, before an error and at the end. A trace that cannot be written
// is a failed write, as one of the program's output is: the run ends with
// "write error: REASON", reported once by the caller.
class TraceOutput {
public:
  // Only on the way out of an error, which is already the news.
  ~TraceOutput() { TryFlush(); }

  // Room for `bytes` more; a longer text goes out in pieces through Text.
  char* Room(std::size_t bytes) {
    if (sizeof buffer_ - used_ < bytes) Flush();
    return buffer_ + used_;
  }
  void Done(char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  void Text(std::string_view text) {
    while (!text.empty()) {
      std::size_t part = std::min(text.size(), sizeof buffer_ / 2);
      char* at = Room(part);
      std::memcpy(at, text.data(), part);
      Done(at + part);
      text.remove_prefix(part);
    }
  }

  void Flush() {
    if (!TryFlush()) throw Runtime::Error("write error: %s", std::strerror(problem_));
  }

private:
  bool TryFlush() noexcept {
    std::size_t done = 0;
    while (done < used_) {
      ssize_t n = ::write(STDERR_FILENO, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        problem_ = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    bool whole = done == used_;
    used_ = 0;
    return whole;
  }

  char buffer_[64 * 1024];
  std::size_t used_ = 0;
  int problem_ = 0;  // errno of the failed write
};

// The decimal digits of `value` at `at`; returns the end.
char* Decimal(char* at, std::int64_t value) {
  char digits[24];
  char* first = DecimalBefore(digits + sizeof digits, value);
  std::size_t length = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(at, first, length);
  return at + length;
}
char* Decimal(char* at, std::uint64_t value) {
  char digits[24];
  char* first = DecimalBefore(digits + sizeof digits, false, value);
  std::size_t length = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(at, first, length);
  return at + length;
}
char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Standard output and standard error are one terminal, or one file or pipe
// (`2>&1`): then the order of their lines is what the reader sees.
bool OneDestination() {
  if (::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO)) return true;
  struct stat out, err;
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return false;
  bool fileOrPipe = S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode);
  return fileOrPipe && out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// What both traces share: the machine's `!` and `?`, and the program's
// output held back, when both go to one place, until the trace line of what
// wrote it is out.
class Tracer {
public:
  Tracer(const PCode::Code& code, const PCode::Symbols& symbols, const Machine::PlainMachine& machine)
      : code_(code), map_(code, symbols), machine_(machine), together_(OneDestination()) {}

  void Write(std::int64_t value) {
    if (!together_) {
      ProgramIO::Write(value);  // the trace sets no output limit
      return;
    }
    char* at = Decimal(digits_, value);
    *at++ = '\n';
    held_.append(digits_, static_cast<std::size_t>(at - digits_));
  }
  Machine::Read Read(std::uint64_t at, std::int64_t& value) {
    ShowHeld();
    trace_.Flush();  // the trace so far shows before the program waits
    value = ProgramIO::Read(PCode::OriginOf(code_, at));
    return Machine::Read::ok;
  }
  void Returned(std::uint64_t) {}

  // The program's output after the trace that explains it.
  void ShowHeld() {
    if (held_.empty()) return;
    trace_.Flush();
    ConsoleOutput::Put(held_.data(), held_.size());
    ConsoleOutput::Flush();
    held_.clear();
  }

protected:
  const PCode::Code& code_;
  Debugger::Map map_;
  const Machine::PlainMachine& machine_;
  TraceOutput trace_;
  bool together_;
  std::string held_;
  char digits_[24];
};

class InstructionTrace : public Tracer {
public:
  using Tracer::Tracer;

  bool Before(std::uint64_t, std::uint64_t) { return true; }
  void Stored(std::uint64_t, std::uint64_t) {}
  void After(std::uint64_t index, std::uint64_t p, std::uint64_t b, std::uint64_t t) {
    char* at = trace_.Room(2 * Listing::lineCapacity + 160);
    at += Listing::Format(at, index, code_.instructions[index]);
    at = Decimal(Put(at, "  top="), machine_.Words()[t]);
    at = Decimal(Put(at, "  p="), p);
    at = Decimal(Put(at, " b="), b);
    at = Decimal(Put(at, " t="), t);
    Debugger::Position where = map_.OriginOf(index);
    if (where.line != 0) {
      at = Decimal(Put(at, "  "), std::uint64_t{where.line});
      at = Decimal(Put(at, ":"), std::uint64_t{where.column});
    }
    *at++ = '\n';
    trace_.Done(at);
    if (together_) ShowHeld();
  }
  void Finish() {
    ShowHeld();
    trace_.Flush();
  }
};

class LineTrace : public Tracer {
public:
  using Tracer::Tracer;

  // A line is reached again when control comes back to it from elsewhere: a
  // statement of another line or frame, or a jump back (a loop on one line).
  bool Before(std::uint64_t p, std::uint64_t b) {
    std::uint32_t s = map_.StatementStartingAt(p);
    if (s == Debugger::Map::none) return true;
    std::uint32_t line = map_.statements()[s].start.line;
    if (line != line_ || b != base_ || p <= index_) {
      Emit();
      line_ = line;
      base_ = b;
      block_ = map_.BlockOf(p);
    }
    index_ = p;
    return true;
  }
  void Stored(std::uint64_t at, std::uint64_t address) {
    if (line_ == 0) return;
    for (const Change& c : changes_)
      if (c.address == address) return;
    const PCode::Instruction& i = code_.instructions[at];
    const Debugger::Map::Name* v =
        map_.VariableAt(map_.Outward(map_.BlockOf(at), i.level), static_cast<std::uint64_t>(i.address));
    changes_.push_back({address, v ? v->name : std::string_view("?")});
  }
  void After(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) {}
  void Finish() {
    Emit();
    ShowHeld();
    trace_.Flush();
  }

private:
  struct Change {
    std::uint64_t address;
    std::string_view name;
  };

  void Emit() {
    if (line_ == 0) return;
    std::string_view procedure = map_.blocks()[block_].name;
    trace_.Text("line ");
    char* at = trace_.Room(24);
    trace_.Done(Decimal(at, std::uint64_t{line_}));
    if (!procedure.empty()) {
      trace_.Text(" in ");
      trace_.Text(procedure);
    }
    for (std::size_t k = 0; k < changes_.size(); ++k) {
      trace_.Text(k == 0 ? ": " : " ");
      trace_.Text(changes_[k].name);
      at = trace_.Room(24);
      trace_.Done(Decimal(Put(at, "="), machine_.Words()[changes_[k].address]));
    }
    trace_.Text("\n");
    changes_.clear();
    line_ = 0;
    if (together_) ShowHeld();
  }

  std::uint32_t line_ = 0;  // of the line being run; 0 before the first
  std::uint64_t base_ = 0, index_ = 0;
  std::size_t block_ = 0;
  std::vector<Change> changes_;
};

template <class Hook>
void Traced(const PCode::Code& code, const PCode::Symbols& symbols) {
  if (code.instructions.empty()) return;
  Machine::PlainMachine machine(code);
  Hook hook(code, symbols, machine);
  Machine::PlainMachine::Event event = machine.Run(hook);
  hook.Finish();
  if (event == Machine::PlainMachine::Event::failed) {
    Machine::PlainCalls calls(code, &symbols, machine.Words(), machine.b());
    RunErrors::Fail(machine.error(), PCode::OriginOf(code, machine.failedAt()), &calls);
  }
}

}  // namespace

void Run(const PCode::Code& code, const PCode::Symbols& symbols, Kind kind) {
  if (kind == Kind::lines)
    Traced<LineTrace>(code, symbols);
  else
    Traced<InstructionTrace>(code, symbols);
}

}  // namespace Trace

namespace Machine {

void RunTraced(const PCode::Code& code) { Trace::Run(code, PCode::Symbols{}, Trace::Kind::instructions); }

}  // namespace Machine
