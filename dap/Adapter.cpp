/*
 * Serves one debug client by turning its JSON requests into calls on a debugger session, and the
 * session's stops into events. Serve alternates between taking messages and running the program in
 * slices, so a pause can land between two slices. Launch compiles the source and builds the
 * session; configurationDone, restart and the stepping requests only choose a Control and set
 * running, and Slice then makes the call. Report ends a run and tells the client why, and the
 * variables references given out at a stop last until the program moves on.
 */
#include "dap/Adapter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/CodeGen.h"
#include "backend/Debugger.h"
#include "backend/Symbols.h"
#include "dap/Terminal.h"
#include "frontend/Compiler.h"
#include "frontend/Diagnostics.h"

namespace Dap {
namespace {

using Debugger::StopReason;
using nlohmann::json;

// A running program goes this many instructions between looks at the client.
constexpr std::uint64_t slice = std::uint64_t{1} << 20;
constexpr int threadId = 1;

// The program's `!` lines, gathered and sent as one output event a slice.
class Gathered final : public Debugger::Console {
public:
  void Write(std::int64_t value) override {
    text += std::to_string(value);
    text += '\n';
  }
  std::string text;
};

// A launched program: its source, the tree the compilation holds, its code
// and symbols, and the session on them.
struct Program {
  std::string path;  // as the client gave it: messages name the file so
  std::string text;
  // The compilation is handed this collector and pointers into path and text, so all three are
  // declared before it and outlive it.
  std::unique_ptr<Diagnostics::Collected> messages;
  std::unique_ptr<Frontend::Compilation> compilation;
  PCode::Code code;
  PCode::Symbols symbols;
  // Built from the code, symbols and text above, and destroyed before them, since members go in
  // reverse order. Moving the owning pointer at the end of Launch leaves their addresses as they
  // were.
  std::unique_ptr<Debugger::Session> session;
  std::optional<std::string> input;  // from a file, given again at each restart; none: typed in the console

  // Used by both launch and restart. Input from a file is handed over whole after the restart and
  // then ended; without a file it stays open, for the console or the terminal to supply.
  void Begin() {
    session->Restart();
    if (!input) return;
    session->Input(*input);
    session->EndInput();
  }
};

// Makes two spellings of a path comparable: /a/./b.pl0 and /a/b.pl0 give the same string. When the
// file system reports an error, the path comes back as given and the comparison is one of plain
// text.
std::string Canonical(const std::string& path) {
  std::error_code problem;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, problem);
  return problem ? path : p.string();
}

const char* SeverityName(Diagnostics::Severity s) {
  return s == Diagnostics::Severity::error ? "error" : s == Diagnostics::Severity::warning ? "warning" : "note";
}

}  // namespace

struct Adapter::State {
  explicit State(Framing& f) : framing(f) {}

  Framing& framing;
  int seq = 1;
  // Ends the loop in Serve: set when the client's stream ends, when a message cannot be sent, and
  // by disconnect.
  bool done = false;
  // The session writes to this console, so it is declared before program and destroyed after it.
  Gathered out;
  std::unique_ptr<Program> program;
  bool stopOnEntry = false;
  // A second configurationDone is answered but starts nothing. Restart leaves this set and starts
  // the program itself.
  bool configured = false;
  bool clientHasTerminal = false;  // the client runs a command in its terminal when asked
  // The program's terminal in the client (launch's "console"), while it is wanted.
  std::unique_ptr<Terminal> terminal;

  // The request a run goes on with, while the program runs.
  using Control = Debugger::Stop (Debugger::Session::*)(std::uint64_t);
  // Set by Start and cleared by Report or a terminate. It stays true while the program waits for
  // input, so requests that need a stopped program are refused then too.
  bool running = false;
  bool waitingForInput = false;
  // The session call for the first slice of a run only. Slice clears it after use and goes on with
  // Resume, so a step over a long call that takes three slices is one StepOver and two Resumes.
  Control control = nullptr;
  bool pauseAsked = false;

  // Breakpoint lines asked for before the launch, set at the launch.
  std::optional<std::vector<std::uint32_t>> earlyBreakpoints;
  // Variables references of the current stop: (frame, scope).
  std::vector<std::pair<std::size_t, std::size_t>> references;

