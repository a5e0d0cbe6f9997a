/*
 * Hands out standard input a line at a time, to the debugger's prompt through Next and to the
 * program's `?` through ReadPlainLine. The constructor settles once whether a terminal is there,
 * and Next chooses its prompt by that. Without the line editor Next calls ReadPlainLine and strips
 * the line end it keeps.
 */
#include "debugger/LineInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifdef KORVEL_LINE_EDITING
#include <editline/readline.h>
#endif

namespace Terminal {

LineInput::LineInput() : interactive_(::isatty(STDIN_FILENO) != 0) {
#ifdef KORVEL_LINE_EDITING
  if (interactive_) {
    rl_readline_name = "korvel-debug";
    using_history();
  }
#endif
}

LineInput::~LineInput() = default;

bool LineInput::Next(const char* prompt, std::string& line) {
#ifdef KORVEL_LINE_EDITING
  if (interactive_) {
    std::fflush(stdout);
    char* text = readline(prompt);
    if (!text) {
      std::fputs("quit\n", stdout);  // Ctrl-D at the prompt, as gdb shows it
      return false;
    }
    line = text;
    // readline allocates the text with malloc, so it is freed here once copied.
    std::free(text);
    if (!line.empty()) add_history(line.c_str());
    return true;
  }
#else
  if (interactive_) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  }
#endif
  if (!ReadPlainLine(line)) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

bool ReadPlainLine(std::string& line) {
  // A last line with no line end still counts: "x" at the end gives true, and the next call false.
  line.clear();
  for (int c; (c = std::getchar()) != EOF;) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  std::clearerr(stdin);  // at a terminal, Ctrl-D ends one read, not the session
  return !line.empty();
}

}  // namespace Terminal
