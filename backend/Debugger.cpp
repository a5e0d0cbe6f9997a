/*
 * Runs a PL/0 program on the plain machine under a debugger's control and reads its stack back as
 * frames, scopes, variables and watches. Each control call goes through Begin, which notes the
 * request and the current frame, or, for Resume, straight to Drive. Drive runs the machine with
 * State as its hook until a hook asks to stop or the machine ends, fails or waits for input. Hooks
 * describe a stop in `pending`; Drive copies it, adds the position and keeps it as `last`.
 * Inspection calls read the machine's live words through the map of the symbols, so their results
 * hold only until the program runs on.
 */
#include "backend/Debugger.h"

#include <algorithm>

#include "backend/DebuggerExpression.h"
#include "backend/DebuggerMachine.h"
#include "backend/DebuggerMap.h"
#include "backend/Machine.h"
#include "tree/Position.h"

namespace Debugger {
namespace {

// What StopsAt and Returned compare against: entry, stepIn and stepOver can end at a statement's
// start, stepOut ends in Returned, and run has no stop of its own.
enum class Request : std::uint8_t { entry, run, stepIn, stepOver, stepOut };

// Per instruction: a statement starts there, a breakpoint is set there.
constexpr std::uint8_t statementStart = 1, breakpointHere = 2;

// The range from tab to carriage return takes in line feed, vertical tab and form feed, so with
// the blank it is C's white space whatever the locale.
bool IsSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// The session's state is the machine's hook: the checks of a request run
// only at instructions that start a statement or hold a breakpoint.
struct Session::State {
  // Marks the statement starts once, from the map. Setting and deleting breakpoints later touches
  // only the other bit, so these marks hold for the whole session, restarts included.
  State(const PCode::Code& code, const PCode::Symbols& symbols, std::string name, Console& out, std::string_view text)
      : code(code),
        symbols(symbols),
        map(code, symbols),
        sourceName(std::move(name)),
        sourceText(text),
        console(out),
        machine(code) {
    flags.assign(code.instructions.size(), 0);
    for (const Map::Statement& s : map.statements()) flags[s.index] |= statementStart;
  }

  const PCode::Code& code;
  const PCode::Symbols& symbols;
  Map map;
  std::string sourceName;
  std::string_view sourceText;
  Console& console;
  Machine::PlainMachine machine;
  // One byte for each instruction, so Before can pass over most of its work with a single test for
  // zero.
  std::vector<std::uint8_t> flags;

  std::string input;
  // Bytes of `input` before this index have been consumed; a read that has to wait leaves it where
  // it was.
  std::size_t inputAt = 0;
  bool inputEnded = false;

  std::vector<Breakpoint> breakpoints;
  // A line can give several instructions to one breakpoint, and several breakpoints can share an
  // instruction, so the pairs are kept apart from the list of breakpoints.
  std::vector<std::pair<std::uint64_t, int>> breakpointAt;  // instruction, number
  std::vector<Watch> watches;
  int nextNumber = 1;  // breakpoints and watches share one numbering, as a debugger's user expects

  Request request = Request::run;
  // The frame that was current when the request began. Resume leaves it alone, so a step cut into
  // slices still measures against the frame it started in.
  std::uint64_t startBase = 0;
  std::uint64_t budget = 0;
  bool fresh = true;        // the request's first instruction runs whatever it holds
  bool stopBefore = false;  // a hook of the last instruction asked to stop
  // Valid only once a hook has asked to stop; Drive reads it for the event `stopped` and no other.
  Stop pending;
  Stop last;
  bool started = false, failed = false, ended = false;

