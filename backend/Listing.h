// The p-code listing of `korvel code`: one instruction a line, its index,
// mnemonic, level and address in aligned columns, as printf would write them
// with "%5u %-3s %3u %6lld\n".
#pragma once

#include <cstddef>
#include <cstdint>

#include "backend/PCode.h"

namespace Listing {

inline constexpr std::size_t lineCapacity = 64;  // for the longest line, its line end included

// The line of one instruction, without its line end, in `line`; returns its length.
std::size_t Format(char* line, std::uint64_t index, const PCode::Instruction& instruction) noexcept;

// The whole code on standard output.
void Write(const PCode::Code& code);

}  // namespace Listing