  // --- messages

  void Send(json message) {
    message["seq"] = seq++;
    // By default dump throws on text that is not UTF-8, which a source file may well contain;
    // replace substitutes such bytes instead. A failed send ends the serving, as nobody is left to
    // answer.
    if (!framing.Send(message.dump(-1, ' ', false, json::error_handler_t::replace))) done = true;
  }
  void Respond(const json& request, json body = json::object()) {
    Send({{"type", "response"},
          {"request_seq", request.value("seq", 0)},
          {"success", true},
          {"command", request.value("command", "")},
          {"body", std::move(body)}});
  }
  // Takes any JSON value, because a malformed message leaves no object to read and value() throws
  // on anything else. Such an answer carries request_seq 0 and an empty command.
  void Fail(const json& request, const std::string& message) {
    Send({{"type", "response"},
          {"request_seq", request.is_object() ? request.value("seq", 0) : 0},
          {"success", false},
          {"command", request.is_object() ? request.value("command", "") : ""},
          {"message", message},
          {"body", {{"error", {{"id", 1}, {"format", message}}}}}});
  }
  void Event(const std::string& name, json body = json::object()) {
    Send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
  }
  // Empty text sends no event, so callers need not check for a slice that printed nothing or a
  // compilation without messages.
  void Output(const std::string& category, const std::string& text) {
    if (!text.empty()) Event("output", {{"category", category}, {"output", text}});
  }
  // The text goes to the terminal if there is one and its Write succeeds, otherwise to the client.
  // It is cleared either way, so that the next slice does not send it again.
  void FlushProgramOutput() {
    if (!terminal || !terminal->Write(out.text)) Output("stdout", out.text);
    out.text.clear();
  }

  // --- serving

  void Serve() {
    // All messages that are ready are taken before the next slice, so a pause waits for one slice
    // at most. While the program is stopped, only a message can change anything.
    while (!done) {
      if (running) {
        while (!done && framing.Ready()) Take();
        // A message just taken may have changed both flags: disconnect sets done, and terminate
        // clears running.
        if (running && !done) Slice();
      } else {
        Take();
      }
    }
  }

  void Take() {
    std::string body, problem;
    switch (framing.Next(body, problem)) {
      case Framing::Got::ended: done = true; return;
      case Framing::Got::malformed: Fail(json(), "malformed message: " + problem); return;
      case Framing::Got::message: break;
    }
    // The false turns exceptions off: text that is not JSON comes back as a discarded value and is
    // answered like any other malformed message, and the serving goes on.
    json request = json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return Fail(json(), "malformed message: not a JSON object");
    if (request.value("type", "") == "response") return Answered(request);
    if (request.value("type", "") != "request" || !request.contains("command") || !request["command"].is_string())
      return Fail(request, "not a request: a message from the client must be a request with a command");
    // Handlers can convert arguments without checks of their own: at() on a missing key, a value
    // of the wrong type and std::stoull on text without digits all throw, and become a failed
    // response here.
    try {
      Handle(request);
    } catch (const std::exception& e) {  // arguments of the wrong type or shape
      Fail(request, std::string("bad arguments: ") + e.what());
    }
  }

