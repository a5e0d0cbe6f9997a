// The run-time errors of a PL/0 program, shared by the machine, its trace
// and native code: each one stops the program with
//   FILE:LINE:COL: run-time error: MESSAGE
//   the source line
//       ^
//     in procedure P, called at FILE:LINE:COL
//     in the program's block
// on standard error, after the output written before it, and status 3. The
// chain of calls comes innermost first; a deep one shows its first and last
// calls and a line that says how many were left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace RunErrors {

enum class Error : std::uint8_t {
  divisionByZero,  // at the "/"
  overflow,        // at the operator: + - * / or unary -
  badInput,        // at the read: no digits where a number belongs
  endOfInput,      // at the read: the input ended first
  inputOutOfRange, // at the read: the number does not fit 64 bits
  stackOverflow,   // at the call that would pass the stack's end
  stepLimit,       // at the statement that would pass --max-steps
  outputLimit,     // at the write that would pass --max-output
};

inline constexpr int status = 3;

const char* Message(Error error) noexcept;

// The source as the messages show it: its name, and its text, whose line is
// shown under the message (none when the text is empty). Set once before
// the program runs; the text stays where it is until the end.
void SetSource(const char* name, std::string_view text) noexcept;
void SetSourceName(const char* name) noexcept;
void SetSourceText(std::string_view text) noexcept;

// A call of the chain: the procedure that it entered and the place of the call.
struct Call {
  std::string_view procedure;
  std::uint64_t where;  // a Syntax::Position word
};

// The chain of calls at an error, from the innermost out, which the report
// walks twice: each way of running walks its own frames.
class Calls {
public:
  virtual void Restart() noexcept = 0;
  // The next call out; false at the program's block.
  virtual bool Next(Call& call) noexcept = 0;

protected:
  ~Calls() = default;
};

// The report of `error` at `where` (a Syntax::Position word), every line
// with its line end: for the debugger, which shows it and goes on.
std::string Report(Error error, std::uint64_t where, Calls* calls);

// Writes what the program wrote before, then the report on standard error,
// and ends the process with `status`.
[[noreturn]] void Fail(Error error, std::uint64_t where, Calls* calls = nullptr) noexcept;

}  // namespace RunErrors
