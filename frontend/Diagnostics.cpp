/*
 * Formats each message with its source line and a caret, and writes it on standard error or into a
 * string. Take appends to pending_, finds the line through LineStart and calls Flush once the
 * buffer is large. LineStart keeps line_ and lineStart_ between calls as a pair, so a change to
 * one must go with the other. The colour choice is shared by the whole process.
 */
#include "frontend/Diagnostics.h"

#include <string.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tree/SourceLine.h"

namespace Diagnostics {
namespace {

// Indexed by the value of Severity, as severityColours is, so both must keep the enum's order.
constexpr const char* severities[] = {"error", "warning", "note"};

// clang's escape sequences: bold, bold in a colour, and back to plain.
constexpr const char* bold = "\033[1m";
constexpr const char* plain = "\033[0m";
constexpr const char* severityColours[] = {"\033[0;1;31m", "\033[0;1;35m", "\033[0;1;36m"};  // red, magenta, cyan
constexpr const char* caretColour = "\033[0;1;32m";                                          // green

// Atomic, as compilations in different threads may ask at once; two that both find -1 each make
// the choice.
std::atomic<int> colourChosen{-1};  // -1 until chosen

// The line ends among the 64 bytes at `p`.
constexpr std::size_t countedBlock = 64;
std::uint32_t LineEndsIn(const char* p) noexcept {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t found = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // Each turn gives 16 bits, so bit k of found stands for p[k].
    found |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
             << (16 * i);
  }
  return static_cast<std::uint32_t>(__builtin_popcountll(found));
#else
  std::uint32_t ends = 0;
  for (std::size_t i = 0; i < countedBlock; ++i) ends += p[i] == '\n';
  return ends;
#endif
}

}  // namespace

void ChooseColour(Colour colour) noexcept {
  bool on = colour == Colour::always;
  if (colour == Colour::automatic) {
    const char* term = std::getenv("TERM");
    // An unset TERM means no colour, and is ruled out before a string_view is made from it.
    on = ::isatty(STDERR_FILENO) && !std::getenv("NO_COLOR") && term && std::string_view(term) != "dumb";
  }
  colourChosen = on;
}

bool InColour() noexcept {
  if (colourChosen < 0) ChooseColour(Colour::automatic);
  return colourChosen > 0;
}

Console::Console(const Frontend::Source& source, int limit, std::string* into)
    : source_(source), limit_(limit), lineStart_(source.text + Frontend::ByteOrderMarkLength(source)), into_(into) {}

const char* Console::LineStart(std::uint32_t line) {
  const char* first = source_.text + Frontend::ByteOrderMarkLength(source_);
  const char* end = source_.text + source_.size;
  if (line < line_ && line_ - line > line) line_ = 1, lineStart_ = first;  // nearer from the start
  for (; line_ > line; --line_) {  // lineStart_[-1] is the line end of the line before
    const void* lf = ::memrchr(first, '\n', static_cast<std::size_t>(lineStart_ - 1 - first));
    lineStart_ = lf ? static_cast<const char*>(lf) + 1 : first;
  }
  // Forward a block at a time while the line lies beyond it, then line by line.
  const char* p = lineStart_;  // no line end between lineStart_ and p
  while (line_ < line && static_cast<std::size_t>(end - p) >= countedBlock) {
    std::uint32_t ends = LineEndsIn(p);
    if (line_ + ends >= line) break;
    if (ends > 0) lineStart_ = static_cast<const char*>(::memrchr(p, '\n', countedBlock)) + 1, line_ += ends;
    p += countedBlock;
  }
  for (; line_ < line; ++line_) {
    const void* lf = ::memchr(p, '\n', static_cast<std::size_t>(end - p));
    // line_ and lineStart_ still name the last line reached, so the next call can go on from them.
    if (!lf) return end;  // past the last line
    lineStart_ = p = static_cast<const char*>(lf) + 1;
  }
  return lineStart_;
}

void Console::Flush() noexcept {
  if (into_)
    *into_ += pending_;
  else
    Say(pending_);
  pending_.clear();
}

bool Console::Take(const Diagnostic& d) {
  bool colour = InColour();
  auto severity = static_cast<int>(d.severity);
  char place[32];
  std::snprintf(place, sizeof place, ":%u:%u: ", d.where.Line(), d.where.Column());
  std::string& out = pending_;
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
  // Only an error raises errors_: with a limit of 20, the twentieth makes this false.
  bool goOn = d.severity != Severity::error || ++errors_ < limit_;
  if (!goOn) out += std::string(source_.name) + ": too many errors, stopped after " + std::to_string(limit_) + "\n";
  if (out.size() >= 64 * 1024) Flush();
  return goOn;
}

void Say(std::string_view text) noexcept {
  const char* from = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, from, left);
    // An interrupted write is tried again; a short one goes on from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    from += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace Diagnostics
