// The debugger's core against running: for every program of the tables and
// the random programs, running to the end in a session and stepping through
// every statement give the output, the status and the run-time error that
// `korvel run` gives; stepping stops at every statement in the order the
// reference model runs them, and at each stop the frames and their
// variables are the model's. In process, so the test is the program of the
// runtime frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "ProgramTable.h"
#include "RandomProgram.h"
#include "ReferenceEvaluator.h"
#include "TestsAsProgram.h"
#include "backend/CodeGen.h"
#include "backend/Debugger.h"
#include "backend/Symbols.h"
#include "frontend/Compiler.h"
#include "textio/Runtime.h"

namespace {

using Debugger::StopReason;

const std::string file = "prog.pl0";

class Written final : public Debugger::Console {
public:
  void Write(std::int64_t value) override { text += std::to_string(value) + "\n"; }
  std::string text;
};

// What a stop shows of the frames: each frame's block and its own values.
struct Seen {
  Debugger::Position where;
  std::size_t depth;
  std::vector<reference::Activation> activations;  // the innermost
};

class Recorder final : public reference::Observer {
public:
  void AtStatement(Syntax::Position start, std::size_t depth,
                   const std::vector<reference::Activation>& innermost) override {
    seen.push_back({{start.Line(), start.Column()}, depth, innermost});
  }
  std::vector<Seen> seen;
};

struct Outcome {
  std::string out;
  std::string error;  // the error's first line, with its line end
  int status = -1;
};

std::string FirstLine(const std::string& message) { return message.substr(0, message.find('\n')) + "\n"; }

// A compiled program with its code and symbols; the sources outlive the trees.
struct Compiled {
  const Syntax::ProcedureNode* tree = nullptr;
  PCode::Code code;
  PCode::Symbols symbols;
};
std::deque<std::string> sources;

bool Compile(const std::string& text, Compiled& c) {
  sources.push_back(text);
  c.tree = Frontend::Compile({file.c_str(), sources.back().c_str(), text.size()});
  if (!c.tree) return false;
  c.code = CodeGen::Generate(c.tree, &c.symbols);
  return true;
}

// To the end, through breakpoints on no line, and on through the error.
Outcome RunToEnd(const Compiled& c, const std::string& input) {
  Written out;
  Debugger::Session session(c.code, c.symbols, file, out);
  session.Input(input);
  session.EndInput();
  Outcome o;
  Debugger::Stop stop = session.Continue();
  if (stop.reason == StopReason::error) {
    o.error = FirstLine(stop.message);
    EXPECT_FALSE(session.Frames().empty()) << "the frames are kept at the error";
    stop = session.Continue();
  }
  EXPECT_TRUE(stop.reason == StopReason::exited);
  o.out = out.text;
  o.status = stop.status;
  return o;
}

// The innermost frames of the session are the model's activations, with the
// values of their own variables, and there are as many (for a shallow stack).
testing::AssertionResult SameFrames(const Debugger::Session& session, const Seen& seen) {
  const std::vector<reference::Activation>& activations = seen.activations;
  std::vector<Debugger::Frame> frames = session.Frames(reference::Observer::shown + 1);
  std::size_t expected = std::min(seen.depth, reference::Observer::shown + 1);
  if (frames.size() != expected)
    return testing::AssertionFailure() << frames.size() << " frames, the model " << seen.depth;
  if (frames.size() > activations.size()) frames.pop_back();
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const reference::Activation& a = activations[f];
    std::string name = a.block->name ? std::string(a.block->name->text, a.block->name->length) : "";
    if (std::string(frames[f].procedure) != name)
      return testing::AssertionFailure() << "frame " << f << " is " << frames[f].procedure << ", the model's " << name;
    std::vector<std::int64_t> values;
    std::vector<Debugger::Scope> scopes = session.Scopes(f);
    for (const Debugger::Variable& v : scopes.front().variables)
      if (!v.constant) values.push_back(v.value);
    if (values != a.values) return testing::AssertionFailure() << "frame " << f << " has other values";
  }
  return testing::AssertionSuccess();
}

constexpr std::size_t framesAtEveryStop = 20000;

