#include "frontend/Reporter.h"

#include <cstdio>

namespace Frontend {

void Reporter::Send(Syntax::Position where, Syntax::Position end, const char* format, va_list args) {
  char message[512];
  std::vsnprintf(message, sizeof message, format, args);
  ++errors_;
  lastPlace_ = where;
  if (!sink_.Take({where, end, Diagnostics::Severity::error, message})) stopped_ = true;
}

void Reporter::Error(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_ || (errors_ > 0 && (where == lastPlace_ || !tokenTaken_))) return;
  tokenTaken_ = false;
  va_list args;
  va_start(args, format);
  Send(where, end, format, args);
  va_end(args);
}

void Reporter::ScanError(Hides hides, Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_ || (errors_ > 0 && where == lastPlace_)) return;
  if (hides == Hides::whatFollows) tokenTaken_ = false;
  va_list args;
  va_start(args, format);
  Send(where, end, format, args);
  va_end(args);
}

void Reporter::Fatal(Syntax::Position where, Syntax::Position end, const char* format, ...) {
  if (stopped_) return;
  va_list args;
  va_start(args, format);
  Send(where, end, format, args);
  va_end(args);
  stopped_ = true;
}

}  // namespace Frontend
