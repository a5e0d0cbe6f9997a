// What native code calls. The code generator declares these by their C
// names; a built program links them from the runtime library, and the JIT
// resolves them to korvel-native's own copies.
#pragma once

#include <cstdint>

extern "C" {

// `! value`: the number in decimal and a line end, on the console.
void korvel_write(std::int64_t value) noexcept;

// `? x`: the next whole number from standard input; a bad or missing number
// is the run-time error at `where` (a position word).
std::int64_t korvel_read(std::uint64_t where) noexcept;

// A run-time error (a RunErrors::Error) at `where`.
[[noreturn]] void korvel_fail(std::uint32_t error, std::uint64_t where) noexcept;

// Native code calls only while the stack pointer is above this address;
// it lies one reserve above the end of the program's stack.
extern std::uintptr_t korvel_stack_limit;

}

namespace NativeRuntime {

// The name that a failed write is reported under: "NAME: write error: ...".
void SetProgramName(const char* name) noexcept;

// Runs `body` on a stack of its own, sized by the machine's stack for the
// program (`stackWords`, the module's korvel_stack_words) so that native
// frames reach as deep as the machine's, and `reserveBytes` (the module's
// korvel_stack_reserve) below korvel_stack_limit: room for a callee's frame
// beyond its variables, for the calls that check no limit, and for the
// error report;
// then writes out pending output. A failed write is reported once, and ends
// the process with status 3; so does a stack that cannot be mapped or a
// thread that cannot start, under the program's name.
void Run(void (*body)(), std::uint64_t stackWords, std::uint64_t reserveBytes);

}  // namespace NativeRuntime
