// The real program in a real terminal: tmux runs it detached at 80 x 25, keys go in
// with send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs the command through a shell and collects what it prints to standard output. The exit status
// is dropped, and a popen that fails gives an empty string, so callers judge by the text alone.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Closes the quotes around each single quote in the text: it's becomes 'it'\''s', which the shell
// reads back as one word.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TmuxTerminal {
 public:
  // The process id in the socket name gives this run a tmux server of its own, so kill-server in
  // the destructor leaves other tmux sessions alone.
  TmuxTerminal() : socket_("korv_e2e_" + std::to_string(getpid())) {}
  ~TmuxTerminal() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const { return Output("tmux -L " + socket_ + " " + args + " 2>&1"); }
  void Start(const std::string& dir, int cols, int rows, const std::string& shellCommand) const {
    // Quoted once for the shell that popen starts; tmux then receives the command line whole and
    // has a second shell run it inside the pane.
    Tmux("new-session -d -s k -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " + Quote(dir) +
         " " + Quote(shellCommand));
  }
  // The arguments are pasted into a shell line, so && belongs to the shell: "up" is printed only
  // when has-session succeeds.
  bool Running() const { return Tmux("has-session -t k && echo up").find("up") != std::string::npos; }
  std::string Screen() const { return Tmux("capture-pane -p -t k"); }
  void Keys(const std::string& keys) const { Tmux("send-keys -t k " + keys); }
  std::string Format(const std::string& f) const { return Tmux("display-message -p -t k " + Quote(f)); }

  // Waits until the screen shows `text`; the last screen in *seen.
  bool WaitFor(const std::string& text, std::string* seen = nullptr, int ms = 20000) const {
    // Only the sleeps are counted. The default 20000 ms means up to 400 captures, and the time
    // tmux takes for them comes on top.
    for (int waited = 0; waited < ms; waited += 50) {
      std::string s = Screen();
      if (seen) *seen = s;
      if (s.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(KORVANDEL_BINARY)) << KORVANDEL_BINARY;
    std::string templ = (fs::temp_directory_path() / "korv_e2e_XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer.
    dir_ = mkdtemp(templ.data());
    // One name in capitals, one in lower case and one that is no ROM, to show what the picker
    // lists.
    for (const char* name : {"PAGER1.ROM", "pager2.rom", "notes.txt"}) std::ofstream(dir_ + "/" + name) << "x\n";
  }
  void TearDown() override {
    // dir_ is still empty when SetUp skipped or failed before making the directory.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program in a cols x rows terminal. After it the shell reports its exit
  // status and the terminal modes it left behind, and stays.
  void Start(int cols, int rows, const std::string& environment = "") {
    t_.Start(dir_, cols, rows,
             "LANG=C.UTF-8 " + environment + " " + Quote(KORVANDEL_BINARY) +
                 "; echo KORV_EXIT=$?; echo KORV_MODES: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e echo -e -echo -e "
                 "icanon -e -icanon) END; sleep 60");
    // A missing session means tmux itself could not start.
    if (!t_.Running()) GTEST_SKIP() << "tmux cannot open a terminal here";
  }

  void ExpectRestored(const std::string& status) {
    std::string screen;
    // The newline makes the status match whole: "1" would not be satisfied by 143.
    ASSERT_TRUE(t_.WaitFor("KORV_EXIT=" + status + "\n", &screen)) << screen;
    // END is printed last, so the modes before it are complete once it shows.
    ASSERT_TRUE(t_.WaitFor(" END", &screen)) << screen;
    // Echo and line mode are back, the program's screen is gone, the cursor shows.
    const std::string modes = screen.substr(screen.find("KORV_MODES:"));
    // The leading space keeps "-icanon" from passing as "icanon".
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo"), std::string::npos) << modes;
    EXPECT_EQ(screen.find("Filename"), std::string::npos) << screen;
    EXPECT_EQ(t_.Format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t_.Format("#{cursor_flag}"), "1\n");
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; on a time-out
  // the caller gets the last screen seen.
  std::string AtPicker() {
    std::string screen;
    EXPECT_TRUE(t_.WaitFor("Filename", &screen)) << screen;
    return screen;
  }

  std::string dir_;
  TmuxTerminal t_;
};

TEST_F(EndToEnd, TitlePickerQuitAndCleanExit) {
  Start(80, 25);
  std::string screen;
  EXPECT_TRUE(t_.WaitFor("KORVANDEL", &screen)) << screen;
  screen = AtPicker();
  EXPECT_NE(screen.find("files          date        time"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PAGER1.ROM"), std::string::npos) << screen;
  EXPECT_NE(screen.find("pager2.rom"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("notes.txt"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("KORVANDEL"), std::string::npos) << screen;
  EXPECT_EQ(t_.Format("#{alternate_on}"), "1\n");

  t_.Keys("Escape");  // the list gives way to the path field
  // Nothing on the screen is waited for here, so the pause gives the first Escape time to act
  // before the second arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t_.Keys("Escape");  // the picker gives up: the quit prompt
  ASSERT_TRUE(t_.WaitFor(" Quit ", &screen)) << screen;
  EXPECT_NE(screen.find("OK    CANCEL"), std::string::npos) << screen;

  t_.Keys("Enter");
  ExpectRestored("0");
}

// The simulated pager on a pseudo-terminal, for as long as the test runs.
class PagerSim {
 public:
  PagerSim(const std::string& map, const std::string& model) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl(PAGERSIM_BINARY, PAGERSIM_BINARY, "--map", map.c_str(), "--model", model.c_str(), nullptr);
      // Reached only if execl fails. _exit skips the exit handlers and stdio buffers that the
      // child inherited from the test.
      _exit(127);
    }
    // While the parent held a write end, the read below would never see end of file if the child
    // died without printing a line. As it is, device_ just stays empty.
    close(out[1]);
    // Its first line names the terminal to open.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') device_.push_back(c);
    close(out[0]);
  }
  ~PagerSim() {
    // pid_ is -1 after a failed pipe or fork, and kill with -1 would signal every process the user
    // may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& device() const { return device_; }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

TEST_F(EndToEnd, SampleMapModelSelectionAndConnection) {
  if (std::string(PAGERSIM_BINARY).empty() || !fs::exists(PAGERSIM_BINARY)) GTEST_SKIP() << "no pager simulator";
  // The picker and the simulator both use this copy of the map.
  fs::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM", dir_ + "/KESTREL.ROM");
  PagerSim pager(dir_ + "/KESTREL.ROM", "KP-200");
  ASSERT_FALSE(pager.device().empty());
  Start(80, 25, "KORVANDEL_COM1=" + Quote(pager.device()));

  std::string screen = AtPicker();
  ASSERT_NE(screen.find("KESTREL.ROM"), std::string::npos) << screen;
  t_.Keys("Down");  // past ".."
  t_.Keys("Enter");
  ASSERT_TRUE(t_.WaitFor("Model Select", &screen)) << screen;
  EXPECT_NE(screen.find("KP-100"), std::string::npos) << screen;
  EXPECT_NE(screen.find("KP-300V"), std::string::npos) << screen;
  t_.Keys("Down");
  t_.Keys("Enter");
  ASSERT_TRUE(t_.WaitFor("Connect your pager", &screen)) << screen;
  t_.Keys("Space");
  ASSERT_TRUE(t_.WaitFor("Ver.6.71", &screen)) << screen;  // connected: the main screen
  EXPECT_NE(screen.find("KESTREL.ROM"), std::string::npos) << screen;
  t_.Keys("F10");
  ASSERT_TRUE(t_.WaitFor(" Quit ", &screen)) << screen;
  t_.Keys("Enter");
  ExpectRestored("0");
}

TEST_F(EndToEnd, SigtermRestoresTheTerminal) {
  Start(80, 25);
  AtPicker();
  // The pane's process is the shell, and the program is its child. Signalling the child leaves the
  // shell alive to print the report.
  const std::string shell = t_.Format("#{pane_pid}");
  const std::string program = Output("pgrep -P " + shell.substr(0, shell.find('\n')));
  ASSERT_FALSE(program.empty());
  Output("kill -TERM " + program.substr(0, program.find('\n')));
  // 128 + 15, the shell's status for a process ended by SIGTERM.
  ExpectRestored("143");
}

TEST_F(EndToEnd, TooSmallTerminalEndsWithTheVideoModeMessage) {
  Start(70, 20);
  std::string screen;
  ASSERT_TRUE(t_.WaitFor("80 x 25", &screen)) << screen;
  t_.Keys("Escape");
  ExpectRestored("0");
  // Checked after the restore, so the message has to be on the normal screen, where it outlasts
  // the program.
  ASSERT_TRUE(t_.WaitFor("*** VIDEO MODE SETTING ERROR!! ***", &screen)) << screen;
}

}  // namespace
