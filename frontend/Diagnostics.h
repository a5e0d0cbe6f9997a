// A compilation's messages, as values: a place, the end of the text it
// covers, a severity and the text. Where they go is the caller's choice, a
// Sink: the command line writes each as editors and graders read it,
//   FILE:LINE:COL: error: MESSAGE
//   the source line
//       ^
// on standard error as it is found (in colour at a terminal), and stops
// after the twentieth error; a test or an editor keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Source.h"
#include "tree/Position.h"

namespace Diagnostics {

using Syntax::Position;

enum class Severity { error, warning, note };

// What becomes of warnings: shown, left out (-w), or errors (-Werror).
enum class Warnings { shown, off, errors };

// Whether messages on standard error are drawn in colour, as clang draws
// them: always, never, or (automatic) when standard error is a terminal,
// unless the environment has NO_COLOR (any value) or TERM=dumb. The program
// chooses once, before its first message; automatic until then.
enum class Colour { automatic, always, never };
void ChooseColour(Colour colour) noexcept;
bool InColour() noexcept;

struct Diagnostic {
  Position where;
  Position end;  // just after the text it covers; `where` itself when it covers none (a missing symbol)
  Severity severity;
  std::string message;
};

class Sink {
public:
  virtual ~Sink() = default;
  // Takes one message; false when the compilation is to stop here.
  virtual bool Take(const Diagnostic& d) = 0;
};

// The command line's: each message on standard error, with its line and a
// caret; after `limit` errors a line says that compiling stopped, and the
// compilation is stopped. Warnings have no limit. The messages go out in
// large writes (a long source can draw thousands of warnings), at the
// latest when the compilation ends (Flush) or the console does; or, for a
// test, to the end of `into`.
class Console final : public Sink {
public:
  static constexpr int errorLimit = 20;
  explicit Console(const Frontend::Source& source, int limit = errorLimit, std::string* into = nullptr);
  ~Console() override { Flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  bool Take(const Diagnostic& d) override;
  void Flush() noexcept;

private:
  // The start of line `line` of the source: found from the last one asked,
  // as messages come mostly in the order of the source, so that many
  // warnings on a long source cost no search from its start each.
  const char* LineStart(std::uint32_t line);

  const Frontend::Source& source_;
  int limit_;
  int errors_ = 0;
  const char* lineStart_;  // of line `line_`
  std::uint32_t line_ = 1;
  std::string pending_;
  std::string* into_;
};

// Keeps every message, in the order found.
class Collected final : public Sink {
public:
  bool Take(const Diagnostic& d) override {
    all.push_back(d);
    return true;
  }
  std::vector<Diagnostic> all;
};

// Writes `text` whole on standard error: every message of korvel's goes
// through here. A failed write is let go; the status still tells.
void Say(std::string_view text) noexcept;

}  // namespace Diagnostics
