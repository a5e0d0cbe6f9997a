// What --max-steps counts, the same in every way to run: a step is a call
// and a test of a while loop's condition, the two things that make a run go
// on (between two steps a run takes at most the program's length). The
// step that would pass the limit is the error at its statement: the call, or
// the while.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/PCode.h"
#include "backend/Symbols.h"

namespace Steps {

// By p-code index: the position word of the statement whose step starts at
// that instruction, or 0. A while's JMP back goes to its first instruction,
// its condition's, which the statement's symbol names.
inline std::vector<std::uint64_t> Starts(const PCode::Code& code, const std::vector<PCode::StatementSymbol>& statements) {
  const auto& in = code.instructions;
  std::vector<bool> loopTop(in.size(), false);
  for (std::uint64_t i = 0; i < in.size(); ++i)
    if (in[i].op == PCode::Op::JMP && in[i].address >= 0 && static_cast<std::uint64_t>(in[i].address) <= i)
      loopTop[static_cast<std::uint64_t>(in[i].address)] = true;
  std::vector<std::uint64_t> starts(in.size(), 0);
  for (const PCode::StatementSymbol& s : statements)
    if (s.first < in.size() && (in[s.first].op == PCode::Op::CAL || loopTop[s.first])) starts[s.first] = s.start.Word();
  return starts;
}

}  // namespace Steps
