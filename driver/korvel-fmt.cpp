// korvel fmt: lays PL/0 programs out the one way (format/Formatter.h).
//
//   korvel-fmt [-w | --check] [FILE...]
//
// No FILE, or "-": standard input laid out on standard output. FILEs: each
// laid out on standard output, or with -w rewritten where its layout
// differs, or with --check named on standard output where it would change.
// A file with mistakes is left as it is, its errors reported as korvel
// reports them.
//
// Exit status: 0 done; 1 a file has mistakes, or --check named one; 2 a
// usage error, or a file that cannot be read or rewritten; 3 a failed write
// of the output.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/ExitStatus.h"
#include "driver/FileReplace.h"
#include "format/Formatter.h"
#include "frontend/Diagnostics.h"
#include "frontend/Source.h"
#include "textio/ConsoleOutput.h"
#include "textio/ProgramArgs.h"
#include "textio/Runtime.h"

namespace {

using ExitStatus::Status;

constexpr const char* usage = "usage: korvel fmt [-w | --check] [--color[=WHEN]] [FILE...]";
constexpr const char* help =
    "Lays PL/0 programs out the one way: lower-case keywords, two spaces a level,\n"
    "one statement a line, every comment where it stands.\n"
    "\n"
    "  (no FILE), -             standard input to standard output\n"
    "  FILE...                  each file laid out on standard output\n"
    "  -w                       rewrite the files whose layout differs\n"
    "  --check                  name the files that would change (status 1 if any)\n"
    "  --color[=WHEN]           colour the messages: auto (at a terminal, unless NO_COLOR is\n"
    "                           set; the default), always or never\n"
    "  -h, --help, --version\n";

enum class Mode { show, rewrite, check };

struct Request {
  Mode mode = Mode::show;
  std::vector<std::string> files;
};

// --color=WHEN for the messages, as korvel takes it.
void ChooseColour(std::string_view when) {
  using Diagnostics::Colour;
  if (when == "auto") return Diagnostics::ChooseColour(Colour::automatic);
  if (when == "always") return Diagnostics::ChooseColour(Colour::always);
  if (when == "never") return Diagnostics::ChooseColour(Colour::never);
  ExitStatus::Usage("fmt: --color takes 'auto', 'always' or 'never', not '" + std::string(when) + "'", usage);
}

Request ReadArguments() {
  Request request;
  bool options = true, rewrite = false, check = false;
  for (; ProgramArgs::IsArgPresent(); ProgramArgs::NextArg()) {
    std::string_view a = ProgramArgs::ArgText();
    if (!options || a == "-" || !a.starts_with("-")) {
      request.files.emplace_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "-w") {
      rewrite = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--color" || a.starts_with("--color=")) {
      ChooseColour(a == "--color" ? "always" : a.substr(8));
    } else if (a == "-h" || a == "--help") {
      ExitStatus::Help(std::string(usage) + "\n\n" + help);
    } else if (a == "--version") {
      ExitStatus::Version();
    } else {
      ExitStatus::Usage("fmt: unknown option '" + std::string(a) + "'", usage);
    }
  }
  if (rewrite && check) ExitStatus::Usage("fmt: -w and --check cannot go together", usage);
  if (request.files.empty()) request.files.push_back("-");
  if (rewrite && std::find(request.files.begin(), request.files.end(), "-") != request.files.end())
    ExitStatus::Usage("fmt: -w rewrites files; standard input cannot be rewritten", usage);
  request.mode = rewrite ? Mode::rewrite : check ? Mode::check : Mode::show;
  return request;
}

// A formatter is no place for warnings: errors alone, as korvel writes them.
class ErrorsOnly final : public Diagnostics::Sink {
public:
  explicit ErrorsOnly(const Frontend::Source& source) : console_(source) {}
  bool Take(const Diagnostics::Diagnostic& d) override {
    return d.severity == Diagnostics::Severity::warning || console_.Take(d);
  }

private:
  Diagnostics::Console console_;
};

Status FormatFile(const std::string& path, Mode mode) {
  Frontend::Source source;
  if (!Frontend::LoadSource(path.c_str(), source)) return ExitStatus::cannotStart;
  // LoadSource reads into a block of malloc's; a batch of files keeps one at a time.
  std::unique_ptr<char, decltype(&std::free)> text(const_cast<char*>(source.text), &std::free);
  ErrorsOnly sink(source);
  std::string formatted;
  if (!Format::Program(source, formatted, sink)) return ExitStatus::mistakes;
  bool changes = formatted != std::string_view(source.text, source.size);
  std::string reason;
  switch (mode) {
    case Mode::show: ConsoleOutput::Put(formatted.data(), formatted.size()); break;
    case Mode::check:
      if (!changes) break;
      ConsoleOutput::Put(source.name, std::char_traits<char>::length(source.name));
      ConsoleOutput::Put('\n');
      return ExitStatus::mistakes;
    case Mode::rewrite:
      if (changes && !ReplaceFile(path, formatted, reason)) {
        Diagnostics::Say("korvel: cannot rewrite '" + path + "': " + reason + "\n");
        return ExitStatus::cannotStart;
      }
      break;
  }
  return ExitStatus::done;
}

void Body() {
  Request request = ReadArguments();
  Status status = ExitStatus::done;
  for (const std::string& file : request.files) status = std::max(status, FormatFile(file, request.mode));
  ExitStatus::Leave(status);
}

const Runtime::Program korvelFmt{
    "korvel-fmt", ExitStatus::Guarded<Body>, {"STextIO", "Scanner", "Syntax", "ProgramArgs"}};

}  // namespace
