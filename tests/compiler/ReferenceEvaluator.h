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
#include <vector>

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

// An activation as the model keeps it: its block and its own variables'
// values, in the order of their declarations.
struct Activation {
  const Syntax::ProcedureNode* block;
  std::vector<std::int64_t> values;
};

// Told of each statement that has code of its own (an assignment, call,
// read or write, an if's or a while's test) as it starts, where it is
// written (an assignment's target, the others' keyword), with the depth of
// the calls and the innermost `shown` activations, innermost first: what a
// debugger stepping by statements sees.
class Observer {
public:
  static constexpr std::size_t shown = 8;
  virtual ~Observer() = default;
  virtual void AtStatement(Syntax::Position start, std::size_t depth, const std::vector<Activation>& innermost) = 0;
};

Outcome Evaluate(const Syntax::ProcedureNode* program, std::string_view input,
                 std::size_t callLimit = defaultCallLimit, Observer* observer = nullptr);

// What korvel writes on standard error for the failure, newline included.
std::string ErrorLine(const std::string& file, const Failure& failure);

}  // namespace reference
