// A built executable whose standard output fails behaves as korvel run does:
// a full device, a pipe nobody reads, a closed descriptor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ThreeWays.h"

using namespace native_tests;

namespace {

const std::string little = "begin ! 1 end.\n";
const std::string much = "var i;\nbegin while i < 100000 do begin ! i; i := i + 1 end end.\n";
const std::string errorAfterOutput = "begin ! 1; ! 1 / 0 end.\n";
const std::string nothing = "var x;\nbegin x := 1 end.\n";

// The message of a failed write names the program that failed: korvel, or
// the built executable.
std::string Renamed(std::string err, const std::string& from, const std::string& to) {
  if (err.starts_with(from + ": ")) err.replace(0, from.size(), to);
  return err;
}

struct Ways {
  testing_support::Outcome machine;
  testing_support::Outcome built;
};

Ways RunBoth(const testing_support::TempDir& dir, const std::string& source, const testing_support::Launch& launch) {
  EXPECT_EQ(Build(dir, source).status, 0);
  testing_support::Launch machine = launch;
  machine.args = {"run", sourceFile};
  machine.dir = dir.path();
  testing_support::Launch built = launch;
  built.dir = dir.path();
  return {testing_support::RunProgram("korvel", machine), RunBuilt(dir.path() / "prog", built)};
}

TEST(FullDevice, WriteErrorReportedOnceWithStatus3) {
  for (const std::string& source : {little, much}) {
    testing_support::TempDir dir;
    Ways o = RunBoth(dir, source, {.stdoutPath = "/dev/full"});
    EXPECT_EQ(o.machine.err, "korvel: write error: No space left on device\n");
    EXPECT_EQ(o.built.err, Renamed(o.machine.err, "korvel", "prog"));
    EXPECT_EQ(o.built.status, o.machine.status);
    EXPECT_EQ(o.built.status, 3);
  }
}

TEST(FullDevice, RunTimeErrorStillReported) {
  testing_support::TempDir dir;
  Ways o = RunBoth(dir, errorAfterOutput, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(o.built.err, "prog.pl0:1:16: run-time error: division by zero\n");
  EXPECT_TRUE(Same(o.machine, o.built));
}

TEST(ClosedStandardOutput, WriteFailsButSilenceDoesNot) {
  testing_support::TempDir dir;
  Ways o = RunBoth(dir, little, {.closeStdout = true});
  EXPECT_EQ(o.built.status, 3);
  EXPECT_EQ(o.built.err, Renamed(o.machine.err, "korvel", "prog"));
  EXPECT_EQ(o.built.status, o.machine.status);

  Ways silent = RunBoth(dir, nothing, {.closeStdout = true});
  EXPECT_TRUE(Same(silent.machine, silent.built));
  EXPECT_EQ(silent.built.status, 0);
}

// Runs `path` with standard output on a pipe whose reading end is closed
// before the program starts; the exit status, or 128 + the signal.
int RunIntoClosedPipe(const std::string& path, const std::vector<std::string>& args, const std::string& dir) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(ends[1], 1);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ClosedPipe, EndsByTheSignalAsTheMachineDoes) {
  for (const std::string& source : {little, much}) {
    testing_support::TempDir dir;
    ASSERT_EQ(Build(dir, source).status, 0);
    int machine = RunIntoClosedPipe(testing_support::ProgramPath("korvel"), {"run", sourceFile}, dir.path());
    int built = RunIntoClosedPipe((dir.path() / "prog").string(), {}, dir.path());
    EXPECT_EQ(machine, 128 + SIGPIPE);
    EXPECT_EQ(built, machine);
  }
}

}  // namespace
