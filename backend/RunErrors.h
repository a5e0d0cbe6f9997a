// The run-time errors of a PL/0 program, shared by the machine and by native
// code: each one stops the program with
//   FILE:LINE:COL: run-time error: MESSAGE
// on standard error, after the output written before it, and status 3.
#pragma once

#include <cstdint>

namespace RunErrors {

enum class Error : std::uint8_t {
  divisionByZero,  // at the "/"
  overflow,        // at the operator: + - * / or unary -
  badInput,        // at the read: no digits where a number belongs
  endOfInput,      // at the read: the input ended first
  inputOutOfRange, // at the read: the number does not fit 64 bits
  stackOverflow,   // at the call that would pass the stack's end
};

inline constexpr int status = 3;

const char* Message(Error error) noexcept;

// The source's name as the messages show it; set once before the program runs.
void SetSourceName(const char* name) noexcept;

// Reports the error at the line and column packed in `where` (a
// Scanner::Position word) and ends the process.
[[noreturn]] void Fail(Error error, std::uint64_t where) noexcept;

}  // namespace RunErrors
