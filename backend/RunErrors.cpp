/*
 * Turns a run-time error and a position word into the text the user sees, and can end the process
 * with it. Report builds the whole text as one string: place, message, source line, then the chain
 * of calls. Fail flushes the program's own output first, writes that string to standard error and
 * exits. The source name and text are shared state held as a pointer and a view without a copy, so
 * the caller must keep both alive while reports can be made.
 */
#include "backend/RunErrors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "tree/Position.h"
#include "tree/SourceLine.h"

namespace RunErrors {
namespace {

const char* sourceName = "<stdin>";
std::string_view sourceText;

// A chain longer than twice this shows this many calls at each end.
constexpr std::uint64_t shownAtEachEnd = 8;

// Two ten-digit numbers, two colons and the terminator take 23 bytes, so the buffer holds any pair
// of 32-bit values.
void AppendPlace(std::string& out, std::uint64_t where) {
  auto position = Syntax::Position::FromWord(where);
  char place[32];
  std::snprintf(place, sizeof place, ":%u:%u", position.Line(), position.Column());
  out += sourceName;
  out += place;
}

void AppendChain(std::string& out, Calls& calls) {
  calls.Restart();
  std::uint64_t count = 0;
  // Calls gives no length, so a first walk counts the chain; where the last calls begin depends on
  // that count.
  for (Call call; calls.Next(call);) ++count;
  calls.Restart();
  std::uint64_t index = 0;
  for (Call call; calls.Next(call); ++index) {
    // With 20 calls, indexes 0 to 7 and 12 to 19 are shown and index 8 prints "4 calls left out".
    // The subtraction cannot wrap: it is reached only when count is above 16.
    bool shown = count <= 2 * shownAtEachEnd || index < shownAtEachEnd || index >= count - shownAtEachEnd;
    if (shown) {
      out += "  in procedure ";
      out += call.procedure;
      out += ", called at ";
      AppendPlace(out, call.where);
      out += '\n';
    } else if (index == shownAtEachEnd) {
      out += "  ... " + std::to_string(count - 2 * shownAtEachEnd) + " calls left out ...\n";
    }
  }
}

}  // namespace

const char* Message(Error error) noexcept {
  switch (error) {
    case Error::divisionByZero: return "division by zero";
    case Error::overflow: return "integer overflow";
    case Error::badInput: return "bad input: expected a whole number";
    case Error::endOfInput: return "bad input: the input ended before a whole number";
    case Error::inputOutOfRange: return "bad input: the number is outside the 64-bit range";
    case Error::stackOverflow: return "stack overflow: calls nested too deeply";
    case Error::stepLimit: return "step limit reached";
    case Error::outputLimit: return "output limit reached";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default.
  return "run-time error";
}

void SetSource(const char* name, std::string_view text) noexcept {
  sourceName = name;
  SetSourceText(text);
}

void SetSourceName(const char* name) noexcept { sourceName = name; }
// A byte-order mark is no part of the first line: columns count from after it.
void SetSourceText(std::string_view text) noexcept {
  sourceText = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string Report(Error error, std::uint64_t where, Calls* calls) {
  std::string out;
  AppendPlace(out, where);
  out += ": run-time error: ";
  out += Message(error);
  out += '\n';
  if (!sourceText.empty()) {
    auto position = Syntax::Position::FromWord(where);
    const char* end = sourceText.data() + sourceText.size();
    SourceLine::Append(out, SourceLine::Start(sourceText.data(), end, position.Line()), end, position.Column());
  }
  // A null chain also drops the closing line about the program's block, while a chain with no
  // calls in it still prints that line.
  if (calls) {
    AppendChain(out, *calls);
    out += "  in the program's block\n";
  }
  return out;
}

void Fail(Error error, std::uint64_t where, Calls* calls) noexcept {
  // What the program wrote before the error shows first; a failed write
  // changes nothing here, the error is the news.
  ConsoleOutput::TryFlush();
  Channels::GiveBackUnread();
  // Building the report allocates, and an exception leaving this noexcept function would terminate
  // the process before it could exit with the promised status.
  try {
    std::string report = Report(error, where, calls);
    const char* from = report.data();
    std::size_t left = report.size();
    // A write may take only part of the text, so the loop goes on from where it stopped. An
    // interrupted call is tried again; another failure, or no progress, gives up on the rest.
    while (left > 0) {
      ssize_t n = ::write(STDERR_FILENO, from, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      from += n;
      left -= static_cast<std::size_t>(n);
    }
  } catch (...) {  // no storage left for the report: the status still tells
  }
  ::_exit(status);
}

}  // namespace RunErrors
