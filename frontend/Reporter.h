// How the parts of one compilation report their mistakes: the rule that
// keeps one mistake to one message, the count, and the stop that the sink or
// a mistake past which nothing can be followed asks for; and the notes and
// warnings beside them.
#pragma once

#include <cstdarg>

#include "frontend/Diagnostics.h"

namespace Frontend {

class Reporter {
public:
  explicit Reporter(Diagnostics::Sink& sink, Diagnostics::Warnings warnings = Diagnostics::Warnings::shown) noexcept
      : sink_(sink), warnings_(warnings) {}

  // Reports an error covering `where` up to `end`. It is dropped when no
  // token has been taken since the last one, or when it stands at the same
  // place: it only follows from the first. Nothing is reported once stopped.
  // True when it was reported.
  [[gnu::format(printf, 4, 5)]] bool Error(Syntax::Position where, Syntax::Position end, const char* format, ...);

  // A mistake of the scanner's, which no mistake before it causes, and which
  // hides no mistake of the parser's after it: reported unless it stands at
  // the last one's place. One that `hides` what follows (a comment left open,
  // which takes the rest of the source) drops what follows it until a token
  // is taken, as Error does.
  enum class Hides { nothing, whatFollows };
  [[gnu::format(printf, 5, 6)]] void ScanError(Hides hides, Syntax::Position where, Syntax::Position end,
                                               const char* format, ...);

  // A mistake that cannot be followed past (a nesting too deep): reported
  // whatever came just before, and the compilation stops.
  [[gnu::format(printf, 4, 5)]] void Fatal(Syntax::Position where, Syntax::Position end, const char* format, ...);

  // The other half of the error just reported (where a name was declared
  // first), right after it.
  [[gnu::format(printf, 4, 5)]] void Note(Syntax::Position where, Syntax::Position end, const char* format, ...);

  // What is legal but most likely wrong (a name never used). Given only
  // while the source has no mistake, as one may cause it; none with
  // Warnings::off, and an error with Warnings::errors.
  [[gnu::format(printf, 4, 5)]] void Warning(Syntax::Position where, Syntax::Position end, const char* format, ...);

  void TokenTaken() noexcept { tokenTaken_ = true; }
  // The mistakes, and the warnings that are errors.
  int ErrorCount() const noexcept { return errors_ + warningErrors_; }
  bool Stopped() const noexcept { return stopped_; }

private:
  void Send(Diagnostics::Severity severity, Syntax::Position where, Syntax::Position end, const char* format,
            va_list args);

  Diagnostics::Sink& sink_;
  const Diagnostics::Warnings warnings_;
  int errors_ = 0;
  int warningErrors_ = 0;
  Syntax::Position lastPlace_;
  bool tokenTaken_ = true;  // since the last error
  bool stopped_ = false;
};

}  // namespace Frontend
