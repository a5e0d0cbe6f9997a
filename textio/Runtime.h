// The frame every program runs in: modules register while the process loads,
// the entry point starts them in import order (the program's body last), runs
// their final actions, and turns any escaping error into one line on standard
// error and exit status 1.
#pragma once

#include <exception>
#include <initializer_list>

namespace Runtime {

using Action = void (*)();

// A module registers by defining one of these at namespace scope. Registration
// only records; nothing runs until the entry point starts the modules.
class Module {
public:
  Module(const char* name, Action startUp, Action finalAction,
         std::initializer_list<const char*> imports);
};

// The program module: its start-up action is the program's body, which the
// entry point runs after every other module. A process has at most one.
class Program {
public:
  Program(const char* name, Action body, std::initializer_list<const char*> imports);
};

// What the layer raises when an operation cannot do its job (a write or read
// error, exhausted storage, bad input to ReadInt). The message is formatted into
// a fixed buffer, so raising one never allocates.
class Error : public std::exception {
public:
  [[gnu::format(printf, 2, 3)]] explicit Error(const char* format, ...) noexcept;
  const char* what() const noexcept override { return message_; }

private:
  char message_[256];
};

// Starts every registered module, runs the final actions and returns the exit
// status. The entry point calls this and nothing else.
int Run(int argc, char** argv) noexcept;

// The body goes on and ends normally, but the process then exits with status
// 1: for a program that could not open its input, so that scripts see it.
void FailAtEnd() noexcept;

// Writes "name: message" on standard error after showing pending output.
void DefaultErrorReport(const char* message) noexcept;

}  // namespace Runtime

// Ends the process at once, with exit status code modulo 256, after showing
// pending output. Final actions do not run.
[[noreturn]] void HALT(int code);