  // The machine's hook.
  bool Before(std::uint64_t p, std::uint64_t b) {
    // A store or a return has already filled `pending`. The stop falls here, before the next
    // instruction, so the instruction that caused it is complete.
    if (stopBefore) {
      stopBefore = false;
      return false;
    }
    // Without this, a Continue from a breakpoint would stop at the same breakpoint again and never
    // move.
    if (fresh) {
      fresh = false;
    } else if (flags[p] != 0 && StopsAt(p, b)) {
      return false;
    }
    // Tested after the stops above, so a breakpoint reached just as the budget runs out is
    // reported as a breakpoint, not as a pause.
    if (budget == 0) {
      pending = {};
      pending.reason = StopReason::pause;
      fresh = true;  // this instruction has been looked at
      return false;
    }
    --budget;
    return true;
  }
  void After(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) {}
  // Runs after the word has been written, so the old value comes from the watch itself. Storing an
  // equal value is no change. When several watches see the same store, the first one is reported,
  // but each takes the new value, or it would report a stale change at a later store.
  void Stored(std::uint64_t, std::uint64_t address) {
    if (watches.empty()) return;
    for (Watch& w : watches)
      if (w.address == address && machine.Words()[address] != w.value) {
        if (!stopBefore) {
          pending = {};
          pending.reason = StopReason::watch;
          pending.watch = w.number;
          pending.oldValue = w.value;
          pending.newValue = machine.Words()[address];
          stopBefore = true;
        }
        w.value = machine.Words()[address];
      }
  }
  // `base` is the frame that returns. Comparing it with startBase lets inner calls, recursive ones
  // too, return without ending a step out. A finished step is noted before the watches are looked
  // at, so it takes precedence over the end of a watch.
  void Returned(std::uint64_t base) {
    if (request == Request::stepOut && base == startBase && !stopBefore) {
      pending = {};
      pending.reason = StopReason::step;
      stopBefore = true;
    }
    if (watches.empty()) return;
    for (auto w = watches.begin(); w != watches.end();) {
      if (w->frame != base) {
        ++w;
        continue;
      }
      if (!stopBefore) {
        pending = {};
        pending.reason = StopReason::watchEnded;
        pending.watch = w->number;
        stopBefore = true;
      }
      // Each watch of the returned frame goes, even when another stop is reported, because later
      // calls can reuse its words for other variables.
      w = watches.erase(w);
    }
  }
  void Write(std::int64_t value) { console.Write(value); }
  Machine::Read Read(std::uint64_t, std::int64_t& value) { return ReadNumber(value); }

  bool StopsAt(std::uint64_t p, std::uint64_t b) {
    // A breakpoint stops any request, in any frame, and is tested before the step so that it gives
    // the reason. If several share the instruction, the last pair wins, which is the newest
    // breakpoint.
    if (flags[p] & breakpointHere) {
      pending = {};
      pending.reason = StopReason::breakpoint;
      for (const auto& [at, number] : breakpointAt)
        if (at == p) pending.breakpoint = number;
      return true;
    }
    // For stepOver, a called procedure's frame lies higher on the stack: started at base 8,
    // statements at base 14 are passed over, while those at 8, or at 1 after a return, stop the
    // step.
    bool stop =
        request == Request::entry || request == Request::stepIn || (request == Request::stepOver && b <= startBase);
    if (stop) {
      pending = {};
      pending.reason = request == Request::entry ? StopReason::entry : StopReason::step;
    }
    return stop;
  }

  // As the machine's `?` reads: C's white space, a sign, digits; a number
  // that may go on waits for more input unless the input has ended.
  Machine::Read ReadNumber(std::int64_t& value) {
    std::size_t i = inputAt;
    const std::size_t n = input.size();
    while (i < n && IsSpace(input[i])) ++i;
    bool negative = i < n && input[i] == '-';
    if (i < n && (input[i] == '-' || input[i] == '+')) ++i;
    // A negative number may be one larger: 9223372036854775808 fits only with a minus sign.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    for (; i < n && input[i] >= '0' && input[i] <= '9'; ++i) {
      unsigned digit = static_cast<unsigned>(input[i] - '0');
      // Tests before multiplying, so the product cannot wrap. With limit 9223372036854775807 and
      // magnitude 922337203685477580, a digit 7 passes, as (limit - 7) / 10 is that same
      // magnitude, while 8 gives one less and marks the number as too large. The mark, limit + 1,
      // fails the test for each further digit, so the rest of the digits are consumed and the mark
      // stays.
      magnitude = magnitude > (limit - digit) / 10 ? limit + 1 : magnitude * 10 + digit;
      if (magnitude > limit) magnitude = limit + 1;
      anyDigit = true;
    }
    // Returns before inputAt moves, so the whole number is scanned again when more comes: "12"
    // waits, and "3" with a line end after it makes 123.
    if (i == n && !inputEnded) return Machine::Read::wait;
    inputAt = i;
    if (!anyDigit) return i < n ? Machine::Read::badInput : Machine::Read::endOfInput;
    if (magnitude > limit) return Machine::Read::inputOutOfRange;
    // Subtracting in unsigned arithmetic gives the most negative value its right bits; negating a
    // signed 9223372036854775808 is not possible.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    // Erasing only when more than half has been read means that fewer bytes are moved than were
    // consumed, which keeps the cost of long input in proportion to its length.
    if (inputAt > 4096 && inputAt * 2 > input.size()) {  // what was read goes, so a long input takes no more room
      input.erase(0, inputAt);
      inputAt = 0;
    }
    return Machine::Read::ok;
  }

