#include "backend/RunErrors.h"

#include <unistd.h>

#include <cstdio>

#include "tree/Position.h"
#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"

namespace RunErrors {
namespace {
const char* sourceName = "<stdin>";
}

const char* Message(Error error) noexcept {
  switch (error) {
    case Error::divisionByZero: return "division by zero";
    case Error::overflow: return "integer overflow";
    case Error::badInput: return "bad input: expected a whole number";
    case Error::endOfInput: return "bad input: the input ended before a whole number";
    case Error::inputOutOfRange: return "bad input: the number is outside the 64-bit range";
    case Error::stackOverflow: return "stack overflow: calls nested too deeply";
  }
  return "run-time error";
}

void SetSourceName(const char* name) noexcept { sourceName = name; }

void Fail(Error error, std::uint64_t where) noexcept {
  // What the program wrote before the error shows first; a failed write
  // changes nothing here, the error is the news.
  ConsoleOutput::TryFlush();
  Channels::GiveBackUnread();
  auto position = Syntax::Position::FromWord(where);
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s:%u:%u: run-time error: %s\n", sourceName, position.Line(),
                        position.Column(), Message(error));
  if (n > 0) {
    auto length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line, length);
  }
  ::_exit(status);
}

}  // namespace RunErrors
