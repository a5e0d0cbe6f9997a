#include "frontend/Diagnostics.h"

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tree/SourceLine.h"

namespace Diagnostics {
namespace {

constexpr const char* severities[] = {"error", "warning", "note"};

// clang's escape sequences: bold, bold in a colour, and back to plain.
constexpr const char* bold = "\033[1m";
constexpr const char* plain = "\033[0m";
constexpr const char* severityColours[] = {"\033[0;1;31m", "\033[0;1;35m", "\033[0;1;36m"};  // red, magenta, cyan
constexpr const char* caretColour = "\033[0;1;32m";                                           // green

std::atomic<int> colourChosen{-1};  // -1 until chosen

}  // namespace

void ChooseColour(Colour colour) noexcept {
  bool on = colour == Colour::always;
  if (colour == Colour::automatic) {
    const char* term = std::getenv("TERM");
    on = ::isatty(STDERR_FILENO) && !std::getenv("NO_COLOR") && term && std::string_view(term) != "dumb";
  }
  colourChosen = on;
}

bool InColour() noexcept {
  if (colourChosen < 0) ChooseColour(Colour::automatic);
  return colourChosen > 0;
}

Console::Console(const Frontend::Source& source, int limit)
    : source_(source), limit_(limit), lineStart_(source.text + Frontend::ByteOrderMarkLength(source)) {}

const char* Console::LineStart(std::uint32_t line) {
  const char* first = source_.text + Frontend::ByteOrderMarkLength(source_);
  const char* end = source_.text + source_.size;
  for (; line_ > line; --line_) {  // lineStart_[-1] is the line end of the line before
    const void* lf = ::memrchr(first, '\n', static_cast<std::size_t>(lineStart_ - 1 - first));
    lineStart_ = lf ? static_cast<const char*>(lf) + 1 : first;
  }
  for (; line_ < line; ++line_) {
    const void* lf = ::memchr(lineStart_, '\n', static_cast<std::size_t>(end - lineStart_));
    if (!lf) return end;  // past the last line
    lineStart_ = static_cast<const char*>(lf) + 1;
  }
  return lineStart_;
}

bool Console::Take(const Diagnostic& d) {
  bool colour = InColour();
  auto severity = static_cast<int>(d.severity);
  char place[32];
  std::snprintf(place, sizeof place, ":%u:%u: ", d.where.Line(), d.where.Column());
  std::string out;
  if (colour) out += bold;
  out += source_.name;
  out += place;
  if (colour) out += plain, out += severityColours[severity];
  out += severities[severity];
  out += ": ";
  if (colour) out += plain, out += d.severity == Severity::note ? "" : bold;  // a note's text is plain, as clang has it
  out += d.message;
  if (colour) out += plain;
  out += '\n';
  SourceLine::Append(out, LineStart(d.where.Line()), source_.text + source_.size, d.where.Column(),
                     colour ? caretColour : nullptr, colour ? plain : nullptr);
  bool goOn = d.severity != Severity::error || ++errors_ < limit_;
  if (!goOn) out += std::string(source_.name) + ": too many errors, stopped after " + std::to_string(limit_) + "\n";
  Say(out);
  return goOn;
}

void Say(std::string_view text) noexcept {
  const char* from = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, from, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    from += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace Diagnostics
