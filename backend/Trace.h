// `run --trace`: the program on the plain machine, writing on standard error
// what it does, in one of two forms:
//   instructions  each instruction run: its listing line, "  top=VALUE" (the
//                 word at the top of the stack after it), the registers
//                 "  p=NEXT b=BASE t=TOP" and the source position "  LINE:COL"
//                 of the statement, or of the operator, read or call, that it
//                 comes from;
//   lines         each source line reached, once each time it is reached:
//                 "line LINE" (" in PROCEDURE" inside one), then ": NAME=VALUE ..."
//                 for the variables it assigned, written when it is left.
// The output and errors are those of the threaded machine. When standard
// output and standard error are one terminal or one file, each line of the
// program's output is written right after the trace line of what wrote it.
#pragma once

#include "backend/PCode.h"

namespace PCode {
struct Symbols;
}

namespace Trace {

enum class Kind { instructions, lines };

void Run(const PCode::Code& code, const PCode::Symbols& symbols, Kind kind);

}  // namespace Trace
