// How korvel ends: every way out shows pending output first, and a write
// that fails on the way is reported once, with the status of a failed write.
#pragma once

#include <string>

#include "textio/Runtime.h"

namespace ExitStatus {

enum Status : int { done = 0, mistakes = 1, cannotStart = 2, failed = 3 };

// Ends the process with `status`, or with `failed` when pending output cannot be written.
[[noreturn]] void Leave(Status status);

// "korvel: MISTAKE" and the usage line on standard error, status 2.
[[noreturn]] void Usage(const std::string& mistake, const char* usage);
[[noreturn]] void Help(const std::string& text);  // on standard output
[[noreturn]] void Version();

// Ends the process with "korvel: MESSAGE" on standard error and `status`,
// after the output written before.
[[noreturn]] void Stop(const std::string& message, Status status);

// Reports an error that escapes `body` ("korvel: MESSAGE": a failed write, a
// read error at "?", exhausted storage) with status 3, not the frame's 1.
void Report(const Runtime::Error& error);

template <void (*body)()>
void Guarded() {
  try {
    body();
  } catch (const Runtime::Error& e) {
    Report(e);
  }
}

}  // namespace ExitStatus
