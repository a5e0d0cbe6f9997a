// The machine that runs p-code. It returns at the program's normal end;
// output is left in the console's buffer for the caller to flush. A run-time
// error ends the process through RunErrors::Fail, with the chain of calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "backend/PCode.h"
#include "backend/RunErrors.h"
#include "backend/Symbols.h"

namespace Machine {

struct Options {
  // The steps that may be taken (backend/Steps.h: each call and each test
  // of a while's condition); the next one is the error "step limit reached"
  // at its statement. Needs `symbols`.
  std::optional<std::uint64_t> maxSteps;
  // The bytes that the program may write; the write that would pass them is
  // the error "output limit reached".
  std::optional<std::uint64_t> maxOutput;
  // The names of the procedures in the chain of calls of an error, and the
  // statements that steps count.
  const PCode::Symbols* symbols = nullptr;
};

void Run(const PCode::Code& code, const Options& options);

// The threaded machine with or without its superinstructions, and the plain
// one: for tests that hold them against one another.
void RunThreaded(const PCode::Code& code, bool fuse, const Options& options = {});
void RunTraced(const PCode::Code& code);

// The chain of calls of the plain machine's frames, for its errors: `words`
// is its stack, `frame` the index of the frame that fails (word indices, as
// the plain machine keeps them: static link, dynamic link, return index).
class PlainCalls final : public RunErrors::Calls {
public:
  PlainCalls(const PCode::Code& code, const PCode::Symbols* symbols, const std::int64_t* words, std::uint64_t frame)
      : code_(code), symbols_(symbols), words_(words), innermost_(frame), frame_(frame) {}
  void Restart() noexcept override { frame_ = innermost_; }
  bool Next(RunErrors::Call& call) noexcept override;

private:
  const PCode::Code& code_;
  const PCode::Symbols* symbols_;
  const std::int64_t* words_;
  std::uint64_t innermost_, frame_;
};

// The name of the procedure that the CAL at `index` calls, as the chain shows it.
std::string_view CalleeName(const PCode::Code& code, const PCode::Symbols* symbols, std::uint64_t index) noexcept;

}  // namespace Machine
