// The debugger's command lines: at a terminal through the line editor, with
// history; from a pipe or a file one line after another, with no prompt.
#pragma once

#include <string>

namespace Terminal {

class LineInput {
public:
  LineInput();
  ~LineInput();
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  bool interactive() const noexcept { return interactive_; }
  // The next line, without its line end; false at the end of the input.
  bool Next(const char* prompt, std::string& line);

private:
  bool interactive_;
};

// A line of standard input with its line end, for the program's `?`; false
// at the end of the input.
bool ReadPlainLine(std::string& line);

}  // namespace Terminal
