/*
 * Decides which messages reach the sink and formats those that do. Each public call tests the stop
 * flag and its own rule for dropping a message, then updates the counts and passes its arguments
 * to Send. An error leaves its place behind, against which later errors are tested, and a refusal
 * by the sink ends all reporting.
 */
#include "frontend/Reporter.h"

#include <cstdio>

namespace Frontend {

void Reporter::Send(Diagnostics::Severity severity, Syntax::Position where, Syntax::Position end, const char* format,
                    va_list args) {
  char message[512];
  // A longer message is cut to 511 characters and the terminator.
  std::vsnprintf(message, sizeof message, format, args);
  if (!sink_.Take({where, end, severity, message})) stopped_ = true;
}

bool Reporter::Error(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  // The first error passes whatever the other two say, as lastPlace_ means nothing while errors_
  // is 0.
  if (stopped_ || (errors_ > 0 && (where == lastPlace_ || !tokenTaken_))) return false;
  tokenTaken_ = false;
  ++errors_;
  lastPlace_ = where;
  va_list args;
  va_start(args, format);
  Send(Diagnostics::Severity::error, where, end, format, args);
  va_end(args);
  return true;
}

void Reporter::ScanError(Hides hides, Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_ || (errors_ > 0 && where == lastPlace_)) return;
  if (hides == Hides::whatFollows) tokenTaken_ = false;
  ++errors_;
  lastPlace_ = where;
  va_list args;
  va_start(args, format);
  Send(Diagnostics::Severity::error, where, end, format, args);
  va_end(args);
}

void Reporter::Fatal(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_) return;
  ++errors_;
  lastPlace_ = where;
  va_list args;
  va_start(args, format);
  Send(Diagnostics::Severity::error, where, end, format, args);
  va_end(args);
  stopped_ = true;
}

void Reporter::Note(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_) return;
  va_list args;
  va_start(args, format);
  Send(Diagnostics::Severity::note, where, end, format, args);
  va_end(args);
}

void Reporter::Warning(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  // Only errors_ is tested, so a warning counted as an error does not silence the warnings after
  // it.
  if (stopped_ || errors_ > 0 || warnings_ == Diagnostics::Warnings::off) return;
  bool isError = warnings_ == Diagnostics::Warnings::errors;
  if (isError) ++warningErrors_;
  va_list args;
  va_start(args, format);
  Send(isError ? Diagnostics::Severity::error : Diagnostics::Severity::warning, where, end, format, args);
  va_end(args);
}

}  // namespace Frontend
