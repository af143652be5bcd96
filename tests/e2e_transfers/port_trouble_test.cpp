// A port that cannot be opened and a port that goes away while the program runs: the
// real program in tmux, what it shows and what it leaves on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/pagersim_process.h"
#include "support/tmux_session.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Program(const std::string& port, const fs::path& dir) {
  return "TERM=xterm KORVANDEL_BACKUP_DIR=" + ShellQuote((dir / "backups").string()) +
         " KORVANDEL_COM1=" + ShellQuote(port) + " " + ShellQuote(KORV_KORVANDEL) + " -W1";
}

TEST(PortTrouble, APortThatCannotOpenEndsWithStatusOneTheReasonAndTheDevices) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp("korv_e2e_port");
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", tmp.path / "KESTREL.ROM");
  std::ofstream(tmp.path / "plain-file") << "not a device";
  const struct {
    std::string port;
    std::string reason;
  } cases[] = {
      {(tmp.path / "no-such-tty").string(), "no such device"},
      {(tmp.path / "plain-file").string(), "not a serial device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    TmuxSession t("korv_e2e_port");
    ASSERT_TRUE(t.Start(RestoreReport(Program(c.port, tmp.path)), tmp.path.string()));
    std::string screen;
    ASSERT_TRUE(t.WaitFor("KESTREL.ROM    ", &screen)) << screen;
    t.Keys("Down Enter");
    ASSERT_TRUE(t.WaitFor("Memory Empty (Rs Buffer)", &screen)) << screen;
    t.Keys("Enter");
    ExpectTerminalRestored(t, 1, "Memory Empty");
    ASSERT_TRUE(t.WaitFor(" END", &screen));
    EXPECT_NE(screen.find("korvandel: " + c.port + ": " + c.reason), std::string::npos) << screen;
    EXPECT_TRUE(screen.find("korvandel: serial devices present") != std::string::npos ||
                screen.find("korvandel: no serial devices found") != std::string::npos)
        << screen;
  }
}

TEST(PortTrouble, APortThatGoesAwayIsSeenAtOnceNowAndLaterAndNamedAtExit) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp("korv_e2e_port");
  const fs::path map = tmp.path / "KESTREL.ROM";
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", map);
  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", "KP-100"}));
  const std::string device = sim.Terminal();
  TmuxSession t("korv_e2e_port");
  ASSERT_TRUE(t.Start(RestoreReport(Program(device, tmp.path)), tmp.path.string()));
  std::string screen;
  ASSERT_TRUE(t.WaitFor("KESTREL.ROM    ", &screen)) << screen;
  t.Keys("Down Enter");
  ASSERT_TRUE(t.WaitFor("KP-100", &screen)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("HIT ANY KEY", &screen)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  // The adapter is pulled while Write-All runs: the pager's end of the line closes.
  t.Keys("F3");
  ASSERT_TRUE(t.WaitFor(" Write-All data ", &screen)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Programming all data to Pager", &screen)) << screen;
  sim.Stop();
  // Well inside the 10 s a time-out would take.
  ASSERT_TRUE(t.WaitFor("Serial port gone: " + device, &screen, 3s)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Return to ID set screen", &screen, 3s)) << screen;
  EXPECT_NE(screen.find("FAILED !! Cannot write code data"), std::string::npos) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  // A later operation says so at once instead of waiting.
  t.Keys("F1");
  ASSERT_TRUE(t.WaitFor(" Read ", &screen)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Serial port gone: " + device, &screen, 3s)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("FAILED !! Reading data error", &screen, 3s)) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  t.Keys("F10");
  ASSERT_TRUE(t.WaitFor(" Quit ", &screen)) << screen;
  t.Keys("Enter");
  ExpectTerminalRestored(t, 0, "[POCSAG MODE]");
  const std::string out = t.Tmux("capture-pane -p -J -t k");  // long lines joined
  EXPECT_NE(out.find("korvandel: " + device + ": "), std::string::npos) << out;
  EXPECT_NE(out.find("(unplugged?)"), std::string::npos) << out;
  // The write it cut off, once: the Read after it found the port gone and sent nothing.
  const std::string cut = "korvandel: Write-All was interrupted: the pager may hold partial data.";
  ASSERT_NE(out.find(cut), std::string::npos) << out;
  EXPECT_EQ(out.find(cut, out.find(cut) + 1), std::string::npos) << out;
  EXPECT_NE(out.find("korvandel: the image that was being written: " + (tmp.path / "backups").string() + "/KP-100."),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace korv::test
