// PL/0 programs with their standard input and what running them must give,
// for every way of running a program: the p-code machine, the reference model
// in the tests, native code. Each case's name is a test name.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace programs {

// A program that runs to its end: status 0, nothing on standard error.
struct ProgramCase {
  std::string name;
  std::string source;
  std::string input;
  std::string expectedOut;
};

// A program stopped by a run-time error: its output up to the error, then
// `FILE:LINE:COL: run-time error: MESSAGE` on standard error and status 3.
struct RunErrorCase {
  std::string name;
  std::string source;
  std::string input;
  std::string expectedOut;
  std::uint32_t line;
  std::uint32_t column;
  std::string message;
};

// A case is shown by its name, in test listings and failures.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const RunErrorCase& c, std::ostream* os) { *os << c.name; }

inline constexpr int runErrorStatus = 3;

const std::vector<ProgramCase>& ProgramCases();
const std::vector<RunErrorCase>& RunErrorCases();

// The line a run-time error writes on standard error, newline included.
std::string RunErrorLine(const std::string& file, const RunErrorCase& c);

}  // namespace programs
