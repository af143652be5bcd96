// The real korvandel against the real pagersim over a pseudo-terminal: pick the map and
// model, connect, Write-All, Read, Write-Function, quit. pagersim's saved image must
// hold exactly the image the map's defaults encode to.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RWROM/decode.h"
#include "RWROM/encode.h"
#include "RWROM/image.h"
#include "platform/sink.h"
#include "rommap/reader.h"
#include "support/pagersim_process.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kKorvandel = KORVANDEL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;

constexpr const char* kDown = "\033[B";
constexpr const char* kEnter = "\r";
constexpr const char* kF1 = "\033OP";
constexpr const char* kF2 = "\033OQ";
constexpr const char* kF3 = "\033OR";
constexpr const char* kF10 = "\033[21~";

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
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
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
  bool WaitFor(const std::string& text, int seconds = 30) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const size_t at = plain_.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      if (Clock::now() >= end) return false;
      Pump(50);
    }
  }
  void Send(const std::string& keys) {
    Pump(0);
    (void)!write(fd_, keys.data(), keys.size());
  }
  std::string Tail() const { return plain_.substr(plain_.size() > 2000 ? plain_.size() - 2000 : 0); }

 private:
  void Pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) Take(static_cast<unsigned char>(buf[i]));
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

// The image the map's defaults encode to, as a write sends it.
bool ExpectedImage(const std::string& mapPath, std::array<uint8_t, kRomSize>* out) {
  RecordingSink sink;
  RomMapOptions options;
  options.defaultPassword = "0000";
  RomMap map;
  if (LoadRomMap(mapPath, options, sink, map) != 1) return false;
  RomImage image;
  image.rom.fill(0xFF);
  CodecTables tables;
  if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != 1) return false;
  StoreFunctionAreaChecksum(image);
  *out = image.rom;
  return true;
}

// One run: a scratch directory with the map, pagersim on its pseudo-terminal, and
// korvandel on a terminal of its own whose first port slot leads to the pager.
// Members end in reverse: korvandel first, then the pager, then the directory.
struct E2eRun {
  TempDir tmp{"korv_e2e_link"};
  fs::path dir = tmp.path;
  std::string mapFile = "KESTREL.ROM";
  std::string saved;
  PagersimProcess sim;
  Child tool;
  std::unique_ptr<Screen> screen;

  E2eRun() {
    if (dir.empty()) return;  // Ready() says so
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / mapFile, dir / mapFile);
    saved = (dir / "saved.bin").string();
  }
  bool Ready() const { return !dir.empty(); }

  // The path of pagersim's terminal, or empty when it did not start.
  std::string StartPager(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--map", (dir / mapFile).string(), "--model", "KP-100", "--save", saved};
    args.insert(args.end(), extra.begin(), extra.end());
    return sim.Start(kPagersim, std::move(args)) ? sim.Terminal() : std::string();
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
      std::vector<char*> argv;
      std::string name = "korvandel";
      argv.push_back(name.data());
      for (std::string& o : options) argv.push_back(o.data());
      argv.push_back(nullptr);
      execv(kKorvandel.c_str(), argv.data());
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

TEST(EndToEnd, ConnectWriteReadWriteAgainstPagersim) {
  ASSERT_TRUE(fs::exists(kKorvandel)) << kKorvandel;
  ASSERT_TRUE(fs::exists(kPagersim)) << kPagersim;
  E2eRun run;
  ASSERT_TRUE(run.Ready()) << "no scratch directory";
  const std::string peer = run.StartPager({});  // its memory erased
  ASSERT_FALSE(peer.empty()) << "pagersim printed no terminal";
  ASSERT_TRUE(run.StartTool(peer, {"-W0"}));
  Screen& screen = *run.screen;

  ASSERT_TRUE(run.ToMainScreen()) << screen.Tail();
  screen.Send(kF3);
  ASSERT_TRUE(run.Step(" Write-All data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF1)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Read ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Successful", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF2)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Write-Function data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(run.tool.Wait(20), 0) << screen.Tail();

  EXPECT_EQ(run.sim.Stop(), 0);
  const std::vector<uint8_t> got = run.SavedImage();
  std::array<uint8_t, kRomSize> expected{};
  ASSERT_TRUE(ExpectedImage((run.dir / run.mapFile).string(), &expected));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
}

// Through the ID-ROM read/writer, with a pager whose first record arrives damaged: the
// read fails with its text, nothing is written, and leaving hangs the read/writer up.
TEST(EndToEnd, ReaderModeAndADamagedRecord) {
  E2eRun run;
  ASSERT_TRUE(run.Ready()) << "no scratch directory";
  std::array<uint8_t, kRomSize> image{};
  ASSERT_TRUE(ExpectedImage((run.dir / run.mapFile).string(), &image));
  const std::string imageFile = (run.dir / "start.bin").string();
  std::ofstream(imageFile, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  const std::string peer = run.StartPager({"--reader", "--fault", "checksum@1", "--image", imageFile});
  ASSERT_FALSE(peer.empty()) << "pagersim printed no terminal";
  ASSERT_TRUE(run.StartTool(peer, {"-W0", "-XO"}));
  Screen& screen = *run.screen;

  ASSERT_TRUE(run.ToMainScreen()) << screen.Tail();
  screen.Send(kF1);
  ASSERT_TRUE(run.Step(" Read ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("FAILED !! Check sum error", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(run.tool.Wait(20), 0) << screen.Tail();
  EXPECT_FALSE(screen.WaitFor("NOT CONNECTED", 0)) << screen.Tail();

  EXPECT_EQ(run.sim.Stop(), 0);
  const std::vector<uint8_t> got = run.SavedImage();
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin(), image.end()));  // nothing was written
}

}  // namespace
}  // namespace korv::test