  // The order of the tests carries the rules: first the requests that need no program, then the
  // refusal of unknown names, then those that need a program but may come while it runs, and last
  // those that need it stopped.
  void Handle(const json& r) {
    const std::string command = r["command"];
    // Missing arguments become an empty object, so handlers can call value and at on them in any
    // case.
    const json args = r.contains("arguments") && r["arguments"].is_object() ? r["arguments"] : json::object();
    if (command == "initialize") return Initialize(r);
    if (command == "launch") return Launch(r, args);
    if (command == "disconnect" || command == "terminate") return End(r, command == "terminate");
    if (command == "threads") return Respond(r, {{"threads", {{{"id", threadId}, {"name", "PL/0 program"}}}}});
    if (command == "setExceptionBreakpoints") return Respond(r, {{"breakpoints", json::array()}});
    // A new request that needs a program must be named here as well as given a branch below, or it
    // is refused as unknown.
    static constexpr const char* known[] = {"setBreakpoints",
                                            "configurationDone",
                                            "pause",
                                            "evaluate",
                                            "restart",
                                            "continue",
                                            "next",
                                            "stepIn",
                                            "stepOut",
                                            "stackTrace",
                                            "scopes",
                                            "variables",
                                            "setVariable",
                                            "dataBreakpointInfo",
                                            "setDataBreakpoints",
                                            "exceptionInfo"};
    if (std::find(std::begin(known), std::end(known), command) == std::end(known))
      return Fail(r, "unknown request '" + command + "'");
    if (command == "setBreakpoints" && !program) return EarlyBreakpoints(r, args);
    if (!program) return Fail(r, "'" + command + "' before a launch: no program is being debugged");
    if (command == "setBreakpoints") return SetBreakpoints(r, args);
    if (command == "configurationDone") return ConfigurationDone(r);
    if (command == "pause") return Pause(r);
    // Comes before the test for a running program because text typed in the console reaches a
    // waiting program this way. Evaluate itself refuses other expressions while the program runs.
    if (command == "evaluate") return Evaluate(r, args);
    if (command == "restart") return Restart(r);
    if (command == "continue" || command == "next" || command == "stepIn" || command == "stepOut")
      return Go(r, command);
    if (running && command != "setBreakpoints")
      return Fail(r, "'" + command + "' while the program runs: pause it first");
    if (command == "stackTrace") return StackTrace(r, args);
    if (command == "scopes") return Scopes(r, args);
    if (command == "variables") return Variables(r, args);
    if (command == "setVariable") return SetVariable(r, args);
    if (command == "dataBreakpointInfo") return DataBreakpointInfo(r, args);
    if (command == "setDataBreakpoints") return SetDataBreakpoints(r, args);
    // Only exceptionInfo is left: each other name in the list has returned above.
    ExceptionInfo(r);
  }

  // --- the life cycle

  // A response to the adapter's own request: runInTerminal's.
  void Answered(const json& response) {
    // Success needs no action, as Slice is already waiting for the connection. A failure drops the
    // terminal, which ends that wait and lets the program run with the debug console for input.
    if (response.value("command", "") != "runInTerminal" || response.value("success", false)) return;
    terminal.reset();
    Output("console", "The client ran no terminal: type the program's input in the debug console.\n");
  }

  // Asks the client to start this same executable in its terminal, with --terminal and the path of
  // a socket. Listening comes before the request, so the socket is there when the new process
  // looks for it.
  void AskForTerminal(const json& args) {
    char self[4096];
    // readlink writes no terminating zero, so n is what marks the end of the path when the string
    // is built below.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    terminal = std::make_unique<Terminal>();
    // Listen is tried last, so no socket is opened for a client that cannot run a terminal. The
    // reset matters: Slice would otherwise wait for a connection that never comes.
    if (n <= 0 || !clientHasTerminal || !terminal->Listen()) {
      terminal.reset();
      Output("console", "No terminal for the program: type its input in the debug console.\n");
      return;
    }
    std::error_code problem;
    std::string cwd = std::filesystem::current_path(problem).string();
    Send({{"type", "request"},
          {"command", "runInTerminal"},
          {"arguments",
           {{"kind", args.value("console", "") == "externalTerminal" ? "external" : "integrated"},
            {"title", "PL/0: " + program->path},
            {"cwd", cwd},
            {"args", {std::string(self, static_cast<std::size_t>(n)), "--terminal", terminal->socketPath()}}}}});
  }

  void Initialize(const json& r) {
    clientHasTerminal = r.contains("arguments") && r["arguments"].is_object() &&
                        r["arguments"].value("supportsRunInTerminalRequest", false);
    Respond(r, {{"supportsConfigurationDoneRequest", true},
                {"supportsSetVariable", true},
                {"supportsEvaluateForHovers", true},
                {"supportsDataBreakpoints", true},
                {"supportsTerminateRequest", true},
                {"supportsRestartRequest", true},
                {"supportsExceptionInfoRequest", true},
                {"exceptionBreakpointFilters", json::array()}});
  }

