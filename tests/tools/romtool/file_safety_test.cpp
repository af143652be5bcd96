// What romtool and pagersim do with the files they are given when those are not what
// they should be: a FIFO (refused at once, never waited on), a directory or a device
// in the place of a file, a symbolic link where a trace is to be made, a backup folder
// others may write to, a disk that will not take the file; and the files they make:
// private where they hold the pager's password, which the trace never shows.
// Each run has its own HOME, XDG_STATE_HOME and backup folder, and a time bound.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fifo_bound.h"
#include "tests/support/file_modes.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kRomtool = ROMTOOL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;
const std::string kKestrel = std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM";
constexpr const char* kModel = "KP-100";

// A scratch directory with the run's own home, state and backup folders.
struct Scratch {
  TempDir tmp{"korv_files_e2e"};
  fs::path dir = tmp.path;
  fs::path backups = dir / "backups";
  std::vector<std::string> Env(std::vector<std::string> extra = {}) const {
    std::vector<std::string> env = {"HOME=" + (dir / "home").string(), "XDG_STATE_HOME=" + (dir / "state").string(),
                                    "KORVANDEL_BACKUP_DIR=" + backups.string()};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }
  ToolRun Romtool(std::vector<std::string> args, std::vector<std::string> extra = {}) const {
    return RunTool(kRomtool, std::move(args), Env(std::move(extra)), 30);
  }
};

// The process's umask and file size limit while the object lives: what a program
// started meanwhile inherits (SIGXFSZ ignored, so a write past the limit fails with
// EFBIG as on a full disk instead of ending the program).
class Inherited {
 public:
  explicit Inherited(mode_t mask, rlim_t sizeLimit = RLIM_INFINITY) : mask_(umask(mask)) {
    getrlimit(RLIMIT_FSIZE, &limit_);
    if (sizeLimit != RLIM_INFINITY) {
      rlimit small = limit_;
      small.rlim_cur = sizeLimit;
      setrlimit(RLIMIT_FSIZE, &small);
      handler_ = signal(SIGXFSZ, SIG_IGN);
      limited_ = true;
    }
  }
  ~Inherited() {
    umask(mask_);
    if (limited_) {
      setrlimit(RLIMIT_FSIZE, &limit_);
      signal(SIGXFSZ, handler_);
    }
  }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;

 private:
  mode_t mask_;
  rlimit limit_{};
  sighandler_t handler_ = SIG_DFL;
  bool limited_ = false;
};

// Every input a command reads in the place of a FIFO, a directory or a device: refused
// at once with the reason (before, a FIFO kept the command waiting for ever).
TEST(RomtoolFiles, InputsThatAreNoRegularFileAreRefusedAtOnce) {
  Scratch s;
  const Fifo fifo(s.dir / "pipe");
  ASSERT_TRUE(fifo.made);
  fs::create_directory(s.dir / "sub");
  const std::string sub = (s.dir / "sub").string(), out = (s.dir / "out").string();
  const std::string isFifo = fifo.path + ": is a FIFO, not a regular file\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"check", fifo.path}, "CanNot File Open:" + isFifo},
      {{"lint", fifo.path}, "CanNot File Open:" + isFifo},
      {{"dump", fifo.path}, "CanNot File Open:" + isFifo},
      {{"check", sub}, "CanNot File Open:" + sub + ": is a directory, not a regular file\n"},
      {{"check", "/dev/null"}, "CanNot File Open:/dev/null: is a device, not a regular file\n"},
      {{"decode", kKestrel, kModel, fifo.path}, "romtool: cannot read " + isFifo},
      {{"encode", kKestrel, kModel, "/dev/null", out}, "romtool: cannot read /dev/null: is a device, not a regular file\n"},
      {{"apply", kKestrel, kModel, fifo.path, out}, "romtool: cannot read " + isFifo},
      {{"scramble", fifo.path, out}, "romtool: cannot read " + isFifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ToolRun r = s.Romtool(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(out));
  }
}

