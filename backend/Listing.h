// The p-code listing of `korvel code`: one instruction a line, its index,
// mnemonic, level and address in aligned columns, as printf would write them
// with "%5u %-3s %3u %6lld\n".
#pragma once

#include <cstddef>
#include <cstdint>

#include <string_view>

#include "backend/PCode.h"
#include "backend/Symbols.h"

namespace Listing {

inline constexpr std::size_t lineCapacity = 64;  // for the longest line, its line end included

// The line of one instruction, without its line end, in `line`; returns its length.
std::size_t Format(char* line, std::uint64_t index, const PCode::Instruction& instruction) noexcept;

// The whole code on standard output.
void Write(const PCode::Code& code);

// `korvel code --source`: every line of `source` as "LINE | TEXT", each
// followed by the instructions it produced, in the format of Write, each
// with what it names after two blanks: an OPR its operation ("add"), a LOD
// or STO its variable, a LIT its constant, a CAL the procedure, a JMP or JPC
// its label. A block's entry is labelled with its name (<program> for the
// program's), every other target of a jump ".L1", ".L2", ... in the order of
// the code; a label stands on a line of its own before its instruction. An
// instruction stands under the line of the statement it belongs to; a
// block's INT under its first statement's, its return under its end's, its
// JMP over its procedures under its declaration's.
void WriteWithSource(const PCode::Code& code, const PCode::Symbols& symbols, std::string_view source);

}  // namespace Listing