  // Builds the program aside and moves it into the member only after it has compiled and begun. A
  // launch that fails on the way leaves program null, so the client can correct the file and
  // launch again.
  void Launch(const json& r, const json& args) {
    if (program) return Fail(r, "a program is already launched");
    if (!args.contains("program") || !args["program"].is_string())
      return Fail(r, "launch needs \"program\": the path of the PL/0 source");
    auto p = std::make_unique<Program>();
    p->path = args["program"];
    std::ifstream file(p->path, std::ios::binary);
    if (!file) return Fail(r, "cannot open '" + p->path + "'");
    std::ostringstream whole;
    whole << file.rdbuf();
    p->text = whole.str();
    std::string input;
    // An empty input path counts as none, and the program's input is then typed.
    bool fromFile = args.contains("input") && args["input"].is_string() && !args["input"].get<std::string>().empty();
    if (fromFile) {
      std::ifstream in(args["input"].get<std::string>(), std::ios::binary);
      if (!in) return Fail(r, "cannot open the input '" + args["input"].get<std::string>() + "'");
      std::ostringstream all;
      all << in.rdbuf();
      input = all.str();
    }
    Frontend::Source source{p->path.c_str(), p->text.c_str(), p->text.size()};
    p->messages = std::make_unique<Diagnostics::Collected>();
    p->compilation = std::make_unique<Frontend::Compilation>(source, *p->messages);
    const Syntax::ProcedureNode* tree = p->compilation->Program();
    // Gathers lines such as demo.pl0:3:7: warning: and the message. Warnings are shown and the
    // launch goes on; with an error the same text also goes into the failed response.
    std::string report;
    for (const Diagnostics::Diagnostic& d : p->messages->all)
      report += p->path + ":" + std::to_string(d.where.Line()) + ":" + std::to_string(d.where.Column()) + ": " +
                SeverityName(d.severity) + ": " + d.message + "\n";
    Output("stderr", report);
    if (!tree || p->compilation->ErrorCount() > 0) return Fail(r, p->path + " has mistakes:\n" + report);
    p->code = CodeGen::Generate(tree, &p->symbols);
    p->session = std::make_unique<Debugger::Session>(p->code, p->symbols, p->path, out, p->text);
    if (fromFile) p->input = input;
    p->Begin();
    program = std::move(p);
    stopOnEntry = args.value("stopOnEntry", false);
    if (earlyBreakpoints) {
      for (std::uint32_t line : *earlyBreakpoints) program->session->Break(line);
      earlyBreakpoints.reset();
    }
    Respond(r);
    // This event invites the client to send its breakpoints and then configurationDone, so it must
    // wait until the session exists to take them. The program does not run before
    // configurationDone.
    Event("initialized");
    std::string console = args.value("console", "");
    if (!fromFile && (console == "integratedTerminal" || console == "externalTerminal")) AskForTerminal(args);
  }

  void ConfigurationDone(const json& r) {
    Respond(r);
    if (configured) return;
    configured = true;
    Start(stopOnEntry ? &Debugger::Session::ToEntry : &Debugger::Session::Continue);
  }

  // Works while the program runs, while it is stopped and after its end. Begin rewinds the
  // session, and Start replaces any control left from the earlier run.
  void Restart(const json& r) {
    Respond(r);
    program->Begin();
    running = waitingForInput = false;
    Start(stopOnEntry ? &Debugger::Session::ToEntry : &Debugger::Session::Continue);
  }

  // Terminate ends only the program: the loop goes on, so the client can still restart or
  // disconnect. Disconnect ends the serving as well. Output not yet sent goes out first in both
  // cases.
  void End(const json& r, bool terminate) {
    Respond(r);
    FlushProgramOutput();
    if (terminate) {
      Event("terminated");
      running = false;
      return;
    }
    done = true;
  }

  // --- running

  void Start(Control c) {
    // Only records what to do: the session is first called from Slice, back in the loop, after the
    // response has gone out.
    control = c;
    running = true;
    waitingForInput = false;
    pauseAsked = false;
    // The pairs count frames and scopes of the stop that is being left. Kept, an old reference
    // could name a different frame at the next stop.
    references.clear();
  }

