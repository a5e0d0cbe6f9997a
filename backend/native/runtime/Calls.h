// What native code calls. The code generator declares these by their C
// names; a built program links them from the runtime library, and the JIT
// resolves them to korvel-native's own copies.
#pragma once

#include <cstdint>

extern "C" {

// The chain of calls: the shadow has a word for each word of the machine's
// stack, and native code hands each procedure the base of its frame as its
// word there (`base`). Each call stores, at its callee's base, the index of
// its call site in korvel_run_info, and an error finds the chain from the
// base of its frame down: one store a call, and nothing to undo on return.
// A call whose callee's frame would pass the shadow's end (the machine's
// stack's size, less under a limit on memory) is a stack overflow.
struct korvel_call_site {
  std::uint64_t where;        // the call's position word
  std::uint64_t callerFrame;  // the words of the caller's frame: its base is the callee's less these
  std::uint64_t name;         // the callee's name, at this offset in `names`, ended by NUL
};

// What a program's module says of itself beside its code, for its reports
// and its limits. A limit of UINT64_MAX is none.
// The module's own words of the run (`shadow`, its `end`, `stepsLeft`: the
// steps that may still be taken, counted only with a limit) are set by the
// runtime before the program starts: in the module, so that its code reaches
// them directly, in the JIT too.
struct korvel_run_info {
  std::int64_t** shadow;
  std::int64_t** end;
  std::uint64_t* stepsLeft;
  const korvel_call_site* sites;
  std::uint64_t siteCount;
  const char* names;
  const char* sourceText;  // the source, for the line of a run-time error
  std::uint64_t sourceSize;
  std::uint64_t maxSteps;   // --max-steps: the steps (backend/Steps.h) that may be taken
  std::uint64_t maxOutput;  // --max-output: the bytes that may be written
};

// `! value`: the number in decimal and a line end, on the console; the write
// at `where` passing --max-output is the error there.
void korvel_write(std::int64_t value, std::uint64_t where, const std::int64_t* base) noexcept;

// `? x`: the next whole number from standard input; a bad or missing number
// is the run-time error at `where` (a position word).
std::int64_t korvel_read(std::uint64_t where, const std::int64_t* base) noexcept;

// A run-time error (a RunErrors::Error) at `where`, in the frame of `base`.
[[noreturn]] void korvel_fail(std::uint32_t error, std::uint64_t where, const std::int64_t* base) noexcept;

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
// `info` is the module's korvel_run_info.
void Run(void (*body)(), std::uint64_t stackWords, std::uint64_t reserveBytes, const korvel_run_info& info);

}  // namespace NativeRuntime
