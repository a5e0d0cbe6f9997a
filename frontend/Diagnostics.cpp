#include "frontend/Diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Diagnostics {
namespace {

// The longest part of a line that a message shows: a binary or generated file
// can hold lines of megabytes.
constexpr std::size_t shownWidth = 160;

// The line of `where` and a caret under its column. Control characters and
// bytes outside ASCII show as '?', one column a byte as the column counts
// them, and so that a binary file cannot send the terminal commands; a tab
// stays a tab, in the caret line too, so the caret stays under its column.
void AppendLineAndCaret(std::string& out, const Frontend::Source& source, Position where) {
  const char* text = source.text;
  const char* end = text + source.size;
  const char* line = text;
  for (std::uint32_t n = 1; n < where.Line() && line < end; ++n) {
    const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    line = lf ? static_cast<const char*>(lf) + 1 : end;
  }
  const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
  const char* lineEnd = lf ? static_cast<const char*>(lf) : end;
  if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;

  std::size_t column = where.Column() - 1;  // bytes before the caret
  std::size_t length = static_cast<std::size_t>(lineEnd - line);
  std::size_t from = column > shownWidth / 2 ? column - shownWidth / 2 : 0;
  if (from > length) from = length;
  std::size_t to = from + shownWidth < length ? from + shownWidth : length;
  std::string shown, caret;
  if (from > 0) shown += "...", caret += "   ";
  for (std::size_t i = from; i < to; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    shown += c == '\t' ? '\t' : (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    if (i < column) caret += c == '\t' ? '\t' : ' ';
  }
  for (std::size_t i = to; i < column; ++i) caret += ' ';  // a caret past the line's end
  if (to < length) shown += "...";
  out += shown;
  out += '\n';
  out += caret;
  out += "^\n";
}

}  // namespace

bool Console::Take(const Diagnostic& d) {
  static constexpr const char* severities[] = {"error", "warning", "note"};
  std::string out = source_.name;
  char place[48];
  std::snprintf(place, sizeof place, ":%u:%u: %s: ", d.where.Line(), d.where.Column(),
                severities[static_cast<int>(d.severity)]);
  out += place;
  out += d.message;
  out += '\n';
  AppendLineAndCaret(out, source_, d.where);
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