  void Go(const json& r, const std::string& command) {
    if (program->session->Ended()) return Fail(r, "the program has ended");
    if (running) return Fail(r, "the program is running");
    Respond(r, {{"allThreadsContinued", true}});
    Start(command == "continue" ? &Debugger::Session::Continue
          : command == "next"   ? &Debugger::Session::StepOver
          : command == "stepIn" ? &Debugger::Session::StepIn
                                : &Debugger::Session::StepOut);
  }

  // Between slices this only leaves a mark, and Slice reports the pause when the next slice ends.
  // A program waiting for input runs no slices, so its pause is reported at once. If nothing runs,
  // the request is just answered.
  void Pause(const json& r) {
    Respond(r);
    if (!running) return;
    pauseAsked = true;
    if (waitingForInput) Report(Paused());
  }

  static Debugger::Stop Paused() {
    Debugger::Stop stop;
    stop.reason = StopReason::pause;
    return stop;
  }

  // Gives the running program one turn, in one of three ways: try to connect its terminal, wait
  // for its input, or run up to slice instructions. Each way returns to Serve, which then looks at
  // the client again.
  void Slice() {
    if (terminal && !terminal->connected()) {  // the program runs once its terminal is there
      // Returning after each try lets the client's answer to runInTerminal through, and a refusal
      // there drops the terminal.
      terminal->Connect(100);
      return;
    }
    if (waitingForInput) {  // nothing runs until the client or the terminal types
      // Reached when a pause was asked for just before the slice that ran into the input.
      if (pauseAsked) return Report(Paused());
      if (!terminal) return Take();
      // Waits without a limit on the client, at descriptor 0, and on the terminal together. Serve
      // has already taken the messages that were ready. If both have something, the client goes
      // first, so typing cannot hold up a pause.
      pollfd ready[2] = {{0, POLLIN, 0}, {terminal->fd(), POLLIN, 0}};
      if (::poll(ready, 2, -1) <= 0) return;
      if (ready[0].revents != 0) return Take();
      std::string typed;
      if (!terminal->Read(typed))
        program->session->EndInput();
      else if (typed.empty())
        return;
      program->session->Input(typed);
      waitingForInput = false;
      return;
    }
    Debugger::Session& s = *program->session;
    Debugger::Stop stop = control ? (s.*control)(slice) : s.Resume(slice);
    control = nullptr;
    // Sent before the stop is looked at, so the client shows what the program printed before it
    // shows where it stopped.
    FlushProgramOutput();
    // Without a pause asked for, this reason only means that the slice is used up: the run goes on
    // at the next turn.
    if (stop.reason == StopReason::pause && !pauseAsked) return;
    if (stop.reason == StopReason::input) {
      waitingForInput = true;
      if (!terminal) Output("console", "The program waits for input: type its numbers in the debug console.\n");
      return;
    }
    Report(stop);
  }

  void Report(const Debugger::Stop& stop) {
    // Cleared before the event goes out, so the run is over by the time the client asks for the
    // stack and the variables.
    running = waitingForInput = pauseAsked = false;
    references.clear();
    json body = {{"threadId", threadId}, {"allThreadsStopped", true}};
    switch (stop.reason) {
      // An ended program sends these two events in place of stopped. The serving goes on, for a
      // restart or a disconnect.
      case StopReason::exited:
        Event("exited", {{"exitCode", stop.status}});
        Event("terminated");
        return;
      case StopReason::entry: body["reason"] = "entry"; break;
      case StopReason::step: body["reason"] = "step"; break;
      case StopReason::pause:
      case StopReason::input: body["reason"] = "pause"; break;
      case StopReason::breakpoint:
        body["reason"] = "breakpoint";
        // The braces make a JSON array of one number, the form the protocol has for this field.
        body["hitBreakpointIds"] = {stop.breakpoint};
        break;
      case StopReason::watch:
        body["reason"] = "data breakpoint";
        body["description"] = WatchName(stop.watch) + " changed from " + std::to_string(stop.oldValue) + " to " +
                              std::to_string(stop.newValue);
        break;
      case StopReason::watchEnded:
        body["reason"] = "data breakpoint";
        body["description"] = "the frame of a watched variable returned: its data breakpoint is gone";
        break;
      case StopReason::error:
        if (terminal) terminal->Write(stop.message);
        Output("stderr", stop.message);
        body["reason"] = "exception";
        body["description"] = "run-time error";
        // Only the first line goes here; the full message has gone to the output. Without a line
        // end, find gives npos and substr keeps the whole text.
        body["text"] = stop.message.substr(0, stop.message.find('\n'));
        break;
    }
    Event("stopped", body);
  }

