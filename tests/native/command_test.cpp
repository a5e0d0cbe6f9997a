// The native commands' own behaviour: where build writes, what it does with
// a wrong program or an unwritable place, and what code --llvm shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ThreeWays.h"

using namespace native_tests;
using testing_support::RunProgram;

namespace {

const std::string program = "var x;\nbegin ? x; ! x * x end.\n";

testing_support::Outcome Korvel(const testing_support::TempDir& dir, std::vector<std::string> args,
                                const std::string& input = "") {
  return RunProgram("korvel", {.args = std::move(args), .input = input, .dir = dir.path()});
}

// -o OUT, -oOUT and --output=OUT are one option, before or after the file.
TEST(Build, OutputNamedByOptionBeforeOrAfterTheFile) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  ASSERT_EQ(Korvel(dir, {"build", "-o", "before", sourceFile}).status, 0);
  ASSERT_EQ(Korvel(dir, {"build", sourceFile, "-o", "after"}).status, 0);
  ASSERT_EQ(Korvel(dir, {"build", "-ojoined", sourceFile}).status, 0);
  ASSERT_EQ(Korvel(dir, {"build", "--output=long", sourceFile}).status, 0);
  ASSERT_EQ(Korvel(dir, {"build", sourceFile, "--output", "longapart"}).status, 0);
  for (const char* name : {"before", "after", "joined", "long", "longapart"}) {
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

// A long body's first parts are compiled while the rest is read: a mistake
// at its end, or a place that cannot take the executable, leaves none of
// their objects behind.
TEST(Build, ALongBodysObjectsAreRemovedWhenNothingIsBuilt) {
  testing_support::TempDir dir;
  std::string body;
  for (int i = 0; i < 5000; ++i) body += "  x := x + 1;\n";
  dir.Write("late.pl0", "var x;\nbegin\n" + body + "  x := y\nend.\n");
  dir.Write("good.pl0", "var x;\nbegin\n" + body + "  ! x\nend.\n");
  std::filesystem::create_directory(dir.path() / "tmp");
  auto korvel = [&](std::vector<std::string> args) {
    return RunProgram(
        "korvel",
        {.args = std::move(args), .dir = dir.path(), .environment = {"TMPDIR=" + (dir.path() / "tmp").string()}});
  };
  testing_support::Outcome late = korvel({"build", "late.pl0"});
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.err.find("late.pl0:5003:8: error: 'y' is not declared"), std::string::npos) << late.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "late"));
  EXPECT_EQ(korvel({"run", "--native", "late.pl0"}).status, 1);
  testing_support::Outcome unwritable = korvel({"build", "good.pl0", "-o", "no/such/dir/good"});
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_EQ(unwritable.err, "korvel: cannot write 'no/such/dir/good': No such file or directory\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "tmp"));
  EXPECT_EQ(korvel({"build", "good.pl0"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "tmp"));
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

// Builds to one output at once each link beside it and put a whole
// executable in its place: all succeed, the result runs, nothing is left over.
TEST(Build, ManyAtOnceToOneOutputAllSucceed) {
  testing_support::TempDir dir;
  dir.Write(sourceFile, program);
  std::vector<std::unique_ptr<testing_support::Process>> builds;
  for (int i = 0; i < 6; ++i)
    builds.push_back(std::make_unique<testing_support::Process>(
        "korvel", testing_support::Launch{.args = {"build", "-o", "same.exe", sourceFile}, .dir = dir.path()}));
  for (auto& build : builds) {
    testing_support::Outcome o = build->Finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
  }
  testing_support::Outcome o = RunBuilt(dir.path() / "same.exe", {.input = "7", .dir = dir.path()});
  EXPECT_EQ(o.out, "49\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "only the source and same.exe";
}

// Under a limit on the address space a stack takes what the limit allows:
// the machine's bound where there is room, and beyond that a stack overflow
// at the call, the same in the machine and in a built program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;  // the sanitizer's own mappings pass any such limit
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// `program` with `args`, under `ulimit -v kilobytes`.
testing_support::Outcome RunLimited(const testing_support::TempDir& dir, const std::string& program,
                                    std::vector<std::string> args, long kilobytes) {
  std::vector<std::string> words{"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$@\"", "sh", program};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", {.args = words, .input = "", .dir = dir.path()});
}

std::string Names(const char* prefix, int count) {
  std::string text = std::string(prefix) + "0";
  for (int i = 1; i < count; ++i) text += ", " + std::string(prefix) + std::to_string(i);
  return text;
}

struct LimitCase {
  std::string name;
  std::string source;
  long kilobytes;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class UnderAMemoryLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UnderAMemoryLimit, TheStackIsWhatTheLimitAllows) {
  if (sanitized) GTEST_SKIP() << "the sanitizer needs more address space than any limit here";
  const LimitCase& c = GetParam();
  testing_support::TempDir dir;
  ASSERT_EQ(Build(dir, c.source).status, 0);
  testing_support::Outcome machine =
      RunLimited(dir, testing_support::ProgramPath("korvel"), {"run", "-w", sourceFile}, c.kilobytes);
  testing_support::Outcome built = RunLimited(dir, "./prog", {}, c.kilobytes);
  // The chain of calls is as deep as each stack let it be.
  for (const testing_support::Outcome* o : {&machine, &built}) {
    EXPECT_EQ(o->out, c.out);
    EXPECT_EQ(testing_support::FirstLine(o->err), c.err);
    EXPECT_EQ(o->status, c.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stack, UnderAMemoryLimit,
    ::testing::Values(LimitCase{"aSmallProgram", "begin ! 7 end.\n", 300'000, "7\n", "", 0},
                      // 100,000 frames of 5,000 words would be 4 GB.
                      LimitCase{"largeFrames",
                                "var n;\nprocedure p;\n  var " + Names("v", 5000) +
                                    ";\nbegin n := n + 1; if n < 50 then call p end;\nbegin call p; ! n end.\n",
                                1'000'000, "50\n", "", 0},
                      LimitCase{"endlessRecursion", "var n;\nprocedure p;\nbegin n := n + 1; call p end;\nbegin call p end.\n",
                                300'000, "", "prog.pl0:3:19: run-time error: stack overflow: calls nested too deeply\n",
                                3},
                      // Here the limit, not the machine's bound, stops the calls.
                      LimitCase{"largeFramesWithoutEnd",
                                "procedure p;\n  var " + Names("v", 5000) + ";\nbegin v0 := 1; call p end;\nbegin call p end.\n",
                                400'000, "", "prog.pl0:3:16: run-time error: stack overflow: calls nested too deeply\n",
                                3}),
    [](const auto& info) { return info.param.name; });

// A built program whose stack does not map at all says so under its own
// name, status 3. Its procedure's 300,000 variables ask for a reserve of
// over 2 MB, which 3 MB of address space for the whole process cannot hold.
TEST(Stack, ThatCannotBeMappedIsReportedByTheProgram) {
  if (sanitized) GTEST_SKIP() << "the sanitizer needs more address space than any limit here";
  if (!testing_support::SharedLibraries().empty()) GTEST_SKIP() << "a program that loads libraries needs more";
  testing_support::TempDir dir;
  ASSERT_EQ(Build(dir, "procedure big;\n  var " + Names("v", 300'000) + ";\n  v0 := 1;\nbegin call big; ! 7 end.\n")
                .status,
            0);
  testing_support::Outcome o = RunLimited(dir, "./prog", {}, 3'000);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "prog: cannot map the program's stack: Cannot allocate memory\n");
  EXPECT_EQ(o.status, 3);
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
  EXPECT_TRUE(o.err.starts_with("korvel: korvel-native runs build, run --native and code --llvm\nusage: korvel "))
      << o.err;
}

}  // namespace
