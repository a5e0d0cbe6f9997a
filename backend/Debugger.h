// The debugger's core: the plain machine (backend/DebuggerMachine.h) run a
// step, a breakpoint or a watch at a time, with what a debugger shows at each
// stop, named from the p-code's symbols. It owns no terminal, file or thread:
// the program's `!` goes to a Console that the host gives, and its `?` reads
// what the host hands to Input, so the terminal debugger, the adapter and a
// page each own the program's input and output. A run-time error stops the
// program before it ends, with its frames still there.
//
// Positions are lines and columns from 1 (0 when there is none). Frames are
// numbered from the innermost, 0. Every control call returns a Stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/PCode.h"
#include "backend/RunErrors.h"

namespace PCode {
struct Symbols;
}

namespace Debugger {

struct Position {
  std::uint32_t line = 0, column = 0;
  friend bool operator==(Position, Position) = default;
};

enum class StopReason : std::uint8_t {
  entry,       // at the program's first statement, nothing of its body run
  step,        // a step (into, over or out) is done
  breakpoint,  // at a breakpoint's statement, before it runs
  watch,       // a watched variable changed (after the store)
  watchEnded,  // the frame of a watched variable returned; the watch is deleted
  error,       // a run-time error, before the program ends: it is not run; Continue ends the program
  input,       // a `?` wants input that Input has not given yet (nothing of it run)
  pause,       // the budget of instructions ran out (Pause, or a host that runs in slices)
  exited,      // the program ended; status is what `korvel run` returns
};

struct Stop {
  StopReason reason = StopReason::pause;
  Position where;                                       // the statement the program is at
  int breakpoint = 0;                                   // breakpoint: its number
  int watch = 0;                                        // watch, watchEnded: its number
  std::int64_t oldValue = 0, newValue = 0;              // watch
  RunErrors::Error error = RunErrors::Error::overflow;  // error
  std::string message;  // error: what `korvel run` writes, line ends included: "FILE:LINE:COL: run-time
                        // error: MESSAGE", the source line and a caret, the chain of calls
  int status = 0;       // exited: 0, or 3 after a run-time error
};

// The machine's registers: the next instruction, the current frame's first
// word, the top of the stack (word indices).
struct Registers {
  std::uint64_t pc = 0, base = 0, top = 0;
};

struct Frame {
  std::size_t block = 0;         // index in Code::blocks and Symbols' blocks
  std::string_view procedure;    // "" for the program's block
  std::uint64_t base = 0;        // the frame's first word
  std::uint64_t staticLink = 0;  // the words of its three links
  std::uint64_t dynamicLink = 0;
  std::uint64_t returnAddress = 0;
  std::uint64_t pc = 0;  // the instruction it is at: the next one, or its call's
  Position where;        // the statement there
};

struct Variable {
  std::string_view name;
  std::int64_t value = 0;
  std::uint64_t address = 0;  // the stack word; 0 for a constant
  bool constant = false;
  Position declared;
};

// The names that a frame sees, by the block that declares them: its own
// block first, then each enclosing procedure's, the program's last.
struct Scope {
  std::size_t block = 0;
  std::string_view procedure;       // "" for the program's block
  std::uint64_t base = 0;           // the frame that holds its variables
  std::vector<Variable> variables;  // variables in their order, then constants
};

struct Breakpoint {
  int number = 0;
  std::uint32_t requested = 0;  // the line asked for
  Position where;               // the statement it stops at; line 0 when no statement follows
  bool moved() const noexcept { return where.line != requested; }
  bool placed() const noexcept { return where.line != 0; }
};

struct Watch {
  int number = 0;
  std::string name;
  std::uint64_t address = 0;
  std::uint64_t frame = 0;  // the frame it lives with; its return deletes the watch (0: the program's)
  std::int64_t value = 0;
};

// The value of an expression, or why there is none.
struct Value {
  bool ok = false;
  std::int64_t value = 0;
  std::string problem;  // "no variable or constant named 'q'", "division by zero", ...
};

// The program's `!`, owned by the host.
class Console {
public:
  virtual ~Console() = default;
  virtual void Write(std::int64_t value) = 0;
};

class Session {
public:
  // `code`, `symbols`, `console` and `sourceText` must outlive the session.
  // `sourceName` names the file in error messages, which show the line of
  // `sourceText` (when given) under them. The session starts as Restart leaves it.
  Session(const PCode::Code& code, const PCode::Symbols& symbols, std::string sourceName, Console& console,
          std::string_view sourceText = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Back to the start, nothing run and no input: breakpoints and the
  // watches of the program's variables stay, other watches go.
  void Restart();

  // The program's standard input, as it comes; EndInput when there is no more.
  void Input(std::string_view bytes);
  void EndInput();

  // Control. `budget` bounds the instructions run; when it runs out the stop
  // is `pause`, and Resume goes on with the same request.
  Stop ToEntry(std::uint64_t budget = UINT64_MAX);   // to the program's first statement
  Stop Continue(std::uint64_t budget = UINT64_MAX);  // to a breakpoint, a watch, an error or the end
  Stop StepIn(std::uint64_t budget = UINT64_MAX);    // to the next statement, in any frame
  Stop StepOver(std::uint64_t budget = UINT64_MAX);  // to the next statement in this frame or an outer one
  Stop StepOut(std::uint64_t budget = UINT64_MAX);   // until this frame returns, stopped in its caller
  Stop Resume(std::uint64_t budget = UINT64_MAX);

  bool Started() const noexcept;  // anything run since Restart
  bool Ended() const noexcept;    // exited
  bool Failed() const noexcept;   // stopped at a run-time error
  Stop LastStop() const;

  // Breakpoints by line: on the first statement of the line, or of the next
  // line that has one (Breakpoint::moved).
  Breakpoint Break(std::uint32_t line);
  bool Delete(int number);
  void DeleteBreakpoints();
  const std::vector<Breakpoint>& Breakpoints() const noexcept;

  // A watch on the variable that `name` names in `frame`: the run stops
  // after each store that changes it. nullopt and `problem` when there is none.
  std::optional<Watch> WatchVariable(std::string_view name, std::size_t frame, std::string* problem = nullptr);
  // A watch on the word at `address`, named `name`, that lives with the
  // frame at `frame` (0: as long as the run).
  Watch WatchWord(std::string_view name, std::uint64_t address, std::uint64_t frame);
  bool Unwatch(int number);
  const std::vector<Watch>& Watches() const noexcept;

  // What the program is at.
  Registers registers() const noexcept;
  Position Here() const;
  // The innermost `most` frames.
  std::vector<Frame> Frames(std::size_t most = SIZE_MAX) const;
  std::vector<Scope> Scopes(std::size_t frame) const;
  // The innermost declaration of `name` seen from `frame`.
  std::optional<Variable> Find(std::string_view name, std::size_t frame) const;
  // A variable's new value; false and `problem` when `name` is no variable there.
  bool Assign(std::string_view name, std::int64_t value, std::size_t frame, std::string* problem = nullptr);
  // The word at `address` (a variable's, from Scopes) gets `value`.
  void SetWord(std::uint64_t address, std::int64_t value);
  // A PL/0 expression (or condition, 1 or 0) over the names `frame` sees.
  Value Evaluate(std::string_view expression, std::size_t frame) const;

  // The stack's words, for a drawing of the frames: word `address` (1 ...
  // top); and the names of a frame's words (links and variables).
  std::int64_t Word(std::uint64_t address) const noexcept;
  std::uint64_t FrameWords(std::size_t block) const noexcept;  // links and variables: INT's count
  std::string_view WordName(std::size_t block, std::uint64_t offset) const noexcept;

  // Symbols, in the session's terms.
  std::size_t BlockCount() const noexcept;
  std::string_view ProcedureName(std::size_t block) const noexcept;
  // The statement starts, in instruction order: where stepping can stop.
  std::vector<Position> Statements() const;
  const std::string& sourceName() const noexcept;

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Debugger
