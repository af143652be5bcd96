// The real program in a real terminal: tmux runs it detached at 80 x 25, keys go in
// with send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/serial_port.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using korv::test::CommandOutput;
using korv::test::ExpectTerminalRestored;
using korv::test::HaveTmux;
using korv::test::PagersimProcess;
using korv::test::RestoreReport;
using korv::test::ShellQuote;
using korv::test::TempDir;
using korv::test::TmuxSession;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(KORVANDEL_BINARY)) << KORVANDEL_BINARY;
    ASSERT_FALSE(tmp_.path.empty()) << "no scratch directory";
    dir_ = tmp_.path.string();
    for (const char* name : {"PAGER1.ROM", "pager2.rom", "notes.txt"}) std::ofstream(dir_ + "/" + name) << "x\n";
  }

  // Runs the program in a cols x rows terminal; the shell reports what it left behind.
  void Start(int cols, int rows, const std::string& environment = "") {
    if (!t_.Start(RestoreReport(environment + " " + ShellQuote(KORVANDEL_BINARY)), dir_, cols, rows))
      GTEST_SKIP() << "tmux cannot open a terminal here";
  }

  void ExpectRestored(int status) { ExpectTerminalRestored(t_, status, "Filename"); }

  // Esc leaves the list for the path field, Esc there gives up, OK in the quit prompt
  // ends the program.
  void QuitFromPicker() {
    t_.Keys("Escape");
    // The path field shows its cursor once it has the keys (the list hides it).
    ASSERT_TRUE(t_.WaitForFormat("#{cursor_flag}", "1")) << t_.Screen();
    t_.Keys("Escape");
    std::string screen;
    ASSERT_TRUE(t_.WaitForScreen({" Quit ", "OK    CANCEL"}, {}, &screen)) << screen;
    t_.Keys("Enter");
    ExpectRestored(0);
  }

  // A 70 x 20 terminal: the program asks for a larger one. False when skipped or not asked.
  bool StartTooSmall() {
    Start(70, 20);
    if (IsSkipped()) return false;
    std::string screen;
    EXPECT_TRUE(t_.WaitFor("80 x 25", &screen)) << screen;
    return !HasFailure();
  }

  // Waits for the list itself, not only its heading: a capture can land between the
  // frame and the names.
  std::string AtPicker(const std::string& listed = "pager2.rom") {
    std::string screen;
    EXPECT_TRUE(t_.WaitForScreen({"Filename", listed}, {}, &screen)) << screen;
    return screen;
  }

  // Declared before the session, so the terminal server ends before its directory goes.
  TempDir tmp_{"korv_e2e"};
  std::string dir_;
  TmuxSession t_;
};

TEST_F(EndToEnd, TitlePickerQuitAndCleanExit) {
  Start(80, 25);
  if (IsSkipped()) return;
  std::string screen;
  EXPECT_TRUE(t_.WaitFor("KORVANDEL", &screen)) << screen;
  // One capture with the whole picker (the frame in box glyphs, top and bottom) and
  // neither the other file nor the title.
  EXPECT_TRUE(t_.WaitForScreen({"Filename", "files          date        time", "PAGER1.ROM", "pager2.rom",
                                "\u2554\u2550\u2550", "\u255a\u2550\u2550"},
                               {"notes.txt", "KORVANDEL"}, &screen))
      << screen;
  EXPECT_EQ(t_.Format("#{alternate_on}"), "1");

  QuitFromPicker();
}

TEST_F(EndToEnd, SampleMapModelSelectionAndConnection) {
  if (std::string(PAGERSIM_BINARY).empty() || !fs::exists(PAGERSIM_BINARY)) GTEST_SKIP() << "no pager simulator";
  fs::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM", dir_ + "/KESTREL.ROM");
  PagersimProcess pager;  // the simulated pager, for as long as the test runs
  ASSERT_TRUE(pager.Start(PAGERSIM_BINARY, {"--map", dir_ + "/KESTREL.ROM", "--model", "KP-200"}));
  Start(80, 25, "KORVANDEL_COM1=" + ShellQuote(pager.Terminal()));
  if (IsSkipped()) return;

  std::string screen = AtPicker("KESTREL.ROM");
  t_.Keys("Down");  // past ".."
  t_.Keys("Enter");
  ASSERT_TRUE(t_.WaitForScreen({"Model Select", "KP-100", "KP-300V"}, {}, &screen)) << screen;
  t_.Keys("Down");
  t_.Keys("Enter");
  ASSERT_TRUE(t_.WaitFor("Connect your pager", &screen)) << screen;
  t_.Keys("Space");
  ASSERT_TRUE(t_.WaitForScreen({"Ver.6.71", "KESTREL.ROM"}, {}, &screen)) << screen;  // connected: the main screen
  t_.Keys("F10");
  ASSERT_TRUE(t_.WaitFor(" Quit ", &screen)) << screen;
  t_.Keys("Enter");
  ExpectRestored(0);
  EXPECT_EQ(pager.Stop(), 0);
}