  std::string WatchName(int number) {
    // The watch may no longer be in the list, hence the general name as a fallback.
    for (const Debugger::Watch& w : program->session->Watches())
      if (w.number == number) return w.name;
    return "a variable";
  }

  // --- breakpoints

  json Placed(const Debugger::Breakpoint& b) {
    json out = {{"id", b.number}, {"verified", b.placed()}};
    if (b.placed()) {
      out["line"] = b.where.line;
      out["column"] = b.where.column;
      out["source"] = {{"path", program->path}};
    }
    if (!b.placed())
      out["message"] = "no statement at or after line " + std::to_string(b.requested);
    else if (b.moved())
      out["message"] =
          "line " + std::to_string(b.requested) + " has no statement: moved to line " + std::to_string(b.where.line);
    return out;
  }

  static std::uint32_t Line(const json& line) {
    std::int64_t n = line.get<std::int64_t>();
    if (n < 1 || n > UINT32_MAX) throw std::out_of_range("a line is a number from 1");
    return static_cast<std::uint32_t>(n);
  }
  // Reads the breakpoints array, or failing that the plain lines array. With neither the list is
  // empty, which in SetBreakpoints removes all breakpoints.
  static std::vector<std::uint32_t> LinesOf(const json& args) {
    std::vector<std::uint32_t> lines;
    if (args.contains("breakpoints") && args["breakpoints"].is_array())
      for (const json& b : args["breakpoints"]) lines.push_back(Line(b.at("line")));
    else if (args.contains("lines") && args["lines"].is_array())
      for (const json& l : args["lines"]) lines.push_back(Line(l));
    return lines;
  }

  // A request carries the whole set for a file, so the old breakpoints are deleted and the new
  // ones set. The lines are converted first: a bad one throws before anything is deleted.
  void SetBreakpoints(const json& r, const json& args) {
    std::vector<std::uint32_t> lines = LinesOf(args);
    std::string path = args.contains("source") ? args["source"].value("path", "") : "";
    json placed = json::array();
    // Lines for another file are answered as not verified and leave the program's breakpoints
    // alone. A request without a path is taken to mean the program.
    if (!path.empty() && Canonical(path) != Canonical(program->path)) {
      for (std::uint32_t line : lines)
        placed.push_back({{"verified", false}, {"line", line}, {"message", "not the program being debugged"}});
      return Respond(r, {{"breakpoints", placed}});
    }
    Debugger::Session& s = *program->session;
    s.DeleteBreakpoints();
    for (std::uint32_t line : lines) {
      Debugger::Breakpoint b = s.Break(line);
      placed.push_back(Placed(b));
      // One without a place is not kept in the session, but its answer stays in the list, because
      // the client matches answers to its lines by position.
      if (!b.placed()) s.Delete(b.number);
    }
    Respond(r, {{"breakpoints", placed}});
  }

  // Kept until the launch, which sets them; answered as not verified yet.
  void EarlyBreakpoints(const json& r, const json& args) {
    // A second request before the launch replaces the first, as it would afterwards.
    earlyBreakpoints = LinesOf(args);
    json placed = json::array();
    for (std::uint32_t line : *earlyBreakpoints)
      placed.push_back({{"verified", false}, {"line", line}, {"message", "set when the program is launched"}});
    Respond(r, {{"breakpoints", placed}});
  }

