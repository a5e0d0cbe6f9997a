// The native commands' own behaviour: where build writes, what it does with
// a wrong program or an unwritable place, and what code --llvm shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ThreeWays.h"

using namespace native_tests;
using testing_support::RunProgram;

namespace {

const std::string program = "var x;\nbegin ? x; ! x * x end.\n";

testing_support::Outcome Korvel(const testing_support::TempDir& dir, std::vector<std::string> args,
                                const std::string& input = "") {
  return RunProgram("korvel", {.args = std::move(args), .input = input, .dir = dir.path()});
}

TEST(Build, OutputNamedByOptionBeforeOrAfterTheFile) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  ASSERT_EQ(Korvel(dir, {"build", "-o", "before", sourceFile}).status, 0);
  ASSERT_EQ(Korvel(dir, {"build", sourceFile, "-o", "after"}).status, 0);
  for (const char* name : {"before", "after"}) {
    testing_support::Outcome o = RunBuilt(dir.path() / name, {.input = "12\n", .dir = dir.path()});
    EXPECT_EQ(o.out, "144\n");
    EXPECT_EQ(o.status, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog"));
}

TEST(Build, SourceFromStandardInputNeedsAnOutputName) {
  testing_support::TempDir dir;
  testing_support::Outcome unnamed = Korvel(dir, {"build", "-"}, program);
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.err, "korvel: cannot name the executable for '-': give one with -o OUT\n");
  dir.Write("noending", program);
  EXPECT_EQ(Korvel(dir, {"build", "noending"}).status, 2);

  ASSERT_EQ(Korvel(dir, {"build", "-o", "fromstdin", "-"}, program).status, 0);
  testing_support::Outcome o = RunBuilt(dir.path() / "fromstdin", {.input = "-3", .dir = dir.path()});
  EXPECT_EQ(o.out, "9\n");
}

TEST(Build, MistakesAreReportedAsByCheckAndNothingIsWritten) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, "var x;\nbegin x := y end.\n");
  testing_support::Outcome check = Korvel(dir, {"check", sourceFile});
  testing_support::Outcome build = Korvel(dir, {"build", sourceFile});
  ASSERT_EQ(check.status, 1);
  EXPECT_TRUE(Same(check, build));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "prog"));
  EXPECT_TRUE(Same(check, Korvel(dir, {"run", "--native", sourceFile})));
  EXPECT_TRUE(Same(check, Korvel(dir, {"code", "--llvm", sourceFile})));
}

TEST(Build, MissingSourceIsReportedAsByRun) {
  testing_support::TempDir dir;
  testing_support::Outcome run = Korvel(dir, {"run", "absent.pl0"});
  ASSERT_EQ(run.status, 2);
  EXPECT_TRUE(Same(run, Korvel(dir, {"build", "absent.pl0"})));
  EXPECT_TRUE(Same(run, Korvel(dir, {"run", "--native", "absent.pl0"})));
}

TEST(Build, UnwritablePlaceIsAFailedWrite) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  testing_support::Outcome o = Korvel(dir, {"build", "-o", "no/such/dir/prog", sourceFile});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "korvel: cannot write 'no/such/dir/prog': No such file or directory\n");
}

// As the compiler driver refuses to: the program would be lost.
TEST(Build, OutputThatIsTheSourceIsRefusedAndTheSourceKept) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  dir.Link("alias", sourceFile);
  for (const std::string& out : {std::string(sourceFile), std::string("alias")}) {
    testing_support::Outcome o = Korvel(dir, {"build", sourceFile, "-o", out});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "korvel: the executable '" + out + "' would overwrite the source '" + sourceFile +
                         "'\n");
    std::ifstream kept(dir.path() / sourceFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), program);
  }
}

TEST(CodeLlvm, ShowsTheOptimisedModuleWithItsChecks) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  testing_support::Outcome o = Korvel(dir, {"code", "--llvm", sourceFile});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("define void @korvel_main()"), std::string::npos);
  EXPECT_NE(o.out.find("@llvm.smul.with.overflow.i64"), std::string::npos);
  EXPECT_NE(o.out.find("call i64 @korvel_read"), std::string::npos);
}

TEST(KorvelNative, TakesOnlyTheNativeForms) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  testing_support::Outcome o = RunProgram("korvel-native", {.args = {"check", sourceFile}, .dir = dir.path()});
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.starts_with("usage: korvel ")) << o.err;
}

}  // namespace
