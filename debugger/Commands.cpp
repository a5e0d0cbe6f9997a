/*
 * Turns gdb-like command lines into calls on one debugger session and prints the answers to the
 * host's output. Execute finds the verb and hands the rest of the line to a method; the commands
 * that move the program pass through Drive, which runs it slice by slice, feeds it input and ends
 * in Report. Location, called there, notes the frame it showed and clears `listed_`, so what later
 * stops and `list` print depends on the last stop. Running both tests for a live program and
 * prints the refusal, so its callers merely leave.
 */
#include "debugger/Commands.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "debugger/StackDrawing.h"

namespace Terminal {
namespace {

using Debugger::StopReason;

// A run goes in slices of this many instructions, so that Ctrl-C stops it.
constexpr std::uint64_t slice = std::uint64_t{1} << 22;
constexpr std::size_t stackFramesShown = 8;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::uint64_t> Number(std::string_view s) {
  std::uint64_t n = 0;
  auto [end, problem] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole text has to be digits: `12` gives 12, while `12x`, `-1`, an empty text and a value
  // past 64 bits give nothing.
  if (problem != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

// Each command's names: its full name and the short forms that gdb takes.
// clang-format off
enum class Verb { none, breakAt, remove, run, start, proceed, step, next, finish, print, info, backtrace, watch, list,
                  stack, quit, help };
// clang-format on
struct Named {
  Verb verb;
  std::string_view names[3];
};
// Only the names listed match, with no prefix search: `br` is `break`, `brea` is undefined. Slots
// left out are empty views, which Execute skips.
constexpr Named verbs[] = {
    {Verb::breakAt, {"break", "b", "br"}},
    {Verb::remove, {"delete", "d"}},
    {Verb::run, {"run", "r"}},
    {Verb::start, {"start"}},
    {Verb::proceed, {"continue", "c", "cont"}},
    {Verb::step, {"step", "s"}},
    {Verb::next, {"next", "n"}},
    {Verb::finish, {"finish", "fin"}},
    {Verb::print, {"print", "p"}},
    {Verb::info, {"info", "i"}},
    {Verb::backtrace, {"backtrace", "bt", "where"}},
    {Verb::watch, {"watch", "wa"}},
    {Verb::list, {"list", "l"}},
    {Verb::stack, {"stack"}},
    {Verb::quit, {"quit", "q"}},
    {Verb::help, {"help", "h"}},
};

// The lines as `list` shows them: without their line ends, nor a byte-order
// mark, which the compiler skips too.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // These are views into `text`, not copies. A final line end opens no further line: `a\nb\n`
  // gives two lines, `a\n\n` gives `a` and an empty one.
  std::vector<std::string_view> lines;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this, `end + 1` would wrap to 0 and the loop would never finish.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

// `lines_` keeps views of `source`, which the caller must keep alive as long as this object.
Commands::Commands(Debugger::Session& session, std::string_view source, Host host)
    : session_(session), lines_(SplitLines(source)), host_(std::move(host)) {}

void Commands::Say(const std::string& text) { std::fputs(text.c_str(), host_.out); }

// Returns false for `quit` alone; a bad command gets a message and true. A blank line with
// `repeat` set runs the last line again, its arguments included.
bool Commands::Execute(std::string_view text, bool repeat) {
  std::string line(Trim(text));
  if (line.empty()) {
    if (!repeat || last_.empty()) return true;
    line = last_;
  }
  last_ = line;
  std::string_view rest = line;
  // With no blank in the line, find_first_of gives npos and the word is all of it. `break 12`
  // gives `break` and `12`; `b12` is one word and undefined.
  std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
  std::string_view argument = Trim(rest.substr(word.size()));
  Verb verb = Verb::none;
  for (const Named& n : verbs)
    for (std::string_view name : n.names)
      if (!name.empty() && name == word) verb = n.verb;
  switch (verb) {
    case Verb::breakAt: Break(argument); break;
    case Verb::remove: Delete(argument); break;
    case Verb::run: Run(argument, false); break;
    case Verb::start: Run(argument, true); break;
    case Verb::proceed:
      if (Running()) Drive(&Debugger::Session::Continue);
      break;
    case Verb::step:
      if (Running()) Drive(&Debugger::Session::StepIn);
      break;
    case Verb::next:
      if (Running()) Drive(&Debugger::Session::StepOver);
      break;
    case Verb::finish:
      if (!Running()) break;
      if (session_.Frames().size() < 2) {
        Say("\"finish\" not meaningful in the outermost frame.\n");
        break;
      }
      {
        // Taken and shown before the step out, after which this frame is gone.
        Debugger::Frame f = session_.Frames().front();
        Say("Run till exit from #0  " + FrameName(f.procedure) + " at " + session_.sourceName() + ":" +
            std::to_string(f.where.line) + ":" + std::to_string(f.where.column) + "\n");
      }
      Drive(&Debugger::Session::StepOut);
      break;
    case Verb::print: Print(argument); break;
    case Verb::info:
      if (argument == "frame" || argument == "f")
        InfoFrame();
      else if (argument == "breakpoints" || argument == "b" || argument == "break" || argument == "watchpoints")
        InfoBreakpoints();
      else
        Say("Undefined info command: \"" + std::string(argument) +
            "\".  Try \"info frame\" or \"info breakpoints\".\n");
      break;
    case Verb::backtrace: Backtrace(); break;
    case Verb::watch: Watch(argument); break;
    case Verb::list: List(argument); break;
    case Verb::stack:
      if (Running()) {
        // `all` becomes 0, `stack 3` gives 3, and text that is no number falls back to 8, as an
        // empty argument does.
        std::optional<std::uint64_t> n = argument == "all" ? std::optional<std::uint64_t>(0) : Number(argument);
        Say(DrawStack(session_, argument.empty() ? stackFramesShown : n ? *n : stackFramesShown));
      }
      break;
    case Verb::quit: return false;
    case Verb::help: Help(); break;
    case Verb::none: Say("Undefined command: \"" + std::string(word) + "\".  Try \"help\".\n"); break;
  }
  std::fflush(host_.out);
  return true;
}

bool Commands::Running() {
  if (session_.Started() && !session_.Ended()) return true;
  Say("The program is not being run.\n");
  return false;
}

void Commands::Break(std::string_view argument) {
  std::optional<std::uint64_t> line = Number(argument);
  // Without an argument the line of the present stop is taken, but only in a started program that
  // has not ended; otherwise `line` stays empty and the usage is shown.
  if (argument.empty() && session_.Started() && !session_.Ended()) line = session_.Here().line;
  if (!line || *line == 0 || *line > UINT32_MAX) {
    Say("break takes a line number: break LINE\n");
    return;
  }
  Debugger::Breakpoint b = session_.Break(static_cast<std::uint32_t>(*line));
  if (!b.placed()) {
    // An unplaced breakpoint already has a number in the session, so it is taken out again.
    session_.Delete(b.number);
    Say("No statement at or after line " + std::to_string(*line) + ": no breakpoint set.\n");
    return;
  }
  std::string text =
      "Breakpoint " + std::to_string(b.number) + " at " + session_.sourceName() + ":" + std::to_string(b.where.line);
  if (b.moved())
    text += " (line " + std::to_string(b.requested) + " has no statement; moved to line " +
            std::to_string(b.where.line) + ")";
  Say(text + ".\n");
}

void Commands::Delete(std::string_view argument) {
  if (argument.empty()) {
    session_.DeleteBreakpoints();
    // The loop walks a copy, as Unwatch takes entries out of the session's list.
    for (const Debugger::Watch& w : std::vector<Debugger::Watch>(session_.Watches())) session_.Unwatch(w.number);
    return;
  }
  std::optional<std::uint64_t> n = Number(argument);
  if (!n || (!session_.Delete(static_cast<int>(*n)) && !session_.Unwatch(static_cast<int>(*n))))
    Say("No breakpoint number " + std::string(argument) + ".\n");
}

// `run`, `run < FILE`: the program from its start, its input from FILE, the
// file of --input, the terminal, or nothing.
void Commands::Run(std::string_view argument, bool toEntry) {
  std::string inputFile = host_.inputFile;
  if (!argument.empty()) {
    if (argument.front() != '<') {
      Say("run takes no arguments but its input: run < FILE\n");
      return;
    }
    inputFile = std::string(Trim(argument.substr(1)));
  }
  std::string input;
  bool fromFile = !inputFile.empty();
  // The file is read in full before Restart, so a name that cannot be opened leaves the current
  // run as it was.
  if (fromFile) {
    std::ifstream file(inputFile, std::ios::binary);
    if (!file) {
      Say(inputFile + ": cannot be opened for the program's input.\n");
      return;
    }
    std::ostringstream whole;
    whole << file.rdbuf();
    input = whole.str();
  }
  session_.Restart();
  // Meant to match no frame's block, so that the first stop of the new run shows its location line
  // even if it lands on the same base.
  shownBlock_ = SIZE_MAX;
  // Input from a file, or none at all, is handed over whole and closed here. Otherwise it stays
  // open, and Drive asks `readLine` each time the program wants more.
  if (fromFile || !host_.readLine) {
    session_.Input(input);
    session_.EndInput();
  }
  Drive(toEntry ? &Debugger::Session::ToEntry : &Debugger::Session::Continue);
}

void Commands::Drive(Control control) {
  // `control` is called once, to begin the command; Resume below carries it on, whichever it was.
  // Each call is given a slice of 4194304 instructions, and at a `pause` the host is asked for an
  // interrupt; without one the pause goes unreported.
  Debugger::Stop stop = (session_.*control)(slice);
  for (;;) {
    if (stop.reason == StopReason::pause) {
      if (host_.interrupted && host_.interrupted()) {
        Say("\nProgram stopped.\n");
        break;
      }
    } else if (stop.reason == StopReason::input) {
      // A prompt the program has written must show before `readLine` waits.
      std::fflush(host_.out);
      std::string line;
      if (host_.readLine && host_.readLine(line))
        session_.Input(line);
      else
        session_.EndInput();
    } else {
      break;
    }
    stop = session_.Resume(slice);
  }
  Report(stop);
}

void Commands::Report(const Debugger::Stop& stop) {
  switch (stop.reason) {
    case StopReason::exited:
      Say(stop.status == 0 ? "[Program exited normally]\n"
                           : "[Program exited with code " + std::to_string(stop.status) + "]\n");
      return;
    case StopReason::breakpoint:
      Say("\nBreakpoint " + std::to_string(stop.breakpoint) + ", ");
      Location(true);
      return;
    case StopReason::watch: {
      std::string name;
      for (const Debugger::Watch& w : session_.Watches())
        if (w.number == stop.watch) name = w.name;
      Say("\nWatchpoint " + std::to_string(stop.watch) + ": " + name +
          "\n\nOld value = " + std::to_string(stop.oldValue) + "\nNew value = " + std::to_string(stop.newValue) + "\n");
      Location(true);
      return;
    }
    case StopReason::watchEnded:
      Say("\nWatchpoint " + std::to_string(stop.watch) +
          " deleted because the program has left the block in\nwhich its expression is valid.\n");
      Location(true);
      return;
    case StopReason::error:
      // Nothing is put after the message, so it has to bring its own line end before the location.
      Say("\nProgram stopped by a run-time error:\n" + stop.message);
      Location(true);
      return;
    case StopReason::pause:
    case StopReason::entry:
    case StopReason::step:
    // These show the location line only on a change of frame. `input` does not come here from
    // Drive, which answers it in its loop.
    case StopReason::input: Location(false); return;
  }
}

// Where the program stopped: "p at FILE:LINE:COL" when asked or when the
// frame is another than at the last stop, then the source line.
void Commands::Location(bool always) {
  std::vector<Debugger::Frame> frames = session_.Frames();
  if (frames.empty()) return;
  const Debugger::Frame& f = frames.front();
  // Both are compared: recursion changes the base but not the block, and a call after a return can
  // put another block at the same base.
  if (always || f.base != shownBase_ || f.block != shownBlock_)
    Say(FrameName(f.procedure) + " at " + session_.sourceName() + ":" + std::to_string(f.where.line) + ":" +
        std::to_string(f.where.column) + "\n");
  shownBase_ = f.base;
  shownBlock_ = f.block;
  SourceLine(f.where.line);
  // The next bare `list` centres on this stop again instead of going on from the last lines shown.
  listed_ = 0;
}

void Commands::SourceLine(std::uint32_t line) {
  if (line == 0 || line > lines_.size()) return;
  Say(std::to_string(line) + "\t" + std::string(lines_[line - 1]) + "\n");
}

void Commands::Print(std::string_view expression) {
  if (expression.empty()) {
    Say("print takes an expression: print NAME\n");
    return;
  }
  // Only an ended program is refused here; before the start the session itself answers, with a
  // value or a problem.
  if (session_.Ended()) {
    Say("The program is not being run.\n");
    return;
  }
  Debugger::Value v = session_.Evaluate(expression, 0);
  if (!v.ok) {
    Say(v.problem + "\n");
    return;
  }
  // Counted on success alone, so a failed expression uses up no `$` number.
  Say("$" + std::to_string(++values_) + " = " + std::to_string(v.value) + "\n");
}

void Commands::Watch(std::string_view name) {
  if (name.empty()) {
    Say("watch takes a variable: watch NAME\n");
    return;
  }
  if (session_.Ended()) {
    Say("The program is not being run.\n");
    return;
  }
  std::string problem;
  std::optional<Debugger::Watch> w = session_.WatchVariable(name, 0, &problem);
  if (!w) {
    Say(problem + "\n");
    return;
  }
  Say("Watchpoint " + std::to_string(w->number) + ": " + w->name + "\n");
}

void Commands::InfoFrame() {
  if (!Running()) return;
  std::vector<Debugger::Frame> frames = session_.Frames();
  const Debugger::Frame& f = frames.front();
  Debugger::Registers r = session_.registers();
  auto name = [](const Debugger::Frame& g) { return FrameName(g.procedure); };
  std::string text = "Stack level 0, frame at " + std::to_string(f.base) + ":\n";
  text += " pc = " + std::to_string(r.pc) + " in " + name(f) + " (" + session_.sourceName() + ":" +
          std::to_string(f.where.line) + ":" + std::to_string(f.where.column) + ")";
  // The outermost frame has no caller, so this and the `called by` line are left out; `frames[1]`
  // is the caller.
  if (frames.size() > 1) text += "; saved pc = " + std::to_string(f.returnAddress);
  text += "\n";
  if (frames.size() > 1)
    text += " called by frame at " + std::to_string(frames[1].base) + " (" + name(frames[1]) + ")\n";
  text += " static link = " + std::to_string(f.staticLink) + ", dynamic link = " + std::to_string(f.dynamicLink) +
          ", return address = " + std::to_string(f.returnAddress) + "\n";
  text += " registers: pc = " + std::to_string(r.pc) + ", base = " + std::to_string(r.base) +
          ", top = " + std::to_string(r.top) + "\n";
  for (const Debugger::Scope& scope : session_.Scopes(0)) {
    // The scope of the frame's own block holds its locals; the rest are scopes visible from it.
    text += (scope.block == f.block ? " locals of " : " seen from ") + FrameName(scope.procedure) + " (frame at " +
            std::to_string(scope.base) + "):";
    if (scope.variables.empty()) text += " none";
    for (const Debugger::Variable& v : scope.variables)
      text += " " + std::string(v.name) + (v.constant ? " (const)" : "") + " = " + std::to_string(v.value);
    text += "\n";
  }
  Say(text);
}

void Commands::InfoBreakpoints() {
  const auto& breakpoints = session_.Breakpoints();
  const auto& watches = session_.Watches();
  if (breakpoints.empty() && watches.empty()) {
    Say("No breakpoints or watchpoints.\n");
    return;
  }
  Say("Num     Type           What\n");
  struct Row {
    int number;
    const char* type;
    std::string what;
  };
  std::vector<Row> rows;
  for (const Debugger::Breakpoint& b : breakpoints)
    rows.push_back({b.number, "breakpoint", session_.sourceName() + ":" + std::to_string(b.where.line)});
  for (const Debugger::Watch& w : watches) rows.push_back({w.number, "watchpoint", w.name});
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
  for (const Row& row : rows) {
    char head[64];
    // The widths match the heading: 7 + 1 + 14 + 1 puts the last column after 23 characters. An
    // int takes at most 11, so `head` has room.
    std::snprintf(head, sizeof head, "%-7d %-14s ", row.number, row.type);
    Say(head + row.what + "\n");
  }
}

void Commands::Backtrace() {
  if (!Running()) return;
  std::vector<Debugger::Frame> frames = session_.Frames();
  for (std::size_t k = 0; k < frames.size(); ++k)
    Say("#" + std::to_string(k) + "  " + FrameName(frames[k].procedure) + " at " + session_.sourceName() + ":" +
        std::to_string(frames[k].where.line) + ":" + std::to_string(frames[k].where.column) + "\n");
}

// Ten lines: around LINE, around the stop, or on from the last ones shown.
void Commands::List(std::string_view argument) {
  std::uint64_t first = 1;
  if (!argument.empty()) {
    std::optional<std::uint64_t> n = Number(argument);
    if (!n) {
      Say("list takes a line number: list LINE\n");
      return;
    }
    first = *n > 5 ? *n - 5 : 1;
  } else if (listed_ != 0) {
    first = listed_ + 1;
  } else if (session_.Started() && !session_.Ended()) {
    std::uint32_t here = session_.Here().line;
    first = here > 5 ? here - 5 : 1;
  }
  // After the last lines of a 30-line source `listed_` is 30 and `first` 31, so this is printed,
  // and again for each bare `list` until a new stop or a `list LINE`.
  if (first > lines_.size()) {
    Say("Line number " + std::to_string(first) + " out of range; \"" + session_.sourceName() + "\" has " +
        std::to_string(lines_.size()) + " lines.\n");
    return;
  }
  std::uint64_t last = std::min<std::uint64_t>(first + 9, lines_.size());
  for (std::uint64_t line = first; line <= last; ++line) SourceLine(static_cast<std::uint32_t>(line));
  listed_ = static_cast<std::uint32_t>(last);
}

void Commands::Help() { Say(commandList); }

}  // namespace Terminal