// romtool data onto a disk that will not take the file says the system's reason under
// the program's own message.
TEST(RomtoolFiles, ADataFileThatCannotBeWrittenSaysWhy) {
  Scratch s;
  // An image to decode: what a fresh KP-100 holds.
  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(kPagersim, {"--map", kKestrel, "--model", kModel, "--save", (s.dir / "fresh.bin").string()}));
  ASSERT_EQ(sim.Stop(), 0);
  const std::string image = (s.dir / "fresh.bin").string();
  std::ofstream(s.dir / "file") << "x";
  const Fifo fifo(s.dir / "pipe.dat");
  ASSERT_TRUE(fifo.made);
  struct Case {
    std::string out;
    rlim_t sizeLimit;
    std::string reason;
  };
  std::vector<Case> cases = {
      {(s.dir / "file" / "x.dat").string(), RLIM_INFINITY, "Not a directory"},
      {(s.dir / "missing" / "x.dat").string(), RLIM_INFINITY, "No such file or directory"},
      {fifo.path, RLIM_INFINITY, "is a FIFO, not a regular file"},
      {(s.dir / "full.dat").string(), 64, "File too large"},  // the disk filled part way
  };
  if (geteuid() != 0) {  // root writes anywhere
    fs::create_directory(s.dir / "locked");
    chmod((s.dir / "locked").c_str(), 0500);
    cases.push_back({(s.dir / "locked" / "x.dat").string(), RLIM_INFINITY, "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    ToolRun r;
    {
      const Inherited limit(022, c.sizeLimit);
      r = s.Romtool({"data", kKestrel, kModel, image, c.out});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open input file.\nromtool: " + c.out + ": " + c.reason + "\n");
  }
  EXPECT_FALSE(fs::exists(s.dir / "full.dat"));
  chmod((s.dir / "locked").c_str(), 0700);
  // With room on the disk the same command writes the file.
  const ToolRun ok = s.Romtool({"data", kKestrel, kModel, image, (s.dir / "ok.dat").string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "Successful\n");
}

// A pager to read from, with "4321" as the password item's bytes and scramble mask 0,
// so that the wire carries the image bytes themselves.
struct PagerToRead {
  explicit PagerToRead(const Scratch& s, std::vector<std::string> extra = {}) {
    setenv("KORVANDEL_SCRAMBLE_MASK", "0", 1);
    PagersimProcess fresh;
    const fs::path freshFile = s.dir / "fresh.bin";
    if (!fresh.Start(kPagersim, {"--map", kKestrel, "--model", kModel, "--save", freshFile.string()}) ||
        fresh.Stop() != 0)
      return;
    image = FileBytes(freshFile);
    if (image.size() != 512) return;
    const uint8_t pwd[] = {'4', '3', '2', '1'};
    std::copy(std::begin(pwd), std::end(pwd), image.begin() + 0x3C);
    unsigned sum = 0;  // the function area 0x000..0x0FF sums to 0 with its last byte
    for (int i = 0; i < 0xFF; ++i) sum += image[static_cast<size_t>(i)];
    image[0xFF] = static_cast<uint8_t>((256 - sum % 256) % 256);
    WriteBytes(s.dir / "start.bin", image);
    std::vector<std::string> args = {"--map", kKestrel, "--model", kModel, "--image", (s.dir / "start.bin").string(),
                                     "--rate", "115200"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (sim.Start(kPagersim, args)) port = sim.Terminal();
    unsetenv("KORVANDEL_SCRAMBLE_MASK");
  }
  std::vector<std::string> Read(const fs::path& out) const {
    return {"read", kKestrel, kModel, "--port", port, out.string(), "--byte-delay", "0", "--timeout", "2"};
  }
  Bytes image;
  PagersimProcess sim;
  std::string port;  // "" when the pager did not start
};

// The byte texts ("RX 3A :") of one direction of a trace, in order.
std::vector<std::string> TraceBytes(const fs::path& file, const std::string& kind) {
  std::vector<std::string> bytes;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" " + kind + " ");
    if (at != std::string::npos) bytes.push_back(line.substr(at + 1));
  }
  return bytes;
}

// The trace line of a received character: "RX 41 A".
std::string Received(char c) {
  char text[16];
  std::snprintf(text, sizeof text, "RX %02X %c", static_cast<unsigned char>(c), c);
  return text;
}

// A Read of the demo pager: the record of 0x030..0x03F carries the password item
// (0x03C..0x03F) in its last four bytes. In the program's trace and in pagersim's those
// eight digits and the record's checksum are masked, the rest of the record readable;
// the trace is the user's alone whatever the umask, and so is the backup.
TEST(RomtoolFiles, AReadsTraceMasksThePasswordItemAndIsPrivate) {
  Scratch s;
  const fs::path simTrace = s.dir / "pager.trace", toolTrace = s.dir / "tool.trace";
  PagerToRead p(s, {"--trace", simTrace.string()});
  ASSERT_FALSE(p.port.empty());
  ToolRun r;
  {
    const Inherited open(0);
    r = s.Romtool(p.Read(s.dir / "read.bin"), {"KORVANDEL_TRACE=" + toolTrace.string(), "KORVANDEL_SCRAMBLE_MASK=0"});
  }
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(p.sim.Stop(), 0);
  EXPECT_EQ(FileBytes(s.dir / "read.bin"), p.image);
  EXPECT_EQ(ModeOf(toolTrace), 0600u);
  EXPECT_EQ(ModeOf(s.dir / "read.bin"), 0600u);
  const std::vector<fs::path> backups(fs::directory_iterator(s.backups), fs::directory_iterator{});
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ModeOf(backups[0]), 0600u);

  // ":10003000", the 12 bytes 0x030..0x03B in the clear, then the password's digits and
  // the checksum masked, then CR LF.
  std::vector<std::string> want = {"RX 3A :", "RX 31 1", "RX 30 0", "RX 30 0", "RX 30 0",
                                   "RX 33 3", "RX 30 0", "RX 30 0", "RX 30 0"};
  const char* hex = "0123456789ABCDEF";
  for (size_t a = 0x30; a < 0x3C; ++a)
    for (char d : {hex[p.image[a] >> 4], hex[p.image[a] & 0x0F]}) want.push_back(Received(d));
  for (int i = 0; i < 10; ++i) want.push_back("RX ** *");
  want.push_back("RX 0D .");
  want.push_back("RX 0A .");
  const std::vector<std::string> received = TraceBytes(toolTrace, "RX");
  const auto at = std::search(received.begin(), received.end(), want.begin(), want.begin() + 9);
  ASSERT_NE(at, received.end());
  const size_t left = static_cast<size_t>(received.end() - at);
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(std::min(want.size(), left))), want);
  // pagersim's trace of what it sent shows the same.
  std::vector<std::string> sent = TraceBytes(simTrace, "TX");
  for (std::string& b : sent) b[0] = 'R', b[1] = 'X';
  EXPECT_NE(std::search(sent.begin(), sent.end(), want.begin(), want.end()), sent.end());
  // "4321" as the digits 34 33 32 31 appears in neither.
  const std::vector<std::string> clear = {"RX 33 3", "RX 34 4", "RX 33 3", "RX 33 3", "RX 33 3", "RX 32 2",
                                          "RX 33 3", "RX 31 1"};
  EXPECT_EQ(std::search(received.begin(), received.end(), clear.begin(), clear.end()), received.end());
  EXPECT_EQ(std::search(sent.begin(), sent.end(), clear.begin(), clear.end()), sent.end());
}

