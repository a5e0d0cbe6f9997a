// korvel-dap driven as an editor drives it: a scripted client over the
// protocol's own framing on the adapter's standard input and output, each
// request's response and the events checked in the order they come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../debugger/Programs.h"
#include "RunProgram.h"

namespace {

using nlohmann::json;
using testing_support::TempDir;

// The adapter as a child with two pipes, and the client's side of the framing.
class Client {
public:
  explicit Client(const std::filesystem::path& dir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      if (::chdir(dir.c_str()) != 0) _exit(126);
      std::string path = testing_support::ProgramPath("korvel-dap");
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Client() {
    ::close(to_);
    ::close(from_);
    if (!exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void Raw(const std::string& bytes) { EXPECT_EQ(::write(to_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void SendBody(const std::string& body) { Raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body); }

  int Send(const std::string& command, json arguments = json::object()) {
    SendBody(json{{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump());
    return seq_;
  }

  // The next message, within ten seconds; a null when none comes.
  json Next() {
    for (;;) {
      std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = std::stoul(buffer_.substr(buffer_.find(':') + 1, end));
        if (buffer_.size() >= end + 4 + length) {
          json message = json::parse(buffer_.substr(end + 4, length));
          buffer_.erase(0, end + 4 + length);
          return message;
        }
      }
      pollfd ready = {from_, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) return nullptr;
      char chunk[4096];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The response to request `seq`, which must come next (output events may come first, and are kept).
  json Response(int seq) {
    for (;;) {
      json m = Next();
      if (m.is_null()) {
        ADD_FAILURE() << "no response to request " << seq;
        return json::object();
      }
      if (m["type"] == "event" && m["event"] == "output") {
        output += m["body"]["output"].get<std::string>();
        continue;
      }
      EXPECT_EQ(m["type"], "response") << m.dump();
      EXPECT_EQ(m["request_seq"], seq) << m.dump();
      return m;
    }
  }
  json Body(int seq) {
    json r = Response(seq);
    EXPECT_EQ(r["success"], true) << r.dump();
    return r.value("body", json::object());
  }
  json Call(const std::string& command, json arguments = json::object()) {
    return Body(Send(command, std::move(arguments)));
  }
  // The next event, which must be `name`; output events before it are kept.
  json Event(const std::string& name) {
    for (;;) {
      json m = Next();
      if (m.is_null()) {
        ADD_FAILURE() << "no event " << name;
        return json::object();
      }
      if (name != "output" && m["type"] == "event" && m["event"] == "output") {
        output += m["body"]["output"].get<std::string>();
        continue;
      }
      EXPECT_EQ(m["type"], "event") << m.dump();
      EXPECT_EQ(m["event"], name) << m.dump();
      return m.value("body", json::object());
    }
  }

  // Its exit status once its input is closed.
  int Ends() {
    ::close(to_);
    to_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output;  // of the output events seen

private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int seq_ = 0;
  bool exited_ = false;
  std::string buffer_;
};

// The life cycle up to the program's first stop or its end.
void Start(Client& c, json launch, const std::vector<int>& lines) {
  json caps = c.Call("initialize", {{"adapterID", "korvel"}, {"linesStartAt1", true}});
  EXPECT_EQ(caps["supportsConfigurationDoneRequest"], true);
  EXPECT_EQ(caps["supportsDataBreakpoints"], true);
  c.Call("launch", launch);
  c.Event("initialized");
  json breakpoints = json::array();
  for (int line : lines) breakpoints.push_back({{"line", line}});
  c.Call("setBreakpoints", {{"source", {{"path", launch["program"]}}}, {"breakpoints", breakpoints}});
  c.Call("configurationDone");
}


std::vector<std::string> Names(const json& list, const char* key = "name") {
  std::vector<std::string> names;
  for (const json& item : list) names.push_back(item[key]);
  return names;
}

// A breakpoint in a recursive procedure: each stop one frame shallower, the
// frames named, the locals and globals, evaluate and setVariable.
TEST(Dap, BreakpointInARecursiveProcedure) {
  TempDir dir;
  dir.Write("fact.pl0", fact);
  dir.Write("in.txt", "4\n");
  Client c(dir.path());
  c.Call("initialize", {{"adapterID", "korvel"}});
  c.Call("launch", {{"program", "fact.pl0"}, {"input", "in.txt"}});
  c.Event("initialized");
  json placed = c.Call("setBreakpoints", {{"source", {{"path", "fact.pl0"}}},
                                          {"breakpoints", {{{"line", 10}}, {{"line", 3}}, {{"line", 40}}}}});
  ASSERT_EQ(placed["breakpoints"].size(), 3u);
  EXPECT_EQ(placed["breakpoints"][0]["verified"], true);
  EXPECT_EQ(placed["breakpoints"][0]["line"], 10);
  EXPECT_EQ(placed["breakpoints"][1]["verified"], true);
  EXPECT_EQ(placed["breakpoints"][1]["line"], 5);
  EXPECT_EQ(placed["breakpoints"][1]["message"], "line 3 has no statement: moved to line 5");
  EXPECT_EQ(placed["breakpoints"][2]["verified"], false);
  // Only line 10 from here on.
  json again = c.Call("setBreakpoints", {{"source", {{"path", "fact.pl0"}}}, {"breakpoints", {{{"line", 10}}}}});
  int id = again["breakpoints"][0]["id"];
  c.Call("configurationDone");

  json stopped = c.Event("stopped");
  EXPECT_EQ(stopped["reason"], "breakpoint");
  EXPECT_EQ(stopped["hitBreakpointIds"], json::array({id}));
  EXPECT_EQ(c.Call("threads")["threads"].size(), 1u);
  json trace = c.Call("stackTrace", {{"threadId", 1}});
  EXPECT_EQ(Names(trace["stackFrames"]), (std::vector<std::string>{"fact", "fact", "fact", "<program>"}));
  EXPECT_EQ(trace["stackFrames"][0]["line"], 10);
  EXPECT_EQ(trace["stackFrames"][1]["line"], 9);
  EXPECT_EQ(trace["stackFrames"][3]["line"], 16);
  json scopes = c.Call("scopes", {{"frameId", trace["stackFrames"][0]["id"]}});
  EXPECT_EQ(Names(scopes["scopes"]), (std::vector<std::string>{"Locals", "Globals"}));
  json locals = c.Call("variables", {{"variablesReference", scopes["scopes"][0]["variablesReference"]}});
  EXPECT_EQ(locals["variables"][0]["name"], "k");
  EXPECT_EQ(locals["variables"][0]["value"], "2");
  json globals = c.Call("variables", {{"variablesReference", scopes["scopes"][1]["variablesReference"]}});
  EXPECT_EQ(Names(globals["variables"]), (std::vector<std::string>{"n", "r"}));
  EXPECT_EQ(Names(globals["variables"], "value"), (std::vector<std::string>{"1", "1"}));

  // k of the caller's frame, and an expression.
  json frame1 = {{"frameId", trace["stackFrames"][1]["id"]}};
  EXPECT_EQ(c.Call("evaluate", {{"expression", "k"}, {"frameId", trace["stackFrames"][1]["id"]}})["result"], "3");
  EXPECT_EQ(c.Call("evaluate", {{"expression", "k * 10 + n"}, {"frameId", 1}})["result"], "21");
  json wrong = c.Response(c.Send("evaluate", {{"expression", "k / (n - 1)"}, {"frameId", 1}}));
  EXPECT_EQ(wrong["success"], false);
  EXPECT_EQ(wrong["message"], "division by zero");
  // r := 10 in the innermost frame: the product becomes 10 * 2 * 3 * 4.
  json set =
      c.Call("setVariable",
             {{"variablesReference", scopes["scopes"][1]["variablesReference"]}, {"name", "r"}, {"value", "5 * 2"}});
  EXPECT_EQ(set["value"], "10");

  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("stopped")["reason"], "breakpoint");
  EXPECT_EQ(c.Call("stackTrace", {{"threadId", 1}})["totalFrames"], 3);
  c.Call("setBreakpoints", {{"source", {{"path", "fact.pl0"}}}, {"breakpoints", json::array()}});
  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("exited")["exitCode"], 0);
  c.Event("terminated");
  EXPECT_EQ(c.output, "240\n");
  c.Call("disconnect");
  EXPECT_EQ(c.Ends(), 0);
}

// A variable two blocks out is in the scope of the procedure that declares it.
TEST(Dap, ScopesOfAnUpLevelVariable) {
  TempDir dir;
  dir.Write("nested.pl0",
            "var a;\n"
            "procedure outer;\n"
            "  var b;\n"
            "  procedure middle;\n"
            "    var c;\n"
            "    procedure inner;\n"
            "      var d;\n"
            "    begin d := 4; a := a + b + c + d end;\n"
            "  begin c := 3; call inner end;\n"
            "begin b := 2; call middle end;\n"
            "begin a := 1; call outer; ! a end.\n");
  Client c(dir.path());
  Start(c, {{"program", "nested.pl0"}}, {8});
  EXPECT_EQ(c.Event("stopped")["reason"], "breakpoint");
  json scopes = c.Call("scopes", {{"frameId", 1}});
  EXPECT_EQ(Names(scopes["scopes"]),
            (std::vector<std::string>{"Locals", "Enclosing: middle", "Enclosing: outer", "Globals"}));
  std::vector<std::string> values;
  for (const json& scope : scopes["scopes"]) {
    json variables = c.Call("variables", {{"variablesReference", scope["variablesReference"]}});
    for (const json& v : variables["variables"])
      values.push_back(v["name"].get<std::string>() + "=" + v["value"].get<std::string>());
  }
  EXPECT_EQ(values, (std::vector<std::string>{"d=0", "c=3", "b=2", "a=1"}));
  // b set in outer's scope, seen from inner's frame.
  c.Call("setVariable",
         {{"variablesReference", scopes["scopes"][2]["variablesReference"]}, {"name", "b"}, {"value", "20"}});
  EXPECT_EQ(c.Call("evaluate", {{"expression", "b + c"}, {"frameId", 1}})["result"], "23");
  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("exited")["exitCode"], 0);
  EXPECT_EQ(c.output, "28\n");
}

// A division by zero stops as an exception with the frames there; going on
// ends the program with korvel run's status.
TEST(Dap, DivisionByZeroExitsWithThree) {
  TempDir dir;
  dir.Write("divide.pl0",
            "var x, y;\n"
            "procedure share;\n"
            "  ! x / y;\n"
            "begin x := 12; y := 2;\n"
            "  while y >= 0 do begin call share; y := y - 1 end\n"
            "end.\n");
  Client c(dir.path());
  Start(c, {{"program", "divide.pl0"}}, {});
  json stopped = c.Event("stopped");
  EXPECT_EQ(stopped["reason"], "exception");
  EXPECT_EQ(stopped["text"], "divide.pl0:3:7: run-time error: division by zero");
  const std::string report =
      "divide.pl0:3:7: run-time error: division by zero\n"
      "  ! x / y;\n"
      "      ^\n"
      "  in procedure share, called at divide.pl0:5:25\n"
      "  in the program's block\n";
  EXPECT_EQ(c.output, "6\n12\n" + report);
  EXPECT_EQ(c.Call("exceptionInfo", {{"threadId", 1}})["description"], report);
  EXPECT_EQ(Names(c.Call("stackTrace", {{"threadId", 1}})["stackFrames"]),
            (std::vector<std::string>{"share", "<program>"}));
  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("exited")["exitCode"], 3);
  c.Event("terminated");
  c.Call("disconnect");
  EXPECT_EQ(c.Ends(), 0);
}

// On entry, then each kind of step; a watch as a data breakpoint.
TEST(Dap, StepsAndADataBreakpoint) {
  TempDir dir;
  dir.Write("fact.pl0", fact);
  dir.Write("in.txt", "3\n");
  Client c(dir.path());
  Start(c, {{"program", "fact.pl0"}, {"input", "in.txt"}, {"stopOnEntry", true}}, {});
  EXPECT_EQ(c.Event("stopped")["reason"], "entry");
  auto line = [&] { return c.Call("stackTrace", {{"threadId", 1}})["stackFrames"][0]["line"].get<int>(); };
  EXPECT_EQ(line(), 15);
  c.Call("next", {{"threadId", 1}});
  EXPECT_EQ(c.Event("stopped")["reason"], "step");
  EXPECT_EQ(line(), 16);
  c.Call("stepIn", {{"threadId", 1}});
  c.Event("stopped");
  EXPECT_EQ(line(), 5);
  c.Call("stepOut", {{"threadId", 1}});
  c.Event("stopped");
  EXPECT_EQ(line(), 17);
  c.Call("restart");
  EXPECT_EQ(c.Event("stopped")["reason"], "entry");
  json scopes = c.Call("scopes", {{"frameId", 1}});
  json info =
      c.Call("dataBreakpointInfo", {{"variablesReference", scopes["scopes"][0]["variablesReference"]}, {"name", "r"}});
  ASSERT_TRUE(info["dataId"].is_string());
  c.Call("setDataBreakpoints", {{"breakpoints", {{{"dataId", info["dataId"]}}}}});
  c.Call("continue", {{"threadId", 1}});
  json stopped = c.Event("stopped");
  EXPECT_EQ(stopped["reason"], "data breakpoint");
  EXPECT_EQ(stopped["description"], "r changed from 0 to 1");
  c.Call("setDataBreakpoints", {{"breakpoints", json::array()}});
  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("exited")["exitCode"], 0);
  EXPECT_EQ(c.output, "6\n");
}

// A program that never ends stops at a pause; input typed in the console
// reaches a program that waits for it.
TEST(Dap, PauseAndInputFromTheConsole) {
  TempDir dir;
  dir.Write("loop.pl0", "var x;\nbegin ? x; while x > 0 do x := x + 1 end.\n");
  Client c(dir.path());
  Start(c, {{"program", "loop.pl0"}}, {});
  EXPECT_EQ(c.Event("output")["category"], "console");  // the program waits for its input
  c.Call("evaluate", {{"expression", "5"}, {"context", "repl"}});
  c.Call("pause", {{"threadId", 1}});
  EXPECT_EQ(c.Event("stopped")["reason"], "pause");
  EXPECT_EQ(c.Call("evaluate", {{"expression", "x > 5"}, {"frameId", 1}})["result"], "1");
  c.Call("terminate");
  c.Event("terminated");
  c.Call("disconnect");
  EXPECT_EQ(c.Ends(), 0);
}

// With "console": "integratedTerminal" the adapter asks the client to run its
// bridge in a terminal (here: pipes of the test's), which carries the
// program's input and output.
TEST(Dap, ProgramInTheClientsTerminal) {
  TempDir dir;
  dir.Write("double.pl0", "var x;\nbegin ? x; ! x * 2; ? x; ! x * 2 end.\n");
  Client c(dir.path());
  c.Call("initialize", {{"adapterID", "korvel"}, {"supportsRunInTerminalRequest", true}});
  c.Call("launch", {{"program", "double.pl0"}, {"console", "integratedTerminal"}});
  c.Event("initialized");
  json ask = c.Next();
  ASSERT_EQ(ask["type"], "request") << ask.dump();
  ASSERT_EQ(ask["command"], "runInTerminal");
  std::vector<std::string> args = ask["arguments"]["args"];
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], "--terminal");
  // The terminal: the bridge with the test's pipes for its keyboard and screen.
  int keys[2], screen[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(screen), 0);
  pid_t bridge = ::fork();
  if (bridge == 0) {
    ::dup2(keys[0], 0);
    ::dup2(screen[1], 1);
    for (int fd : {keys[0], keys[1], screen[0], screen[1]}) ::close(fd);
    ::execl(args[0].c_str(), args[0].c_str(), args[1].c_str(), args[2].c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(keys[0]);
  ::close(screen[1]);
  c.SendBody(json{{"seq", 100},
                  {"type", "response"},
                  {"request_seq", ask["seq"]},
                  {"success", true},
                  {"command", "runInTerminal"},
                  {"body", {{"processId", bridge}}}}
                 .dump());
  c.Call("configurationDone");
  ASSERT_EQ(::write(keys[1], "21\n", 3), 3);
  std::string shown;
  char chunk[256];
  while (shown.find("42\n") == std::string::npos) {
    pollfd ready = {screen[0], POLLIN, 0};
    ASSERT_GT(::poll(&ready, 1, 10000), 0) << shown;
    ssize_t n = ::read(screen[0], chunk, sizeof chunk);
    ASSERT_GT(n, 0) << shown;
    shown.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(shown, "42\n");
  ::close(keys[1]);  // the terminal's end of input: the second read fails
  EXPECT_EQ(c.Event("stopped")["reason"], "exception");
  c.Call("continue", {{"threadId", 1}});
  EXPECT_EQ(c.Event("exited")["exitCode"], 3);
  c.Event("terminated");
  c.Call("disconnect");
  EXPECT_EQ(c.Ends(), 0);
  // The screen stays open until the bridge is done: it may still be showing
  // the error's message, and a closed screen would end it by SIGPIPE.
  int status = 0;
  ::waitpid(bridge, &status, 0);
  ::close(screen[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Every message gets an answer, a bad one an error response, and the
// adapter goes on serving.
TEST(Dap, BadMessagesAreAnsweredAndServingGoesOn) {
  TempDir dir;
  dir.Write("bad.pl0", "begin x := 1 end.\n");
  Client c(dir.path());
  c.SendBody("{not json");
  EXPECT_EQ(c.Next()["success"], false);
  c.SendBody("[1, 2]");
  EXPECT_EQ(c.Next()["success"], false);
  c.Raw("Content-Type: nothing\r\n\r\n");
  EXPECT_EQ(c.Next()["success"], false);
  json unknown = c.Response(c.Send("flyToTheMoon"));
  EXPECT_EQ(unknown["success"], false);
  EXPECT_EQ(unknown["message"], "unknown request 'flyToTheMoon'");
  json early = c.Response(c.Send("stackTrace", {{"threadId", 1}}));
  EXPECT_EQ(early["success"], false);
  c.Call("initialize", {{"adapterID", "korvel"}});
  json missing = c.Response(c.Send("launch", {{"program", "none.pl0"}}));
  EXPECT_EQ(missing["success"], false);
  json mistakes = c.Response(c.Send("launch", {{"program", "bad.pl0"}}));
  EXPECT_EQ(mistakes["success"], false);
  EXPECT_NE(c.output.find("bad.pl0:1:7: error:"), std::string::npos) << c.output;
  json args = c.Response(c.Send("launch", {{"program", 7}}));
  EXPECT_EQ(args["success"], false);
  dir.Write("good.pl0", "var x;\nbegin x := 1 end.\n");
  c.Call("launch", {{"program", "good.pl0"}});
  c.Event("initialized");
  for (json wrong : {json{{"breakpoints", {{{"dataId", "x@y@z"}}}}}, json{{"breakpoints", 3}}}) {
    json answer = c.Response(c.Send("setDataBreakpoints", wrong));
    EXPECT_EQ(answer["success"], false) << answer.dump();
  }
  json line = c.Response(c.Send("setBreakpoints", {{"breakpoints", {{{"line", -4}}}}}));
  EXPECT_EQ(line["success"], false) << line.dump();
  c.Call("disconnect");
  EXPECT_EQ(c.Ends(), 0);
}

}  // namespace
