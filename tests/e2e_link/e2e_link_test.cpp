// The real korvandel against the real pagersim over a pseudo-terminal: pick the map and
// model, connect, Write-All, Read, Write-Function, quit. pagersim's saved image must
// hold exactly the image the map's defaults encode to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RWROM/decode.h"
#include "RWROM/encode.h"
#include "RWROM/image.h"
#include "rommap/reader.h"
#include "ui/sink.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kKorvandel = std::string(KORV_BINARY_DIR) + "/tools/korvandel/korvandel";
const std::string kPagersim = std::string(KORV_BINARY_DIR) + "/tools/pagersim/pagersim";

constexpr const char* kDown = "\033[B";
constexpr const char* kEnter = "\r";
constexpr const char* kF1 = "\033OP";
constexpr const char* kF2 = "\033OQ";
constexpr const char* kF3 = "\033OR";
constexpr const char* kF10 = "\033[21~";

// A child process; killed and reaped when the test leaves early.
struct Child {
  pid_t pid = -1;
  int fd = -1;  // its terminal (korvandel) or the read end of its standard output (pagersim)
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

std::string ReadLine(int fd, int seconds) {
  std::string line;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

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

TEST(EndToEnd, ConnectWriteReadWriteAgainstPagersim) {
  ASSERT_TRUE(fs::exists(kKorvandel)) << kKorvandel;
  ASSERT_TRUE(fs::exists(kPagersim)) << kPagersim;
  const fs::path dir = fs::temp_directory_path() / ("korv_e2e_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string mapFile = "KESTREL.ROM";
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / mapFile, dir / mapFile);
  const std::string saved = (dir / "saved.bin").string();

  // The pager, with its memory erased, on a pseudo-terminal of its own.
  Child sim;
  {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    sim.pid = fork();
    ASSERT_GE(sim.pid, 0);
    if (sim.pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      const std::string map = (dir / mapFile).string();
      execl(kPagersim.c_str(), "pagersim", "--map", map.c_str(), "--model", "KP-100", "--save", saved.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    sim.fd = out[0];
  }
  const std::string peer = ReadLine(sim.fd, 10);
  ASSERT_FALSE(peer.empty()) << "pagersim printed no terminal";

  // The tool on a terminal of 80 x 25, its first port slot leading to the pager.
  Child tool;
  {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    tool.pid = forkpty(&tool.fd, nullptr, nullptr, &ws);
    ASSERT_GE(tool.pid, 0);
    if (tool.pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("KORVANDEL_COM1", peer.c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(kKorvandel.c_str(), "korvandel", "-W0", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  Screen screen(tool.fd);
  auto step = [&](const std::string& wait, const std::string& keys) {
    const bool seen = screen.WaitFor(wait);
    if (seen) screen.Send(keys);
    return seen;
  };

  ASSERT_TRUE(step(mapFile, std::string(kDown) + kEnter)) << screen.Tail();  // the picker lists ../ first
  ASSERT_TRUE(step("Model Select", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Connect your pager", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Exit", kF3)) << screen.Tail();
  ASSERT_TRUE(step(" Write-All data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Exit", kF1)) << screen.Tail();
  ASSERT_TRUE(step(" Read ", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Successful", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Exit", kF2)) << screen.Tail();
  ASSERT_TRUE(step(" Write-Function data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(tool.Wait(20), 0) << screen.Tail();

  kill(sim.pid, SIGTERM);
  EXPECT_EQ(sim.Wait(10), 0);

  std::ifstream in(saved, std::ios::binary);
  const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::array<uint8_t, kRomSize> expected{};
  ASSERT_TRUE(ExpectedImage((dir / mapFile).string(), &expected));
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korv::test
