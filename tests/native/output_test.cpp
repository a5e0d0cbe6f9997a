// A built executable whose standard output fails behaves as korvel run does:
// a full device, a pipe nobody reads, a closed descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ThreeWays.h"

using namespace native_tests;

namespace {

// Two bytes of output, against the 588890 bytes in 100000 lines that the next string writes, so a
// failing write is met with almost nothing to send and with a great deal.
const std::string little = "begin ! 1 end.\n";
const std::string much = "var i;\nbegin while i < 100000 do begin ! i; i := i + 1 end end.\n";
const std::string errorAfterOutput = "begin ! 1; ! 1 / 0 end.\n";
const std::string nothing = "var x;\nbegin x := 1 end.\n";

// The message of a failed write names the program that failed: korvel, or
// the built executable.
std::string Renamed(std::string err, const std::string& from, const std::string& to) {
  // Only the name is replaced and the colon stays: "korvel: write error" becomes "prog: write
  // error". Text that does not open with the name and a colon comes back unchanged.
  if (err.starts_with(from + ": ")) err.replace(0, from.size(), to);
  return err;
}

struct Ways {
  testing_support::Outcome machine;
  testing_support::Outcome built;
};

Ways RunBoth(const testing_support::TempDir& dir, const std::string& source, const testing_support::Launch& launch) {
  // The build comes first because both runs need what it leaves in dir: the source file and prog.
  // ASSERT_EQ cannot be used here, as it returns without a value.
  EXPECT_EQ(Build(dir, source).status, 0);
  testing_support::Launch machine = launch;
  machine.args = {"run", "-w", sourceFile};
  machine.dir = dir.path();
  testing_support::Launch built = launch;
  built.dir = dir.path();
  return {testing_support::RunProgram("korvel", machine), RunBuilt(dir.path() / "prog", built)};
}

TEST(FullDevice, WriteErrorReportedOnceWithStatus3) {
  for (const std::string& source : {little, much}) {
    testing_support::TempDir dir;
    Ways o = RunBoth(dir, source, {.out = testing_support::File("/dev/full", O_WRONLY)});
    // The whole text is compared, so a second report, say from a later flush of the long output,
    // would fail the test.
    EXPECT_EQ(o.machine.err, "korvel: write error: No space left on device\n");
    EXPECT_EQ(o.built.err, Renamed(o.machine.err, "korvel", "prog"));
    EXPECT_EQ(o.built.status, o.machine.status);
    EXPECT_EQ(o.built.status, 3);
  }
}

TEST(FullDevice, RunTimeErrorStillReported) {
  testing_support::TempDir dir;
  Ways o = RunBoth(dir, errorAfterOutput, {.out = testing_support::File("/dev/full", O_WRONLY)});
  // The division's report stands alone: no write error is added to it, though the 1 written before
  // it had nowhere to go.
  EXPECT_EQ(o.built.err,
            "prog.pl0:1:16: run-time error: division by zero\n"
            "begin ! 1; ! 1 / 0 end.\n"
            "               ^\n"
            "  in the program's block\n");
  EXPECT_TRUE(Same(o.machine, o.built));
}

TEST(ClosedStandardOutput, WriteFailsButSilenceDoesNot) {
  testing_support::TempDir dir;
  Ways o = RunBoth(dir, little, {.out = testing_support::Closed()});
  EXPECT_EQ(o.built.status, 3);
  EXPECT_EQ(o.built.err, Renamed(o.machine.err, "korvel", "prog"));
  EXPECT_EQ(o.built.status, o.machine.status);

  // A closed descriptor matters only to a program that writes; this one must still end with 0.
  Ways silent = RunBoth(dir, nothing, {.out = testing_support::Closed()});
  EXPECT_TRUE(Same(silent.machine, silent.built));
  EXPECT_EQ(silent.built.status, 0);
}

// Runs `program` with standard output on a pipe whose reading end is closed
// before the program starts; the exit status, or 128 + the signal.
int RunIntoClosedPipe(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  // With the only reading end closed before the start, a write raises SIGPIPE. The writing end
  // stays open here until the program has ended.
  close(ends[0]);
  testing_support::Outcome o =
      testing_support::RunProgram(program, {.args = args, .dir = dir, .out = testing_support::Descriptor(ends[1])});
  close(ends[1]);
  return o.status;
}

TEST(ClosedPipe, EndsByTheSignalAsTheMachineDoes) {
  for (const std::string& source : {little, much}) {
    testing_support::TempDir dir;
    ASSERT_EQ(Build(dir, source).status, 0);
    int machine = RunIntoClosedPipe("korvel", {"run", sourceFile}, dir.path());
    int built = RunIntoClosedPipe((dir.path() / "prog").string(), {}, dir.path());
    // The machine is held to a fixed status first, 141 where SIGPIPE is 13, so that two runs
    // failing alike, such as both giving -1 for want of a pipe, do not pass.
    EXPECT_EQ(machine, 128 + SIGPIPE);
    EXPECT_EQ(built, machine);
  }
}

}  // namespace