// KORVANDEL_TRACE naming what must not be written: a link to a file of the user's (its
// target untouched), a FIFO (not waited on), a device. Said with the reason; the read
// goes on without a trace.
TEST(RomtoolFiles, ATraceThatCannotBeMadeIsRefusedAndTheReadGoesOn) {
  Scratch s;
  std::ofstream(s.dir / "victim") << "precious";
  fs::create_symlink(s.dir / "victim", s.dir / "link.trace");
  const Fifo fifo(s.dir / "pipe.trace");
  ASSERT_TRUE(fifo.made);
  struct Case {
    std::string trace;
    std::string reason;
  };
  std::vector<Case> cases = {
      {(s.dir / "link.trace").string(), "is a symbolic link, not a regular file"},
      {fifo.path, "is a FIFO, not a regular file"},
      {"/dev/full", "is a device, not a regular file"},
  };
  if (geteuid() == 0) {  // only root can give a file to another user
    std::ofstream(s.dir / "theirs.trace") << "their trace";
    ASSERT_EQ(chown((s.dir / "theirs.trace").c_str(), 65534, 65534), 0);
    cases.push_back({(s.dir / "theirs.trace").string(), "belongs to another user"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    PagerToRead p(s);
    ASSERT_FALSE(p.port.empty());
    const ToolRun r =
        s.Romtool(p.Read(s.dir / "read.bin"), {"KORVANDEL_TRACE=" + c.trace, "KORVANDEL_SCRAMBLE_MASK=0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Trace not written: " + c.trace + ": " + c.reason + "\nSuccessful\n");
    EXPECT_EQ(FileBytes(s.dir / "read.bin"), p.image);
  }
  std::ifstream victim(s.dir / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
  EXPECT_TRUE(fs::is_symlink(s.dir / "link.trace"));
}

// A trace the disk stops taking part way is said once on standard error; the read goes
// on and ends as it would have.
TEST(RomtoolFiles, ATraceThatFillsTheDiskIsSaidOnce) {
  Scratch s;
  PagerToRead p(s);
  ASSERT_FALSE(p.port.empty());
  const fs::path trace = s.dir / "line.trace";
  ToolRun r;
  {
    const Inherited full(022, 4096);  // the read's 31 kB of trace do not fit; its 512-byte files do
    r = s.Romtool(p.Read(s.dir / "read.bin"), {"KORVANDEL_TRACE=" + trace.string(), "KORVANDEL_SCRAMBLE_MASK=0"});
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Trace not written: " + trace.string() + ": File too large\nSuccessful\n");
  EXPECT_EQ(FileBytes(s.dir / "read.bin"), p.image);
  EXPECT_LE(fs::file_size(trace), 4096u);
}

// A backup folder that was there and that others may write to is not used: said, and
// the read goes on.
TEST(RomtoolFiles, ABackupFolderOthersMayWriteToIsNotUsed) {
  Scratch s;
  fs::create_directory(s.backups);
  chmod(s.backups.c_str(), 0777);
  PagerToRead p(s);
  ASSERT_FALSE(p.port.empty());
  const ToolRun r = s.Romtool(p.Read(s.dir / "read.bin"), {"KORVANDEL_SCRAMBLE_MASK=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Successful\nBackup not written: " + s.backups.string() + ": is writable by others\n");
  EXPECT_TRUE(fs::is_empty(s.backups));
  EXPECT_EQ(FileBytes(s.dir / "read.bin"), p.image);
}

// pagersim refuses the same: a FIFO or a link as its trace, a FIFO as its image or map.
TEST(PagersimFiles, FilesThatAreNoRegularFileAreRefusedAtOnce) {
  Scratch s;
  const Fifo fifo(s.dir / "pipe");
  ASSERT_TRUE(fifo.made);
  std::ofstream(s.dir / "victim") << "precious";
  fs::create_symlink(s.dir / "victim", s.dir / "link.trace");
  const std::vector<std::string> base = {"--map", kKestrel, "--model", kModel};
  const std::string isFifo = fifo.path + ": is a FIFO, not a regular file\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--trace", fifo.path}, "pagersim: cannot trace: " + isFifo},
      {{"--trace", (s.dir / "link.trace").string()},
       "pagersim: cannot trace: " + (s.dir / "link.trace").string() + ": is a symbolic link, not a regular file\n"},
      {{"--image", fifo.path}, "pagersim: cannot read " + isFifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = RunTool(kPagersim, args, s.Env(), 20);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  const ToolRun map = RunTool(kPagersim, {"--map", fifo.path, "--model", kModel}, s.Env(), 20);
  EXPECT_EQ(map.status, 2);
  EXPECT_EQ(map.err, "pagersim: CanNot File Open:" + isFifo + "pagersim: cannot load " + fifo.path + "\n");
  std::ifstream victim(s.dir / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
}

}  // namespace
}  // namespace korv::test
