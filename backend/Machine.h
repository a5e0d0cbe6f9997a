// The machine that runs p-code. It returns at the program's normal end;
// output is left in the console's buffer for the caller to flush. A run-time
// error ends the process through RunErrors::Fail.
#pragma once

#include "backend/PCode.h"

namespace Machine {

// The program, on the threaded machine; with `trace`, on the plain one, which
// writes each instruction it executes and the word at the top of the stack
// after it to standard error, one line each: the listing's line, then
// "  top=VALUE". Both give the same output and the same errors.
void Run(const PCode::Code& code, bool trace);

// The threaded machine with or without its superinstructions, and the plain
// one: for tests that hold them against one another.
void RunThreaded(const PCode::Code& code, bool fuse);
void RunTraced(const PCode::Code& code);

}  // namespace Machine
