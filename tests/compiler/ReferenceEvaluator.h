// A second meaning of PL/0, independent of the code generator and the
// machine: it walks the tree that the front end builds and computes the
// output and the run-time error of a program. Variables are found by their
// declaration along the chain of enclosing activations, so the frame layout
// that the front end computes for the back ends plays no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/RunErrors.h"
#include "tree/Syntax.h"

namespace reference {

struct Failure {
  RunErrors::Error error;
  std::uint64_t where;  // a Syntax::Position word
};

struct Outcome {
  std::string out;
  std::optional<Failure> failure;
};

// Calls nested this deep are a stack overflow. It lies far above the depth
// that must work (100,000) and below what the machine may allow, so a test
// compares only programs that nest calls less than 100,000 deep or without end.
inline constexpr std::size_t defaultCallLimit = 1 << 18;

Outcome Evaluate(const Syntax::ProcedureNode* program, std::string_view input,
                 std::size_t callLimit = defaultCallLimit);

// What korvel writes on standard error for the failure, newline included.
std::string ErrorLine(const std::string& file, const Failure& failure);

}  // namespace reference
