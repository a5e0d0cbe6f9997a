// The page's core against korvel run, byte for byte: every program of the
// table and random ones, run natively and as the page's worker runs
// korvel's WebAssembly, in Node without the browser (run_core.mjs, one
// Node process for them all). Skipped when the page has not been built.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KorvelRun.h"
#include "ProgramTable.h"
#include "RandomProgram.h"
#include "RunProgram.h"

namespace {

struct Case {
  std::string name, source, input;
};

constexpr std::uint64_t randomPrograms = 100;

std::vector<Case> Cases() {
  std::vector<Case> all;
  for (const programs::ProgramCase& c : programs::ProgramCases()) all.push_back({c.name, c.source, c.input});
  for (const programs::RunErrorCase& c : programs::RunErrorCases()) all.push_back({c.name, c.source, c.input});
  for (std::uint64_t seed = 1; seed <= randomPrograms; ++seed) {
    random_program::Program p = random_program::Generate(seed);
    all.push_back({"random " + std::to_string(seed), p.source, p.input});
  }
  return all;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(PageCore, RunsEveryProgramAsKorvelRunDoes) {
  const std::filesystem::path folder = KORVEL_PLAYGROUND;
  if (!std::filesystem::exists(folder / "korvel.wasm"))
    GTEST_SKIP() << "the page is not built: cmake --preset playground && cmake --build --preset playground";
  const std::vector<Case> cases = Cases();
  testing_support::TempDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string name = std::to_string(10000 + i);
    dir.MakeDir(name);
    dir.Write(name + "/prog.pl0", cases[i].source);
    dir.Write(name + "/input", cases[i].input);
  }
  testing_support::Outcome page = testing_support::RunProgram(
      KORVEL_NODE, {.args = {"--no-experimental-fetch", KORVEL_RUN_CORE, folder.string(), dir.path().string()},
                    .timeoutSeconds = 900});
  ASSERT_EQ(page.status, 0) << page.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::filesystem::path results = dir.path() / std::to_string(10000 + i);
    testing_support::Outcome native = compiler_tests::RunKorvel({"run"}, c.source, c.input);
    EXPECT_TRUE(compiler_tests::SameText(native.out, Read(results / "out"))) << c.name;
    EXPECT_TRUE(compiler_tests::SameText(native.err, Read(results / "err"))) << c.name;
    EXPECT_EQ(std::to_string(native.status), Read(results / "status")) << c.name;
  }
}

}  // namespace
