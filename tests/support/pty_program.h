#pragma once
// korvandel on a pseudo-terminal of its own, talking to pagersim: the whole program
// as the technician runs it, with the terminal output read as it streams (control
// sequences taken out), so a test sees what was on the screen while a job ran.
//
//   PtyRun run;
//   const std::string peer = run.StartPager({});
//   ASSERT_TRUE(run.StartTool(peer, {"-W0"}));
//   ASSERT_TRUE(run.ToMainScreen()) << run.screen->Tail();
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pagersim_process.h"

namespace korv::test {

namespace fs = std::filesystem;

using SteadyClock = std::chrono::steady_clock;

// korvandel on its own terminal; killed and reaped when the test leaves early.
struct Child {
  pid_t pid = -1;
  int fd = -1;  // the controlling side of its terminal
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
  // Exit status, or -1 when it did not end in time.
  int Wait(int seconds) {
    const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
    while (SteadyClock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(20000);
    }
    return -1;
  }
};

// The screen stream of the program with its control sequences taken out: enough to
// find the texts it shows.
class Screen {
 public:
  explicit Screen(int fd) : fd_(fd) {}
  // Waits until `text` appears after the last text found; false after `seconds`.
  // *between gets what the program showed from the last text found up to this one.
  bool WaitFor(const std::string& text, int seconds = 30, std::string* between = nullptr) {
    const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const size_t at = plain_.find(text, from_);
      if (at != std::string::npos) {
        if (between) *between = plain_.substr(from_, at - from_);
        from_ = at + text.size();
        return true;
      }
      if (SteadyClock::now() >= end) return false;
      Pump(50);
    }
  }
  // Whether `text` appears after the last text found in everything the program wrote:
  // for once it has ended, when its terminal holds all it will ever show.
  bool ShowedAfterExit(const std::string& text) {
    while (Pump(0)) {
    }
    return plain_.find(text, from_) != std::string::npos;
  }
  void Send(const std::string& keys) {
    Pump(0);
    (void)!write(fd_, keys.data(), keys.size());
  }
  std::string Tail() const { return plain_.substr(plain_.size() > 2000 ? plain_.size() - 2000 : 0); }

 private:
  // Takes what the program has written, waiting up to ms for it; false when nothing came.
  bool Pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) Take(static_cast<unsigned char>(buf[i]));
    return n > 0;
  }
  void Take(unsigned char c) {
    switch (state_) {
      case kText:
        if (c == 0x1B) state_ = kEscape;
        else if (c >= 0x20 || c == '\n') plain_ += static_cast<char>(c);
        else plain_ += ' ';
        return;
      case kEscape:
        state_ = c == '[' ? kCsi : (c == '(' || c == ')' || c == 'O') ? kOneMore : kText;
        return;
      case kCsi:
        if (c >= 0x40 && c <= 0x7E) state_ = kText, plain_ += ' ';
        return;
      case kOneMore:
        state_ = kText;
        return;
    }
  }
  enum { kText, kEscape, kCsi, kOneMore } state_ = kText;
  int fd_;
  std::string plain_;
  size_t from_ = 0;
};

// Key sequences as an xterm sends them.
inline constexpr const char* kDown = "\033[B";
inline constexpr const char* kEnter = "\r";
inline constexpr const char* kF1 = "\033OP";
inline constexpr const char* kF2 = "\033OQ";
inline constexpr const char* kF3 = "\033OR";
inline constexpr const char* kF10 = "\033[21~";

// One run: a scratch directory with an example map, pagersim on its pseudo-terminal,
// and korvandel on a terminal of its own whose first port slot leads to the pager.
// Members end in reverse: korvandel first, then the pager, then the directory.
struct PtyRun {
  std::string korvandel;
  std::string pagersim;
  TempDir tmp{"korv_pty_run"};
  fs::path dir = tmp.path;
  std::string mapFile = "KESTREL.ROM";
  std::string saved;
  // Set for the program besides the port and the terminal ("NAME=value").
  std::vector<std::string> environment;
  PagersimProcess sim;
  Child tool;
  std::unique_ptr<Screen> screen;

  PtyRun(std::string korvandelBinary, std::string pagersimBinary)
      : korvandel(std::move(korvandelBinary)), pagersim(std::move(pagersimBinary)) {
    if (dir.empty()) return;  // Ready() says so
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / mapFile, dir / mapFile);
    saved = (dir / "saved.bin").string();
  }
  bool Ready() const { return !dir.empty(); }

  // The path of pagersim's terminal, or empty when it did not start.
  std::string StartPager(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--map", (dir / mapFile).string(), "--model", "KP-100", "--save", saved};
    args.insert(args.end(), extra.begin(), extra.end());
    return sim.Start(pagersim, std::move(args)) ? sim.Terminal() : std::string();
  }

  bool StartTool(const std::string& peer, std::vector<std::string> options) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    tool.pid = forkpty(&tool.fd, nullptr, nullptr, &ws);
    if (tool.pid < 0) return false;
    if (tool.pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("KORVANDEL_COM1", peer.c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (std::string& e : environment) putenv(e.data());
      std::vector<char*> argv;
      std::string name = "korvandel";
      argv.push_back(name.data());
      for (std::string& o : options) argv.push_back(o.data());
      argv.push_back(nullptr);
      execv(korvandel.c_str(), argv.data());
      _exit(127);
    }
    screen = std::make_unique<Screen>(tool.fd);
    return true;
  }

  // Waits for `wait` on the tool's screen, then types `keys`.
  bool Step(const std::string& wait, const std::string& keys) {
    if (!screen->WaitFor(wait)) return false;
    screen->Send(keys);
    return true;
  }

  // Up to the main screen: the picker lists ../ first, one model, the connect screen.
  bool ToMainScreen() {
    return Step(mapFile, std::string(kDown) + kEnter) && Step("Model Select", kEnter) &&
           Step("Connect your pager", kEnter) && screen->WaitFor("Exit");
  }

  std::vector<uint8_t> SavedImage() const { return FileBytes(saved); }
};

}  // namespace korv::test
