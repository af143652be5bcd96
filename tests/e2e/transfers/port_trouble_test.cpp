// A port that cannot be opened and a port that goes away while the program runs: the
// real program in tmux, what it shows and what it leaves on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/transfers/kestrel_tool.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PortTrouble, APortThatCannotOpenEndsWithStatusOneTheReasonAndTheDevices) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir files("korv_e2e_port");
  std::ofstream(files.path / "plain-file") << "not a device";
  const struct {
    std::string port;
    std::string reason;
  } cases[] = {
      {(files.path / "no-such-tty").string(), "no such device"},
      {(files.path / "plain-file").string(), "not a serial device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    KestrelTool tool;
    ASSERT_TRUE(tool.Start("-W1", c.port));
    const TmuxSession& t = tool.term;
    std::string screen;
    ASSERT_TRUE(t.WaitFor("KESTREL.ROM    ", &screen)) << screen;
    ASSERT_TRUE(Play(t, {{TermStep::Keys, "Down Enter", "Memory Empty (Rs Buffer)"}, {TermStep::Keys, "Enter", ""}}));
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
  KestrelTool tool;
  ASSERT_TRUE(tool.Start("-W1"));
  const std::string device = tool.sim.Terminal();
  ASSERT_TRUE(tool.ToConnectScreen());
  const TmuxSession& t = tool.term;
  // The adapter is pulled while Write-All runs: the pager's end of the line closes.
  ASSERT_TRUE(Play(t, {
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F3", " Write-All data "},
      {TermStep::Keys, "Enter", "Programming all data to Pager"},
  }));
  tool.sim.Stop();
  // Inside the 10 s a time-out would take (with room for a loaded machine); and a later
  // operation says so at once instead of waiting.
  ASSERT_TRUE(Play(t, {
      {TermStep::Keys, "", "Serial port gone: " + device, 6s},
      {TermStep::Keys, "Enter", "FAILED !! Cannot write code data", 6s},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F1", " Read "},
      {TermStep::Keys, "Enter", "Serial port gone: " + device, 6s},
      {TermStep::Keys, "Enter", "FAILED !! Reading data error", 6s},
      {TermStep::Keys, "Enter", "F1  Read"},
  }));
  std::string screen;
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
  EXPECT_NE(out.find("korvandel: the image that was being written: " + tool.backups.string() + "/KP-100."),
            std::string::npos)
      << out;
}

// -E with the device missing: the technician edits off-line, F1 Entry then tries the
// port and says why it failed, the edit is still on the screen, and F8 SAVE keeps it.
TEST(PortTrouble, AnEditOnlyStartWithoutItsDeviceKeepsTheEditsWhenThePortFails) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  KestrelTool tool;
  const std::string port = (tool.tmp.path / "no-such-tty").string();
  ASSERT_TRUE(tool.Start("-E", port));
  const TmuxSession& t = tool.term;
  std::string screen;
  ASSERT_TRUE(t.WaitFor("KESTREL.ROM    ", &screen)) << screen;
  ASSERT_TRUE(Play(t, {
      {TermStep::Keys, "Down Enter", "KP-100"},
      {TermStep::Keys, "Enter", "F1  Entry"},
      // Address 1 becomes 1000000.
      {TermStep::Keys, "Enter", "Edit Data"},
      {TermStep::Keys, "Enter", "Data(0000008~2097151):"},
      {TermStep::Type, "1000000", ""},
      {TermStep::Keys, "Enter", "Address Display"},
      {TermStep::Keys, "Enter", "Address 1     1000000 *"},
      // Leaving the edit-only start opens the port.
      {TermStep::Keys, "F1", " Memory Empty (Rs Buffer)"},
      {TermStep::Keys, "Enter", port + ": no such device"},
  }));
  t.Keys("Enter");
  // Back on the edit-only screen with the edit, no box left over.
  ASSERT_TRUE(t.WaitForScreen({"F1  Entry", "Address 1     1000000 *", "F8  File"}, {"O.K.", "no such device"}, &screen))
      << screen;
  ASSERT_TRUE(Play(t, {
      {TermStep::Keys, "F8", "SAVE    LOAD"},
      {TermStep::Keys, "Enter", "Enter file name"},
      {TermStep::Type, "kept.dat", ""},
      {TermStep::Keys, "Enter", "Successful"},
      {TermStep::Keys, "Enter", "F1  Entry"},
  }));
  const std::string plain = (tool.tmp.path / "kept.txt").string();
  const std::string unscrambled = CommandOutput(ShellQuote(KORV_ROMTOOL) + " unscramble " +
                                                ShellQuote((tool.tmp.path / "KEPT.DAT").string()) + " " +
                                                ShellQuote(plain) + " 2>&1 && cat " + ShellQuote(plain));
  EXPECT_NE(unscrambled.find("\nID1:1000000\r\n"), std::string::npos) << unscrambled;
  EXPECT_FALSE(std::filesystem::exists(port));
}

}  // namespace
}  // namespace korv::test