  void DataBreakpointInfo(const json& r, const json& args) {
    std::string name = args.at("name");
    std::optional<std::pair<Debugger::Scope, Debugger::Variable>> found;
    if (args.contains("variablesReference")) found = VariableIn(args["variablesReference"].get<std::size_t>(), name);
    // A null dataId is the protocol's way to say that nothing can be watched here, so this is a
    // successful response.
    if (!found || found->second.constant)
      return Respond(r, {{"dataId", nullptr}, {"description", "'" + name + "' is no variable that can change"}});
    const Debugger::Scope& scope = found->first;
    // Variables of the main program get frame 0. Those of a procedure get the base of their frame,
    // which tells one call of a recursive procedure from another.
    std::uint64_t frame = scope.procedure.empty() ? 0 : scope.base;
    // The id holds all that SetDataBreakpoints needs later: x at address 12 in the frame at 40
    // becomes x@12@40, and a global at address 3 becomes x@3@0.
    Respond(r, {{"dataId", name + "@" + std::to_string(found->second.address) + "@" + std::to_string(frame)},
                {"description", name},
                {"accessTypes", {"write"}},
                {"canPersist", false}});
  }

  void SetDataBreakpoints(const json& r, const json& args) {
    Debugger::Session& s = *program->session;
    // Loops over a copy, so that Unwatch can take entries out of the session's own list meanwhile.
    for (const Debugger::Watch& w : std::vector<Debugger::Watch>(s.Watches())) s.Unwatch(w.number);
    json placed = json::array();
    for (const json& b : args.at("breakpoints")) {
      std::string id = b.at("dataId");
      // In x@12@40 the marks are at 1 and 4, so the address is the two characters from 2 and the
      // frame is what follows 4. An id with fewer than two marks is refused.
      std::size_t first = id.find('@'), second = id.rfind('@');
      if (first == std::string::npos || first == second) {
        placed.push_back({{"verified", false}, {"message", "not a data breakpoint of this adapter"}});
        continue;
      }
      std::uint64_t address = std::stoull(id.substr(first + 1, second - first - 1));
      std::uint64_t frame = std::stoull(id.substr(second + 1));
      Debugger::Watch w = s.WatchWord(id.substr(0, first), address, frame);
      placed.push_back({{"id", w.number}, {"verified", true}});
    }
    Respond(r, {{"breakpoints", placed}});
  }

  void ExceptionInfo(const json& r) {
    Debugger::Stop last = program->session->LastStop();
    if (last.reason != StopReason::error) return Fail(r, "the program is not stopped at a run-time error");
    Respond(r, {{"exceptionId", "run-time error"}, {"description", last.message}, {"breakMode", "always"}});
  }

  // --- what the program is at

  // The frame a request names by its frameId (frames are numbered from 1).
  std::size_t FrameOf(const json& args) {
    std::size_t id = args.value("frameId", std::size_t{1});
    // Id 1 is index 0. An id of 0 also gives the first frame, since subtracting from it would wrap
    // to a huge index.
    return id == 0 ? 0 : id - 1;
  }

  void StackTrace(const json& r, const json& args) {
    std::vector<Debugger::Frame> frames = program->session->Frames();
    std::size_t start = args.value("startFrame", std::size_t{0});
    std::size_t levels = args.value("levels", std::size_t{0});
    json list = json::array();
    // Zero levels means all frames. With start 2 and levels 3, k runs from 2 to 4 and the ids are
    // 3 to 5: they count from the top of the whole stack, so FrameOf can turn them back.
    for (std::size_t k = start; k < frames.size() && (levels == 0 || k < start + levels); ++k) {
      const Debugger::Frame& f = frames[k];
      list.push_back(
          {{"id", k + 1},
           {"name", f.procedure.empty() ? std::string(PCode::programLabel) : std::string(f.procedure)},
           {"source", {{"name", std::filesystem::path(program->path).filename().string()}, {"path", program->path}}},
           {"line", f.where.line},
           {"column", f.where.column}});
    }
    Respond(r, {{"stackFrames", list}, {"totalFrames", frames.size()}});
  }

