// What a technician does after a job on the screens: the program read a KESTREL pager
// (and kept its backup), the beeper was switched off in Set Data and the function data
// written. romtool diff of that backup and the pager now must name exactly that
// setting, with the map's label and the choices' labels.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/pocsag/default_image.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tool_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The one backup of `kind` ("read") the program kept in dir, or "".
std::string BackupOf(const fs::path& dir, const std::string& kind) {
  std::string found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("KP-100.", 0) == 0 && name.find(kind) != std::string::npos) {
      EXPECT_TRUE(found.empty()) << "two backups: " << found << " and " << name;
      found = e.path().string();
    }
  }
  return found;
}

TEST(RomtoolDiffAfterScreens, BackupAgainstThePagerNamesTheEditedSetting) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp("korv_edit_diff");
  ASSERT_FALSE(tmp.path.empty());
  const fs::path map = tmp.path / "KESTREL.ROM";
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", map);
  // Home and backups beside the map's directory: the picker lists only the map there.
  TempDir other("korv_edit_diff_home");
  const fs::path home = other.path / "home", backups = other.path / "backups";
  fs::create_directories(home);
  fs::create_directories(backups);

  std::array<uint8_t, 512> start{};
  std::string why;
  ASSERT_TRUE(DefaultImage(map.string(), start, why)) << why;
  std::ofstream(tmp.path / "start.bin", std::ios::binary).write(reinterpret_cast<const char*>(start.data()), 512);
  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(PAGERSIM_BINARY, {"--map", map.string(), "--model", "KP-100", "--image",
                                          (tmp.path / "start.bin").string(), "--save",
                                          (tmp.path / "saved.bin").string()}));

  const std::string env = "HOME=" + ShellQuote(home.string()) + " XDG_CONFIG_HOME=" +
                          ShellQuote((home / "config").string()) + " KORVANDEL_BACKUP_DIR=" +
                          ShellQuote(backups.string()) + " KORVANDEL_COM1=" + ShellQuote(sim.Terminal()) + " ";
  TmuxSession t("korv_edit_diff");
  if (!t.Start(RestoreReport(env + ShellQuote(KORVANDEL_BINARY) + " -W0"), tmp.path.string()))
    GTEST_SKIP() << "tmux cannot open a terminal here";

  std::string s;
  auto step = [&](const std::string& wait, const std::string& keys) { return t.WaitThenKeys(wait, keys, &s); };
  ASSERT_TRUE(step("KESTREL.ROM", "Down Enter")) << s;
  ASSERT_TRUE(step("Model Select", "Enter")) << s;
  ASSERT_TRUE(step("Connect your pager", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F1")) << s;
  ASSERT_TRUE(step(" Read ", "Enter")) << s;
  ASSERT_TRUE(step("Successful", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F4")) << s;
  ASSERT_TRUE(step("MENU", "Enter")) << s;  // System Functions
  ASSERT_TRUE(t.WaitForScreen({"Set Data", "System Functions", "OFF"}, {}, &s)) << s;
  t.Keys("Left Enter");  // Beep: from ON to OFF
  ASSERT_TRUE(t.WaitFor("FirstMenu", &s)) << s;
  t.Keys("F10");
  ASSERT_TRUE(step("Exit", "F2")) << s;
  ASSERT_TRUE(step(" Write-Function data ", "Enter")) << s;
  ASSERT_TRUE(step("ROM Write completed", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F10")) << s;
  ASSERT_TRUE(step(" Quit ", "Enter")) << s;
  ExpectTerminalRestored(t, 0, "Exit");
  if (HasFatalFailure()) return;

  const std::string backup = BackupOf(backups, "read");
  ASSERT_FALSE(backup.empty()) << "no read backup in " << backups;

  setenv("HOME", home.c_str(), 1);
  setenv("KORVANDEL_BACKUP_DIR", backups.c_str(), 1);
  const ToolRun r = RunTool(ROMTOOL_BINARY, {"diff", map.string(), "KP-100", backup, "--port", sim.Terminal(),
                                             "--byte-delay", "0", "--timeout", "2"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "System Functions / Beep: ON -> OFF\n");

  // The pager's memory as saved tells the same, file against file.
  ASSERT_EQ(sim.Stop(), 0);
  const ToolRun saved = RunTool(ROMTOOL_BINARY, {"diff", map.string(), "KP-100", backup,
                                                 (tmp.path / "saved.bin").string()});
  EXPECT_EQ(saved.status, 1) << saved.err;
  EXPECT_EQ(saved.out, r.out);
}

}  // namespace
}  // namespace korv::test
