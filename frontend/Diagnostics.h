// Compile errors, as editors and graders read them:
//   FILE:LINE:COL: error: MESSAGE
//   the source line
//       ^
// on standard error, one at a time as they are found. After the twentieth a
// line says that compiling stopped, and TooManyErrors is raised.
#pragma once

#include <string_view>

#include "frontend/Position.h"
#include "frontend/Source.h"

namespace Diagnostics {

inline constexpr int errorLimit = 20;

struct TooManyErrors {};

// Starts a compile of `source`: no error yet.
void Start(const Frontend::Source& source);

// Reports an error at `where`. An error is dropped when no token has been
// taken since the last one, or when it stands at the same place: it only
// follows from the first.
[[gnu::format(printf, 2, 3)]] void Error(Scanner::Position where, const char* format, ...);

// Ends the compile early with a message that has no place (a nesting too
// deep to follow): reports it at `where` and raises TooManyErrors.
[[noreturn, gnu::format(printf, 2, 3)]] void Fatal(Scanner::Position where, const char* format, ...);

// The parser has moved past a token.
void TokenTaken() noexcept;

int ErrorCount() noexcept;

// Writes `text` whole on standard error: every message of korvel's goes
// through here. A failed write is let go; the status still tells.
void Say(std::string_view text) noexcept;

}  // namespace Diagnostics
