// Valid PL/0 programs that always end, made from a seed: nested procedures
// that call themselves, their earlier siblings and the procedures around
// them, loops, every operator and comparison, both forms of read and write,
// comments, keywords in any case, names that shadow outer ones. A shared fuel
// variable bounds the number of calls and every loop counts to a small bound,
// so the work is bounded; a run may still stop at a run-time error (overflow,
// division by zero, the input's end), which is part of what it tests.
#pragma once

#include <cstdint>
#include <string>

namespace random_program {

struct Program {
  std::string source;
  std::string input;  // whole numbers for its reads, sometimes with a bad end
};

Program Generate(std::uint64_t seed);

}  // namespace random_program