// A statement at a time, each stop held against the model's.
// A model that ends in a stack overflow nests less deep than the machine,
// whose stack is larger: past its last stop nothing is held against it.
Outcome StepThrough(const Compiled& c, const std::string& input, const std::vector<Seen>& expected,
                    bool modelShallower) {
  Written out;
  Debugger::Session session(c.code, c.symbols, file, out);
  session.Input(input);
  session.EndInput();
  Outcome o;
  std::size_t k = 0;
  Debugger::Stop stop = session.StepIn();
  for (; stop.reason == StopReason::step; stop = session.StepIn(), ++k) {
    if (k >= expected.size()) {
      if (modelShallower) continue;
      ADD_FAILURE() << "a stop the model does not make, at " << stop.where.line << ":" << stop.where.column;
      break;
    }
    const Seen& e = expected[k];
    if (!(stop.where == e.where)) {
      ADD_FAILURE() << "stop " << k << " at " << stop.where.line << ":" << stop.where.column << ", the model's at "
                    << e.where.line << ":" << e.where.column;
      break;
    }
    // Every stop's place; the frames and values at each of the first stops,
    // then at every 97th, which keeps a run of millions of steps quick.
    if (k >= framesAtEveryStop && k % 97 != 0) continue;
    testing::AssertionResult same = SameFrames(session, e);
    if (!same) {
      ADD_FAILURE() << "at stop " << k << ": " << same.message();
      break;
    }
  }
  if (stop.reason == StopReason::error) {
    o.error = FirstLine(stop.message);
    stop = session.StepIn();
  }
  EXPECT_TRUE(stop.reason == StopReason::exited);
  if (!modelShallower) {
    EXPECT_EQ(k, expected.size()) << "stops made";
  }
  o.out = out.text;
  o.status = stop.status;
  return o;
}

// Both ways give `expected`; stepping agrees with the model stop for stop.
void ExpectParity(const std::string& source, const std::string& input, const Outcome& expected) {
  Compiled c;
  ASSERT_TRUE(Compile(source, c)) << source;
  Recorder recorder;
  reference::Outcome model = reference::Evaluate(c.tree, input, reference::defaultCallLimit, &recorder);
  bool shallower = model.failure && model.failure->error == RunErrors::Error::stackOverflow;
  for (const Outcome& o : {RunToEnd(c, input), StepThrough(c, input, recorder.seen, shallower)}) {
    EXPECT_EQ(o.out, expected.out);
    EXPECT_EQ(o.error, expected.error);
    EXPECT_EQ(o.status, expected.status);
  }
}

class ProgramParity : public ::testing::TestWithParam<programs::ProgramCase> {};
TEST_P(ProgramParity, RunAndStepAgree) {
  const programs::ProgramCase& c = GetParam();
  ExpectParity(c.source, c.input, {c.expectedOut, "", 0});
}
INSTANTIATE_TEST_SUITE_P(ProgramTable, ProgramParity, ::testing::ValuesIn(programs::ProgramCases()),
                         [](const auto& info) { return info.param.name; });

class ErrorParity : public ::testing::TestWithParam<programs::RunErrorCase> {};
TEST_P(ErrorParity, RunAndStepStopAtTheError) {
  const programs::RunErrorCase& c = GetParam();
  ExpectParity(c.source, c.input, {c.expectedOut, programs::RunErrorLine(file, c), programs::runErrorStatus});
}
INSTANTIATE_TEST_SUITE_P(RunErrorTable, ErrorParity, ::testing::ValuesIn(programs::RunErrorCases()),
                         [](const auto& info) { return info.param.name; });

class RandomParity : public ::testing::TestWithParam<int> {};
TEST_P(RandomParity, RunAndStepAgreeWithTheModel) {
  random_program::Program p = random_program::Generate(static_cast<std::uint64_t>(GetParam()));
  SCOPED_TRACE("program:\n" + p.source + "\ninput: \"" + p.input + "\"");
  Compiled c;
  ASSERT_TRUE(Compile(p.source, c));
  reference::Outcome model = reference::Evaluate(c.tree, p.input);
  ExpectParity(p.source, p.input,
               {model.out, model.failure ? reference::ErrorLine(file, *model.failure) : "",
                model.failure ? programs::runErrorStatus : 0});
}

// KORVEL_RANDOM_PROGRAMS=N runs N programs instead of the fixed set.
int RandomProgramCount() {
  const char* count = std::getenv("KORVEL_RANDOM_PROGRAMS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : 200;
}
INSTANTIATE_TEST_SUITE_P(RandomPrograms, RandomParity, ::testing::Range(1, 1 + RandomProgramCount()),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

const Runtime::Program program{"debugger_parity_test", testing_support::RunAllTests, {"Syntax", "Scanner"}};

}  // namespace

int main(int argc, char** argv) { return testing_support::RunTestsAsProgram(argc, argv); }