  // Starts a new request. `startBase` must be taken before the machine runs, since the frame may
  // change with the first instruction.
  Stop Begin(Request r, std::uint64_t limit) {
    request = r;
    startBase = machine.b();
    fresh = true;
    return Drive(limit);
  }

  // Runs the current request for at most `limit` instructions. Once the program has ended, it runs
  // nothing and gives the last stop again.
  Stop Drive(std::uint64_t limit) {
    if (ended) return last;
    if (failed) {  // the error was the news; going on ends the program as `korvel run` does
      failed = false;
      ended = true;
      last = {};
      last.reason = StopReason::exited;
      last.status = RunErrors::status;
      return last;
    }
    started = true;
    budget = limit;
    Stop stop;
    switch (machine.Run(*this)) {
      case Machine::PlainMachine::Event::stopped: stop = pending; break;
      case Machine::PlainMachine::Event::ended:
        ended = true;
        stop.reason = StopReason::exited;
        stop.status = 0;
        break;
      case Machine::PlainMachine::Event::failed: {
        failed = true;
        stop.reason = StopReason::error;
        stop.error = machine.error();
        // The report of `korvel run`, from the one place that writes it.
        Machine::PlainCalls calls(code, &symbols, machine.Words(), machine.b());
        RunErrors::SetSource(sourceName.c_str(), sourceText);
        stop.message = RunErrors::Report(stop.error, PCode::OriginOf(code, machine.p()), &calls);
        break;
      }
      case Machine::PlainMachine::Event::waiting:
        stop.reason = StopReason::input;
        fresh = true;  // the read runs when the request goes on
        break;
    }
    // An ended program is at no statement, so its position stays 0, as in Here.
    if (!ended) stop.where = map.PositionOf(machine.p());
    last = stop;
    return stop;
  }