  void Scopes(const json& r, const json& args) {
    std::size_t frame = FrameOf(args);
    std::vector<Debugger::Scope> scopes = program->session->Scopes(frame);
    if (scopes.empty()) return Fail(r, "no frame " + std::to_string(frame + 1));
    json list = json::array();
    for (std::size_t k = 0; k < scopes.size(); ++k) {
      // A reference is the pair's place in the list counted from 1, because 0 tells the client
      // that there is nothing to open. Asking again at the same stop adds pairs and leaves the
      // earlier references valid.
      references.push_back({frame, k});
      // The last scope is the global one, tested before Locals: three scopes give Locals,
      // Enclosing and Globals, while a single one is Globals.
      bool global = k + 1 == scopes.size();
      std::string name = global ? "Globals" : k == 0 ? "Locals" : "Enclosing: " + std::string(scopes[k].procedure);
      json scope = {{"name", name},
                    {"variablesReference", references.size()},
                    {"namedVariables", scopes[k].variables.size()},
                    {"expensive", false}};
      if (k == 0 && !global) scope["presentationHint"] = "locals";
      list.push_back(scope);
    }
    Respond(r, {{"scopes", list}});
  }

  std::optional<std::pair<Debugger::Scope, Debugger::Variable>> VariableIn(std::size_t reference,
                                                                           const std::string& name) {
    if (reference == 0 || reference > references.size()) return std::nullopt;
    auto [frame, k] = references[reference - 1];
    // Scopes are read afresh by index instead of being kept, so a value changed by SetVariable
    // shows at once.
    std::vector<Debugger::Scope> scopes = program->session->Scopes(frame);
    if (k >= scopes.size()) return std::nullopt;
    for (const Debugger::Variable& v : scopes[k].variables)
      if (v.name == name) return std::make_pair(scopes[k], v);
    return std::nullopt;
  }

  void Variables(const json& r, const json& args) {
    std::size_t reference = args.at("variablesReference");
    if (reference == 0 || reference > references.size()) return Fail(r, "no such variables reference");
    auto [frame, k] = references[reference - 1];
    std::vector<Debugger::Scope> scopes = program->session->Scopes(frame);
    json list = json::array();
    if (k < scopes.size())
      for (const Debugger::Variable& v : scopes[k].variables) {
        json item = {{"name", std::string(v.name)},
                     {"value", std::to_string(v.value)},
                     {"type", v.constant ? "constant" : "integer"},
                     {"variablesReference", 0}};
        if (v.constant) item["presentationHint"] = {{"attributes", {"constant", "readOnly"}}};
        list.push_back(item);
      }
    Respond(r, {{"variables", list}});
  }

  void SetVariable(const json& r, const json& args) {
    std::size_t reference = args.at("variablesReference");
    std::string name = args.at("name"), value = args.at("value");
    auto found = VariableIn(reference, name);
    if (!found) return Fail(r, "no variable named '" + name + "' there");
    if (found->second.constant) return Fail(r, "'" + name + "' is a constant");
    // The new value may be an expression, worked out in the frame that the reference names. The
    // index is in range because VariableIn has found the variable through it.
    Debugger::Value v = program->session->Evaluate(value, references[reference - 1].first);
    if (!v.ok) return Fail(r, v.problem);
    program->session->SetWord(found->second.address, v.value);
    Respond(r, {{"value", std::to_string(v.value)}, {"type", "integer"}, {"variablesReference", 0}});
  }

  void Evaluate(const json& r, const json& args) {
    std::string expression = args.at("expression");
    if (waitingForInput && args.value("context", "") == "repl") {  // the program's input, typed in the console
      // The line end keeps two entries apart: 12 and then 3 must not be read as 123. As running is
      // still true, the next turn of Slice resumes the program.
      program->session->Input(expression + "\n");
      waitingForInput = false;
      Respond(r, {{"result", ""}, {"variablesReference", 0}});
      return;
    }
    if (running) return Fail(r, "the program is running: pause it first");
    if (program->session->Ended()) return Fail(r, "the program has ended");
    Debugger::Value v = program->session->Evaluate(expression, FrameOf(args));
    if (!v.ok) return Fail(r, v.problem);
    Respond(r, {{"result", std::to_string(v.value)}, {"type", "integer"}, {"variablesReference", 0}});
  }
};

Adapter::Adapter(Framing& framing) : state_(std::make_unique<State>(framing)) {}
// Defined here because deleting the State needs its complete type.
Adapter::~Adapter() = default;
void Adapter::Serve() { state_->Serve(); }

}  // namespace Dap
