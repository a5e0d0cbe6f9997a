// Neovim's built-in client, headless, against `korvel lsp`: the diagnostics
// it shows, the definition it jumps to, the rename and the formatting it
// applies, on a file whose first line has a comment outside ASCII (the
// client counts in UTF-16, the buffer in bytes).
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"

namespace {

using testing_support::Launch;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;

std::string Neovim() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::filesystem::path nvim = std::filesystem::path(dir) / "nvim";
    if (std::filesystem::exists(nvim)) return nvim;
  }
  return {};
}

TEST(Neovim, DiagnosticsDefinitionRenameFormatting) {
  std::string nvim = Neovim();
  ASSERT_FALSE(nvim.empty()) << "the test needs Neovim (Debian's neovim)";
  TempDir dir;
  const std::string here = KORVEL_LSP_NEOVIM;
  dir.Write("program.pl0", ReadFile(here + "/program.pl0"));
  Launch launch;
  launch.dir = dir.path();
  launch.args = {
      "--headless", "-n", "-i", "NONE", "-u", "NONE", "--noplugin", "-c", "luafile " + here + "/session.lua"};
  launch.environment = {"KORVEL=" KORVEL_PROGRAM,
                        "KORVEL_FILE=" + (dir.path() / "program.pl0").string(),
                        "KORVEL_OUT=" + (dir.path() / "out.txt").string(),
                        "HOME=" + dir.path().string(),
                        "XDG_STATE_HOME=" + dir.path().string(),
                        "XDG_DATA_HOME=" + dir.path().string()};
  launch.input = "";
  auto outcome = RunProgram(nvim, launch);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"), ReadFile(here + "/expected.txt"));
}

}  // namespace