  std::uint64_t FrameOf(std::size_t frame) const {
    std::uint64_t b = machine.b();
    const std::int64_t* s = machine.Words();
    for (; frame != 0 && b > 1; --frame) b = static_cast<std::uint64_t>(s[b + 1]);
    return b;
  }
};

Session::Session(const PCode::Code& code, const PCode::Symbols& symbols, std::string sourceName, Console& console,
                 std::string_view sourceText)
    : state_(std::make_unique<State>(code, symbols, std::move(sourceName), console, sourceText)) {
  Restart();
}

Session::~Session() = default;

// Breakpoints keep their marks and numbers, and nextNumber goes on counting, so a number is not
// given twice in a session.
void Session::Restart() {
  State& s = *state_;
  s.machine.Reset();
  std::int64_t* words = s.machine.Words();
  std::uint64_t programWords = s.map.blocks()[s.map.programBlock()].words;
  // Clears the program's frame from word 1, so that a stop before its variables are set shows
  // zeros and not the last run's values. A program with two variables has five words, its three
  // links included; the minimum of 3 covers the links in any case.
  std::fill(words + 1, words + 1 + std::max<std::uint64_t>(programWords, 3), 0);
  s.input.clear();
  s.inputAt = 0;
  s.inputEnded = false;
  s.started = s.failed = false;
  s.ended = s.machine.Ended();
  s.fresh = true;
  s.stopBefore = false;
  // Frames of the last run are gone, and a watch tied to one would look at a word that may come to
  // belong to something else.
  std::erase_if(s.watches, [](const Watch& w) { return w.frame != 0; });
  // Agrees with the program's variables as just cleared, so the first store of another value
  // counts as a change from 0.
  for (Watch& w : s.watches) w.value = 0;
  s.last = {};
  s.last.reason = StopReason::entry;
}

// Only adds the bytes; a program that waits for them goes on with the next control call, normally
// Resume.
void Session::Input(std::string_view bytes) { state_->input.append(bytes); }
void Session::EndInput() { state_->inputEnded = true; }

Stop Session::ToEntry(std::uint64_t budget) { return state_->Begin(Request::entry, budget); }
Stop Session::Continue(std::uint64_t budget) { return state_->Begin(Request::run, budget); }
Stop Session::StepIn(std::uint64_t budget) { return state_->Begin(Request::stepIn, budget); }
Stop Session::StepOver(std::uint64_t budget) { return state_->Begin(Request::stepOver, budget); }
Stop Session::StepOut(std::uint64_t budget) {
  // In the program's own frame there is no caller: it runs on as Continue does.
  return state_->Begin(state_->machine.b() > 1 ? Request::stepOut : Request::run, budget);
}
Stop Session::Resume(std::uint64_t budget) { return state_->Drive(budget); }

bool Session::Started() const noexcept { return state_->started; }
bool Session::Ended() const noexcept { return state_->ended; }
bool Session::Failed() const noexcept { return state_->failed; }
Stop Session::LastStop() const { return state_->last; }

// A line with no statement at or after it still gets a number and a place in the list, but marks
// no instruction, so it never stops the program.
Breakpoint Session::Break(std::uint32_t line) {
  State& s = *state_;
  Breakpoint b;
  b.number = s.nextNumber++;
  b.requested = line;
  std::uint32_t placed = 0;
  std::vector<std::uint64_t> starts = s.map.LineStarts(line, placed);
  if (!starts.empty()) b.where = s.map.statements()[s.map.StatementStartingAt(starts.front())].start;
  for (std::uint64_t at : starts) {
    s.flags[at] |= breakpointHere;
    s.breakpointAt.push_back({at, b.number});
  }
  s.breakpoints.push_back(b);
  return b;
}

bool Session::Delete(int number) {
  State& s = *state_;
  auto found =
      std::find_if(s.breakpoints.begin(), s.breakpoints.end(), [&](const Breakpoint& b) { return b.number == number; });
  if (found == s.breakpoints.end()) return false;
  s.breakpoints.erase(found);
  std::erase_if(s.breakpointAt, [&](const auto& at) { return at.second == number; });
  // The marks are cleared and set again from the remaining pairs, because a mark does not tell
  // whose it is: if breakpoints 1 and 2 share an instruction, deleting 1 must leave it marked for
  // 2.
  for (std::uint8_t& f : s.flags) f &= static_cast<std::uint8_t>(~breakpointHere);
  for (const auto& [at, n] : s.breakpointAt) s.flags[at] |= breakpointHere;
  return true;
}

void Session::DeleteBreakpoints() {
  State& s = *state_;
  s.breakpoints.clear();
  s.breakpointAt.clear();
  for (std::uint8_t& f : s.flags) f &= static_cast<std::uint8_t>(~breakpointHere);
}

const std::vector<Breakpoint>& Session::Breakpoints() const noexcept { return state_->breakpoints; }

std::optional<Watch> Session::WatchVariable(std::string_view name, std::size_t frame, std::string* problem) {
  State& s = *state_;
  std::optional<Variable> v = Find(name, frame);
  if (!v || v->constant) {
    if (problem)
      *problem = v ? "'" + std::string(name) + "' is a constant: it never changes"
                   : "no variable named '" + std::string(name) + "' here";
    return std::nullopt;
  }
  // A variable of the program's block lives as long as the run; any other
  // as long as the frame that holds it.
  std::uint64_t holder = 0;
  for (const Scope& scope : Scopes(frame))
    for (const Variable& x : scope.variables)
      if (x.address == v->address) holder = scope.block == s.map.programBlock() ? 0 : scope.base;
  return WatchWord(name, v->address, holder);
}

// The word's present value becomes the one that the next store is compared with.
Watch Session::WatchWord(std::string_view name, std::uint64_t address, std::uint64_t frame) {
  State& s = *state_;
  Watch w{s.nextNumber++, std::string(name), address, frame, Word(address)};
  s.watches.push_back(w);
  return w;
}

bool Session::Unwatch(int number) {
  return std::erase_if(state_->watches, [&](const Watch& w) { return w.number == number; }) != 0;
}

const std::vector<Watch>& Session::Watches() const noexcept { return state_->watches; }

Registers Session::registers() const noexcept {
  const Machine::PlainMachine& m = state_->machine;
  return {m.p(), m.b(), m.t()};
}

Position Session::Here() const {
  if (state_->ended) return {};
  return state_->map.PositionOf(state_->machine.p());
}

// Walks the dynamic links, from callee to caller. The test of `most` follows the push, so a
// running program gives at least one frame even for 0.
std::vector<Frame> Session::Frames(std::size_t most) const {
  const State& s = *state_;
  std::vector<Frame> frames;
  if (s.ended) return frames;
  const std::int64_t* w = s.machine.Words();
  std::uint64_t b = s.machine.b(), pc = s.machine.p();
  for (;;) {
    Frame f;
    f.block = b <= 1 ? s.map.programBlock() : s.map.BlockOf(pc);
    f.procedure = s.map.blocks()[f.block].name;
    f.base = b;
    f.staticLink = static_cast<std::uint64_t>(w[b]);
    f.dynamicLink = static_cast<std::uint64_t>(w[b + 1]);
    f.returnAddress = static_cast<std::uint64_t>(w[b + 2]);
    f.pc = pc;
    f.where = s.map.PositionOf(pc);
    frames.push_back(f);
    if (b <= 1 || f.returnAddress == 0 || frames.size() >= most) break;
    // The return address is the instruction after the call; one less puts the caller at the
    // statement that made the call, not at the one that may follow it.
    pc = f.returnAddress - 1;  // its call
    b = f.dynamicLink;
  }
  return frames;
}

// Walks the static links, so it gives the blocks that enclose the code, not its callers. If
// procedure q, declared in the program, is called from p, q sees its own names and the program's,
// but none of p's.
std::vector<Scope> Session::Scopes(std::size_t frame) const {
  const State& s = *state_;
  std::vector<Scope> scopes;
  std::vector<Frame> frames = Frames(frame + 1);
  if (frame >= frames.size()) return scopes;
  const std::int64_t* w = s.machine.Words();
  std::size_t block = frames[frame].block;
  std::uint64_t base = frames[frame].base;
  for (;;) {
    const Map::Block& b = s.map.blocks()[block];
    Scope scope{block, b.name, base, {}};
    for (const Map::Name& v : b.variables) {
      std::uint64_t address = base + static_cast<std::uint64_t>(v.value);
      scope.variables.push_back({v.name, w[address], address, false, v.declared});
    }
    for (const Map::Name& c : b.constants) scope.variables.push_back({c.name, c.value, 0, true, c.declared});
    scopes.push_back(std::move(scope));
    if (block == s.map.programBlock() || b.enclosing == block) break;
    block = b.enclosing;
    base = static_cast<std::uint64_t>(w[base]);  // the static link
  }
  return scopes;
}

// Scopes come innermost first, so a local name hides the same name in an enclosing block,
// constants included.
std::optional<Variable> Session::Find(std::string_view name, std::size_t frame) const {
  for (const Scope& scope : Scopes(frame))
    for (const Variable& v : scope.variables)
      if (v.name == name) return v;
  return std::nullopt;
}

bool Session::Assign(std::string_view name, std::int64_t value, std::size_t frame, std::string* problem) {
  std::optional<Variable> v = Find(name, frame);
  if (!v || v->constant) {
    if (problem)
      *problem = v ? "'" + std::string(name) + "' is a constant" : "no variable named '" + std::string(name) + "' here";
    return false;
  }
  SetWord(v->address, value);
  return true;
}

void Session::SetWord(std::uint64_t address, std::int64_t value) {
  // Address 0 is what a constant carries, so it is refused along with anything past the stack's
  // end.
  if (address == 0 || address >= state_->machine.Capacity()) return;
  state_->machine.Words()[address] = value;
  // If a watch still held 5 after the user set 7, the program's own store of 7 would be reported
  // as a change.
  for (Watch& w : state_->watches)  // the debugger's own change is no news
    if (w.address == address) w.value = value;
}

Value Session::Evaluate(std::string_view expression, std::size_t frame) const {
  // Collected once, so that each name in the expression is looked up without walking the frames
  // again. After the program has ended there are no scopes, and no name is found.
  std::vector<Scope> scopes = Scopes(frame);
  return EvaluateExpression(expression, [&](std::string_view name) -> std::optional<std::int64_t> {
    for (const Scope& scope : scopes)
      for (const Variable& v : scope.variables)
        if (v.name == name) return v.value;
    return std::nullopt;
  });
}

// An address past the stack's end reads as 0, so a drawing can ask for any word.
std::int64_t Session::Word(std::uint64_t address) const noexcept {
  return address < state_->machine.Capacity() ? state_->machine.Words()[address] : 0;
}

std::uint64_t Session::FrameWords(std::size_t block) const noexcept {
  return block < state_->map.blocks().size() ? state_->map.blocks()[block].words : 0;
}

std::string_view Session::WordName(std::size_t block, std::uint64_t offset) const noexcept {
  static constexpr std::string_view links[] = {"static link", "dynamic link", "return address"};
  // The three links come first in each frame; variables start at offset 3. An offset that belongs
  // to neither gets an empty name.
  if (offset < 3) return links[offset];
  const Map::Name* v = block < state_->map.blocks().size() ? state_->map.VariableAt(block, offset) : nullptr;
  return v ? v->name : std::string_view();
}

std::size_t Session::BlockCount() const noexcept { return state_->map.blocks().size(); }
std::string_view Session::ProcedureName(std::size_t block) const noexcept {
  return block < state_->map.blocks().size() ? state_->map.blocks()[block].name : std::string_view();
}

std::vector<Position> Session::Statements() const {
  std::vector<Position> starts;
  for (const Map::Statement& s : state_->map.statements()) starts.push_back(s.start);
  return starts;
}

const std::string& Session::sourceName() const noexcept { return state_->sourceName; }

}  // namespace Debugger