// A signal from outside or Ctrl-C at the keyboard: the terminal comes back and the
// program ends as the signal ends it.
TEST_F(EndToEnd, SignalsRestoreTheTerminal) {
  struct Case {
    const char* name;
    bool fromKeyboard;
    int status;
  };
  for (const Case& c : {Case{"SIGTERM", false, 128 + SIGTERM}, Case{"Ctrl-C", true, 128 + SIGINT}}) {
    SCOPED_TRACE(c.name);
    Start(80, 25);
    if (IsSkipped()) return;
    AtPicker();
    if (c.fromKeyboard) {
      t_.Keys("C-c");
    } else {
      const std::string program = CommandOutput("pgrep -P " + t_.Format("#{pane_pid}"));
      ASSERT_FALSE(program.empty());
      CommandOutput("kill -TERM " + program.substr(0, program.find('\n')));
    }
    ExpectRestored(c.status);
    t_.Tmux("kill-session -t k");
  }
}

TEST_F(EndToEnd, TooSmallTerminalEndsWithTheVideoModeMessage) {
  if (!StartTooSmall()) return;
  std::string screen;
  t_.Keys("Escape");
  ExpectRestored(0);
  ASSERT_TRUE(t_.WaitFor("*** VIDEO MODE SETTING ERROR!! ***", &screen)) << screen;
}

TEST_F(EndToEnd, TerminalEnlargedInTimeGoesOnToTheTitleAndPicker) {
  if (!StartTooSmall()) return;
  std::string screen;
  t_.Tmux("resize-window -t k -x 80 -y 25");
  EXPECT_TRUE(t_.WaitFor("KORVANDEL", &screen)) << screen;
  // The request is gone.
  EXPECT_TRUE(t_.WaitForScreen({"Filename", "PAGER1.ROM", "pager2.rom"}, {"80 x 25"}, &screen)) << screen;
  QuitFromPicker();
}

// A serial device that tells whether anybody opened it since the watch began: the
// far end of a pseudo-terminal under an inotify watch.
class WatchedDevice {
 public:
  WatchedDevice() {
    std::string why;
    pty_ = korv::OpenPseudoTerminal(&why);
    if (!pty_) return;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, pty_->PeerPath().c_str(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~WatchedDevice() {
    if (fd_ >= 0) close(fd_);
  }
  WatchedDevice(const WatchedDevice&) = delete;
  WatchedDevice& operator=(const WatchedDevice&) = delete;

  bool Ready() const { return fd_ >= 0; }
  const std::string& Path() const { return pty_->PeerPath(); }
  // Whether an open was seen (the events are read once; later opens count again).
  bool Opened() {
    char events[4096];
    bool seen = false;
    while (read(fd_, events, sizeof events) > 0) seen = true;
    return seen;
  }

 private:
  std::unique_ptr<korv::PseudoTerminal> pty_;
  int fd_ = -1;
};

// A terminal that cannot show the screens is refused at once with what it lacks,
// before the port is touched; keys typed blind meanwhile (past the title, pick the map)
// would have opened the port. The same keys on a screen terminal do open it.
TEST_F(EndToEnd, TerminalThatCannotShowTheScreensIsRefusedBeforeThePort) {
  fs::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM", dir_ + "/KESTREL.ROM");
  struct Case {
    const char* term;  // the environment's TERM part
    const char* said;
  };
  const Case cases[] = {
      {"TERM=dumb", "korvandel: the terminal type 'dumb' (TERM) has no cursor addressing"},
      {"TERM=korv-no-such-terminal",
       "korvandel: the terminal type 'korv-no-such-terminal' (TERM) is not known here"},
      {"unset TERM;", "korvandel: TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    WatchedDevice device;
    ASSERT_TRUE(device.Ready()) << "no watched pseudo-terminal";
    Start(80, 25, std::string(c.term) + " KORVANDEL_COM1=" + ShellQuote(device.Path()));
    if (IsSkipped()) return;
    t_.Keys("Down");
    t_.Keys("Enter");
    std::string screen;
    const bool ended = t_.WaitFor("KORV_EXIT=1\n", &screen);
    EXPECT_TRUE(ended) << screen;
    // The keys typed blind echo before the text when the program starts slowly, so the
    // message may wrap at the margin.
    const std::string joined = t_.JoinedScreen();
    EXPECT_NE(joined.find(c.said), std::string::npos) << joined;
    EXPECT_EQ(screen.find("KORVANDEL"), std::string::npos) << "the title was drawn:\n" << screen;
    EXPECT_FALSE(device.Opened()) << "the port was opened";
    if (ended) ExpectTerminalRestored(t_, 1);
    t_.Tmux("kill-session -t k");
  }

  WatchedDevice device;
  ASSERT_TRUE(device.Ready());
  Start(80, 25, "TERM=xterm KORVANDEL_COM1=" + ShellQuote(device.Path()));
  if (IsSkipped()) return;
  AtPicker("KESTREL.ROM");
  EXPECT_FALSE(device.Opened()) << "opened before the map was chosen";
  t_.Keys("Down");
  t_.Keys("Enter");
  std::string screen;
  ASSERT_TRUE(t_.WaitForScreen({"Model Select", "KP-100"}, {}, &screen)) << screen;
  EXPECT_TRUE(device.Opened()) << "the watch saw no open";
  t_.Keys("Escape");
  ASSERT_TRUE(t_.WaitFor(" Quit ", &screen)) << screen;
  t_.Keys("Enter");
  ExpectRestored(0);
}

}  // namespace
