// The runtime frame, seen from outside: start-up order, imports, HALT and the
// default error report.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "RunProgram.h"

using namespace testing_support;

namespace {

Outcome RunQuietly(const std::string& program, std::vector<std::string> args = {}) {
  return RunProgram(program, {.args = std::move(args), .input = ""});
}

TEST(Runtime, ModulesStartOnceAfterTheirImportsAndTheBodyLast) {
  Outcome o = RunQuietly("startup_order_program");
  EXPECT_EQ(o.out,
            "start Base\nstart Middle\nstart Top\nstart Loner\nbody\n"
            "final Top\nfinal Middle\nfinal Base\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

TEST(Runtime, AnImportCycleStartsEachModuleOnce) {
  Outcome o = RunQuietly("import_cycle_program");
  EXPECT_EQ(o.out, "start Pong\nstart Ping\nbody\n");
  EXPECT_EQ(o.status, 0);
}

TEST(Runtime, AnUnknownImportStopsTheStartBeforeAnyBody) {
  Outcome o = RunQuietly("unknown_import_program");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "unknown_import_program: module Known imports Nowhere, which no module provides\n");
  EXPECT_EQ(o.status, 1);
}

struct HaltCase {
  const char* name;
  const char* argument;
  int status;
};

void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }

class Halt : public ::testing::TestWithParam<HaltCase> {};

// Output written before HALT shows; nothing after it runs, final actions neither.
TEST_P(Halt, EndsAtOnceWithTheCodeModulo256) {
  Outcome o = RunQuietly("halt_program", {GetParam().argument});
  EXPECT_EQ(o.out, "before\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Codes, Halt,
                         ::testing::Values(HaltCase{"minus1", "-1", 255}, HaltCase{"zero", "0", 0},
                                           HaltCase{"three", "3", 3}, HaltCase{"twoHundredFiftySix", "256", 0},
                                           HaltCase{"minus255", "-255", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Runtime, HaltWhoseFlushFailsReportsAndExits1) {
  Outcome o = RunProgram("halt_program", {.args = {"-1"}, .input = "", .out = File("/dev/full", O_WRONLY)});
  EXPECT_EQ(o.err, "halt_program: write error: No space left on device\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Runtime, AnEscapingErrorIsReportedOnOneLineWithStatus1) {
  Outcome o = RunQuietly("halt_program", {"throw"});
  EXPECT_EQ(o.out, "before\n");  // output before the error still shows; final actions do not run
  EXPECT_EQ(o.err, "halt_program: something went wrong: 42\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Runtime, AForeignExceptionIsReportedToo) {
  Outcome o = RunQuietly("halt_program", {"other"});
  EXPECT_EQ(o.err, "halt_program: unexpected error\n");
  EXPECT_EQ(o.status, 1);
}

TEST(Runtime, AFailedFinalFlushIsReported) {
  Outcome o = RunProgram("startup_order_program", {.input = "", .out = File("/dev/full", O_WRONLY)});
  EXPECT_EQ(o.err, "startup_order_program: write error: No space left on device\n");
  EXPECT_EQ(o.status, 1);
}

// The sanitizers' allocator would stop the process itself instead of failing
// (it also warns first, so only the report's line is looked at).
TEST(Runtime, ExhaustedStorageIsReportedNotHandedOutAsNull) {
  setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1);
  Outcome o = RunQuietly("storage_program");
  EXPECT_EQ(o.out, "asking\n");
  std::size_t lastLine = o.err.rfind('\n', o.err.size() - 2) + 1;  // 0 when it is the only line
  EXPECT_EQ(o.err.compare(lastLine, std::string::npos, "storage_program: out of storage (17592186044416 bytes wanted)\n"), 0) << o.err;
  EXPECT_EQ(o.status, 1);
}

}  // namespace
