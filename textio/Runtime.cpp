#include "textio/Runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "textio/Channel.h"
#include "textio/ConsoleOutput.h"
#include "textio/ProgramArgs.h"

namespace Runtime {
namespace {

struct Entry {
  const char* name;
  Action startUp;
  Action finalAction;
  std::vector<const char*> imports;
  bool isProgram;
  enum class State { waiting, starting, started } state = State::waiting;
};

// Created by whoever registers first, so the order in which files initialise
// does not matter.
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

void Register(const char* name, Action startUp, Action finalAction,
              std::initializer_list<const char*> imports, bool isProgram) {
  Registry().push_back({name, startUp, finalAction, {imports.begin(), imports.end()}, isProgram});
}

Entry* Find(std::string_view name) {
  for (Entry& e : Registry())
    if (name == e.name) return &e;
  return nullptr;
}

const char* programName = nullptr;  // the program module's name, else argv[0]'s
bool failAtEnd = false;

// Every import must name a registered module, and a process has one program.
void CheckRegistry() {
  const Entry* program = nullptr;
  for (const Entry& e : Registry()) {
    for (const char* import : e.imports)
      if (!Find(import)) throw Error("module %s imports %s, which no module provides", e.name, import);
    if (e.isProgram) {
      if (program) throw Error("two program modules: %s and %s", program->name, e.name);
      program = &e;
    }
  }
}

// Depth first: a module starts after what it imports. A module met again while
// it is starting sits on an import cycle; it is not started twice, and the
// cycle is cut there.
void Start(Entry& e, std::vector<Entry*>& startOrder) {
  if (e.state != Entry::State::waiting) return;
  e.state = Entry::State::starting;
  for (const char* import : e.imports) Start(*Find(import), startOrder);
  e.state = Entry::State::started;
  startOrder.push_back(&e);
  if (e.startUp) e.startUp();
}

void StartAll(std::vector<Entry*>& startOrder) {
  for (Entry& e : Registry())
    if (!e.isProgram) Start(e, startOrder);
  for (Entry& e : Registry())
    if (e.isProgram) Start(e, startOrder);
}

// Puts /dev/null on any of descriptors 0, 1 and 2 that the process was started
// without, so that a file opened later never lands on one of them. Standard
// input reads as empty, and standard output is opened for reading only, so
// that writing to it still fails as it would have.
void ReserveStandardStreams() noexcept {
  const int modes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int got = ::open("/dev/null", modes[fd]);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

// The layer's own modules. They have nothing to start; they register so that
// programs name what they import like any other module.
const Module layerModules[] = {
    {"Storage", nullptr, nullptr, {}},  {"Strings", nullptr, nullptr, {}},   {"STextIO", nullptr, nullptr, {}},
    {"TextIO", nullptr, nullptr, {}},   {"IOResult", nullptr, nullptr, {}},  {"SeqFile", nullptr, nullptr, {}},
    {"ProgramArgs", nullptr, nullptr, {}}, {"SWholeIO", nullptr, nullptr, {}}, {"NumberIO", nullptr, nullptr, {}},
};

}  // namespace

Module::Module(const char* name, Action startUp, Action finalAction,
               std::initializer_list<const char*> imports) {
  Register(name, startUp, finalAction, imports, false);
}

Program::Program(const char* name, Action body, std::initializer_list<const char*> imports) {
  Register(name, body, nullptr, imports, true);
  programName = name;
}

Error::Error(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message_, sizeof message_, format, args);
  va_end(args);
}

void FailAtEnd() noexcept { failAtEnd = true; }

void DefaultErrorReport(const char* message) noexcept {
  ConsoleOutput::TryFlush();  // what was written before the error still shows
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s: %s\n", programName, message);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  if (length && line[length - 1] != '\n') line[length - 1] = '\n';
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line, length);
}

int Run(int argc, char** argv) noexcept {
  ReserveStandardStreams();
  ConsoleOutput::Attach();
  if (!programName) {
    const char* path = argc > 0 && argv[0] ? argv[0] : "program";
    const char* slash = std::strrchr(path, '/');
    programName = slash ? slash + 1 : path;
  }
  ProgramArgs::Attach(argc, argv);
  try {
    CheckRegistry();
    std::vector<Entry*> startOrder;
    StartAll(startOrder);
    for (auto it = startOrder.rbegin(); it != startOrder.rend(); ++it)
      if ((*it)->finalAction) (*it)->finalAction();
    ConsoleOutput::Flush();
  } catch (const std::exception& e) {
    DefaultErrorReport(e.what());
    Channels::GiveBackUnread();
    return 1;
  } catch (...) {
    DefaultErrorReport("unexpected error");
    Channels::GiveBackUnread();
    return 1;
  }
  Channels::GiveBackUnread();
  return failAtEnd ? 1 : 0;
}

}  // namespace Runtime

void HALT(int code) {
  Channels::GiveBackUnread();
  if (!ConsoleOutput::TryFlush()) {
    Runtime::DefaultErrorReport(ConsoleOutput::WriteErrorText());
    ::_exit(1);
  }
  ::_exit(static_cast<int>(static_cast<unsigned>(code) & 0xFFu));
}
