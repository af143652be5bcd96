// romtool read, write and verify against the real pagersim over a pseudo-terminal:
// what lands in the pager (its saved memory, byte for byte), what the technician's
// script sees (exit status, the summary line, the messages) and what a terminal shows
// while the job runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rommap/reader.h"
#include "support/pagersim_process.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

const std::string kRomtool = ROMTOOL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;

std::string Example(const char* name) { return std::string(KORV_SOURCE_DIR) + "/examples/" + name; }
const std::string kHeron = Example("HERON.ROM");
const std::string kKestrel = Example("KESTREL.ROM");

// Backups go to a directory of this test process, never the user's own.
const fs::path& BackupDir() {
  static TempDir dir("korv_romtool_backups");
  static const bool set = setenv("KORVANDEL_BACKUP_DIR", dir.path.c_str(), 1) == 0;
  (void)set;
  return dir.path;
}

// The backup a summary line names ("...; backup PATH"), read back; none without one.
Bytes BackupOf(const std::string& summary) {
  const size_t at = summary.find("; backup ");
  if (at == std::string::npos) return {};
  std::string path = summary.substr(at + 9);
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (fs::path(path).parent_path() != BackupDir()) return {};
  return FileBytes(path);
}

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not end in time (it is killed then)
  std::string out, err;
};

// romtool with args, standard output and error taken apart.
ToolRun Romtool(std::vector<std::string> args, int seconds = 90) {
  BackupDir();
  args.insert(args.begin(), kRomtool);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  ToolRun run;
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = pid > 0 ? 2 : 0;
  while (open > 0 && Clock::now() < end) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (pid <= 0) return run;
  int status = 0;
  if (open > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
  }
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A data file from its plain lines, stored as the program stores them.
void WriteDataFile(const fs::path& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::string line : lines) {
    ScrambleLine(line);
    bytes += line + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The function-area checksum of a 0x000..0x0FF function area worked out afresh: the
// byte that makes the area's sum 0 modulo 256.
void SetChecksum(Bytes& image) {
  unsigned sum = 0;
  for (int i = 0; i < 0xFF; ++i) sum += image[static_cast<size_t>(i)];
  image[0xFF] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// A pager on its own pseudo-terminal; its memory is saved when it stops.
struct Pager {
  TempDir tmp{"korv_romtool"};
  fs::path dir = tmp.path;
  fs::path saved = dir / "saved.bin";
  PagersimProcess sim;

  // The terminal's path, or "" when pagersim did not start.
  std::string Start(const std::string& map, const std::string& model, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--map", map, "--model", model, "--save", saved.string(), "--rate", "115200"};
    args.insert(args.end(), extra.begin(), extra.end());
    return sim.Start(kPagersim, std::move(args)) ? sim.Terminal() : std::string();
  }
  // Starts with `image` in its memory.
  std::string StartWith(const std::string& map, const std::string& model, const Bytes& image,
                        std::vector<std::string> extra = {}) {
    WriteFile(dir / "start.bin", image);
    extra.insert(extra.begin(), {"--image", (dir / "start.bin").string()});
    return Start(map, model, std::move(extra));
  }
  // Stops the pager; its memory then, or nothing when it did not end cleanly.
  Bytes Stop() { return sim.Stop() == 0 ? FileBytes(saved) : Bytes(); }
};

// What a fresh HR-1 holds: the map's defaults as pagersim encodes them. Worked out by
// hand from HERON's map, the function area starts with the three default addresses and
// holds BAUD1 on, BAUD2 off and BEEP on at 0x020 (bits 7, 6, 5; unnamed bits erased).
const Bytes& HeronDefaults() {
  static const Bytes image = [] {
    Pager p;
    p.Start(kHeron, "HR-1");
    return p.Stop();
  }();
  return image;
}

TEST(RomtoolPager, FreshHeronIsWhatItsMapSays) {
  const Bytes& d = HeronDefaults();
  ASSERT_EQ(d.size(), 512u);
  EXPECT_EQ(d[0x020], 0xBF);
  EXPECT_EQ(Bytes(d.begin() + 0x100, d.begin() + 0x105), (Bytes{'N', 'O', 'R', 'T', 'H'}));
  Bytes check = d;
  SetChecksum(check);
  EXPECT_EQ(check[0xFF], d[0xFF]);
}

// A pager image unlike the defaults but still one the map decodes: another north name,
// the south baud rate on, and bytes in the user area and after it that no entry names.
Bytes HeronCustom() {
  Bytes image = HeronDefaults();
  image[0x100] = 'X';   // AREA1 "XORTH"
  image[0x020] = 0xFF;  // BAUD2 on
  image[0x150] = 0xA5;
  image[0x1F0] = 0x3C;
  SetChecksum(image);
  return image;
}

std::vector<std::string> Link(const std::string& port) { return {"--port", port, "--byte-delay", "0", "--timeout", "2"}; }

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(RomtoolPager, ReadGivesThePagersImage) {
  Pager p;
  const Bytes image = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", image);
  ASSERT_FALSE(port.empty());
  const fs::path out = p.dir / "read.bin";
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", out.string()}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("read HR-1: 512 bytes into " + out.string() + "; backup " + BackupDir().string() + "/HR-1.",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(r.err, "Successful\n");  // no status texts: standard error is not a terminal
  EXPECT_EQ(FileBytes(out), image);
  EXPECT_EQ(BackupOf(r.out), image);
  EXPECT_EQ(p.Stop(), image);  // a read changes nothing
}

// The whole handshake: CPU and part queries and the model-code query.
TEST(RomtoolPager, ReadThroughTheFullHandshake) {
  Pager p;
  const std::string port = p.Start(kKestrel, "KP-200", {"--cpu-id", "AB12", "--part-id", "PRT1"});
  ASSERT_FALSE(port.empty());
  const fs::path out = p.dir / "read.bin";
  const ToolRun r = Romtool(Args({"read", kKestrel, "KP-200", out.string()}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  const Bytes held = p.Stop();
  ASSERT_EQ(held.size(), 512u);
  EXPECT_EQ(FileBytes(out), held);
}

// Through the ID-ROM read/writer: dialled first, hung up when done.
TEST(RomtoolPager, ReadThroughTheReadWriter) {
  Pager p;
  const Bytes image = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", image, {"--reader"});
  ASSERT_FALSE(port.empty());
  const fs::path out = p.dir / "read.bin";
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", out.string(), "--reader"}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(out), image);
  EXPECT_EQ(r.err.find("NOT CONNECTED"), std::string::npos) << r.err;  // the hang-up was answered
  EXPECT_EQ(p.Stop(), image);
}

struct VerifyCase {
  const char* name;
  int address;  // -1: the file is the pager's image
  uint8_t value;
};
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }


class RomtoolVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(RomtoolVerify, FindsEveryDifferentByte) {
  const VerifyCase& c = GetParam();
  Pager p;
  const Bytes image = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", image);
  ASSERT_FALSE(port.empty());
  Bytes file = image;
  if (c.address >= 0) file[static_cast<size_t>(c.address)] = c.value;
  const fs::path in = p.dir / "expected.bin";
  WriteFile(in, file);
  const ToolRun r = Romtool(Args({"verify", kHeron, "HR-1", in.string()}, Link(port)));
  if (c.address < 0) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "verify HR-1: the pager holds " + in.string() + "\n");
  } else {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("FAILED !! Data Verify error\n"), std::string::npos) << r.err;
    char line[128];
    std::snprintf(line, sizeof line, "romtool: 0x%03X is 0x%02X in %s, 0x%02X in the pager\n", c.address, c.value,
                  in.c_str(), image[static_cast<size_t>(c.address)]);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  EXPECT_EQ(p.Stop(), image);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomtoolVerify,
                         ::testing::Values(VerifyCase{"Same", -1, 0}, VerifyCase{"FirstByte", 0x000, 0x00},
                                           VerifyCase{"UserArea", 0x150, 0xA4},
                                           VerifyCase{"LastByte", 0x1FF, 0x00}),
                         [](const auto& param) { return std::string(param.param.name); });

// An image goes in as it stands: Write-All sends function and user areas, Write-F the
// function area only; what lies outside them stays as the pager had it.
struct ImageWriteCase {
  const char* name;
  bool functionOnly;
};
void PrintTo(const ImageWriteCase& c, std::ostream* os) { *os << c.name; }


class RomtoolWriteImage : public ::testing::TestWithParam<ImageWriteCase> {};

TEST_P(RomtoolWriteImage, PagerHoldsTheImage) {
  const ImageWriteCase& c = GetParam();
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  Bytes image = HeronDefaults();
  image[0x020] = 0x9F;  // BEEP off
  image[0x108] = 'W';   // AREA2 "WOUTH"
  image[0x1F0] = 0x11;  // after the user area: no write reaches it
  SetChecksum(image);
  const fs::path in = p.dir / "new.bin";
  WriteFile(in, image);
  std::vector<std::string> args = Args({"write", kHeron, "HR-1", in.string()}, Link(port));
  if (c.functionOnly) args.push_back("--function-only");
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(std::string("write HR-1: ") + (c.functionOnly ? "function data" : "all data") +
                            " written from " + in.string() + "; backup ",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(BackupOf(r.out), image);  // what was sent
  EXPECT_NE(r.err.find("ROM Write completed\n"), std::string::npos) << r.err;

  Bytes expected = before;
  const size_t end = c.functionOnly ? 0x100 : 0x180;
  std::copy(image.begin(), image.begin() + static_cast<long>(end), expected.begin());
  const Bytes held = p.Stop();
  ASSERT_EQ(held.size(), 512u);
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], expected[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, RomtoolWriteImage,
                         ::testing::Values(ImageWriteCase{"WriteAll", false}, ImageWriteCase{"WriteFunction", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A data file that turns the beep off; every entry it does not name takes the map's
// default, as after LOAD on a freshly started program.
const std::vector<std::string> kBeepOff = {"[SYSTEM]", "PAGING_SYSTEM :POCSAG2", "[MODEL_NAME]", "MODELNAME :HR-1",
                                           "[DATA]",   "BEEP:0",                 "[END]"};

// The defaults with BEEP (bit 5 of 0x020) cleared; the checksum goes up by 0x20.
Bytes HeronBeepOff(const Bytes& pagerBefore) {
  Bytes image = pagerBefore;
  const Bytes& d = HeronDefaults();
  std::copy(d.begin(), d.begin() + 0x180, image.begin());
  image[0x020] = 0x9F;
  image[0x0FF] = static_cast<uint8_t>(d[0x0FF] + 0x20);
  return image;
}

TEST(RomtoolPager, WriteDataFile) {
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "beep.dat";
  WriteDataFile(in, kBeepOff);
  const ToolRun r = Romtool(Args({"write", kHeron, "HR-1", in.string()}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("write HR-1: all data written from " + in.string() + "; backup ", 0), 0u) << r.out;
  // The load's "Successful", then the write's.
  EXPECT_EQ(r.err, "Successful\nROM Write completed\n");
  const Bytes held = p.Stop();
  const Bytes expected = HeronBeepOff(before);
  ASSERT_EQ(held.size(), 512u);
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i], expected[i]) << "byte " << i;
  // The backup is the image the write sent: the encoded defaults with the beep off (and
  // erased where the areas end).
  Bytes sent = HeronBeepOff(Bytes(512, 0xFF));
  EXPECT_EQ(BackupOf(r.out), sent);
}

TEST(RomtoolPager, DryRunListsTheChangesAndWritesNothing) {
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "beep.dat";
  WriteDataFile(in, kBeepOff);
  const ToolRun r = Romtool(Args({"write", kHeron, "HR-1", in.string(), "--dry-run"}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  // The pager has BAUD2 on and "XORTH"; the file brings the defaults and BEEP off. Bytes
  // changed: 0x020, 0x0FF (checksum), 0x100 and 0x150 (erased by the write, named by no
  // entry); Write-All does not reach 0x1F0.
  EXPECT_EQ(r.out,
            "BAUD2: 1 -> 0\n"
            "BEEP: 1 -> 0\n"
            "AREA1: XORTH\\x00\\x00\\x00 -> NORTH\\x00\\x00\\x00\n"
            "dry run HR-1: 3 entries (4 bytes) would change; nothing written; backup " +
                r.out.substr(r.out.find("; backup ") + 9));
  EXPECT_EQ(BackupOf(r.out), before);  // what the pager held
  EXPECT_EQ(p.Stop(), before);
}

TEST(RomtoolPager, UnknownKeyStopsUnlessIgnored) {
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  std::vector<std::string> lines = kBeepOff;
  lines.insert(lines.begin() + 5, "NO_SUCH_KEY:1");
  const fs::path in = p.dir / "unknown.dat";
  WriteDataFile(in, lines);

  const ToolRun stopped = Romtool(Args({"write", kHeron, "HR-1", in.string()}, Link(port)));
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(stopped.err, "Load File Error\nline 6: the model has no entry NO_SUCH_KEY\n");

  const ToolRun ignored = Romtool(Args({"write", kHeron, "HR-1", in.string(), "--ignore-unknown"}, Link(port)));
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(ignored.err, "Load File Error\nline 6: the model has no entry NO_SUCH_KEY\nSuccessful\nROM Write completed\n");
  EXPECT_EQ(p.Stop(), HeronBeepOff(before));
}

// Each fault of the pager: the failure's exit status and text, and no success reported
// (no summary, no "ROM Write completed", no file from a read).
struct FaultCase {
  const char* name;
  const char* command;  // read or write (of HeronBeepOff's image)
  const char* fault;
  const char* text;     // on standard error
  const char* map = "HERON.ROM";
  const char* model = "HR-1";
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }


class RomtoolFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RomtoolFault, ExitStatusAndText) {
  const FaultCase& c = GetParam();
  Pager p;
  const std::string map = Example(c.map);
  const std::string port = p.Start(map, c.model, {"--fault", c.fault});
  ASSERT_FALSE(port.empty());
  const std::string command = c.command;
  const fs::path file = p.dir / (command == "read" ? "read.bin" : "new.bin");
  const Bytes before = HeronDefaults();
  if (command == "write") WriteFile(file, HeronBeepOff(before));
  const ToolRun r = Romtool(Args({command, map, c.model, file.string()}, Link(port)));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(std::string(c.text) + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ROM Write completed"), std::string::npos) << r.err;
  if (command == "read") {
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(r.err.find("Successful"), std::string::npos) << r.err;
  }
  p.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomtoolFault,
    ::testing::Values(
        FaultCase{"ReadChecksum", "read", "checksum@1", "FAILED !! Check sum error"},
        FaultCase{"ReadDrop", "read", "drop@2", "FAILED !! Reading data error"},
        FaultCase{"ReadBadChar", "read", "badchar@1", "FAILED !! Reading data error"},
        FaultCase{"ReadOutside", "read", "outside@1", "FAILED !! Reading data error"},
        FaultCase{"ReadNak", "read", "nak@D", "FAILED !! Reading data error"},
        FaultCase{"ReadLostCommand", "read", "lose@3", "FAILED !! Reading data error"},
        FaultCase{"ReadCut", "read", "cut@D", " AUX Time Out Error"},
        FaultCase{"ReadGarbage", "read", "garbage@D", "FAILED !! Reading data error"},
        FaultCase{"ReadFlood", "read", "flood@D", "FAILED !! Reading data error"},
        FaultCase{"SilentPager", "read", "silent@STX", "ATTENTION! Pager is NOT CONNECTED"},
        FaultCase{"LostStx", "read", "lose@1", "ATTENTION! Pager is NOT CONNECTED"},
        FaultCase{"ModelRefused", "read", "nak@MODEL", "ATTENTION! Pager does NOT allow accessing"},
        FaultCase{"WrongModelCode", "read", "model", "ATTENTION! Pager does NOT allow accessing", "KESTREL.ROM",
                  "KP-100"},
        FaultCase{"WriteNak", "write", "nak@E", "FAILED !! Cannot write code data"},
        FaultCase{"WriteNoEndAck", "write", "nak@END", "FAILED !! Cannot write code data"},
        FaultCase{"WriteUserSilent", "write", "silent@N", "FAILED !! Cannot write code data"},
        FaultCase{"VerifyChecksum", "write", "checksum@1", "FAILED !! Check sum error"},
        FaultCase{"VerifyCut", "write", "cut@F", "FAILED !! Reading data error"},
        FaultCase{"WriteLostByte", "write", "lose@40", "FAILED !! Cannot write code data"}),
    [](const auto& param) { return std::string(param.param.name); });

// Passwords: the settings' default first, then the password file (never the command
// line); a pager that refuses both, or a map password it refuses, ends the job.
struct PasswordCase {
  const char* name;
  const char* map;
  const char* model;
  const char* pagerPassword;  // pagersim --password
  const char* file;           // content of the password file, null for none
  int status;
  const char* text;  // on standard error (empty: none expected but "Successful")
};
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }


class RomtoolPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(RomtoolPassword, Outcome) {
  const PasswordCase& c = GetParam();
  Pager p;
  const std::string map = Example(c.map);
  const std::string port = p.Start(map, c.model, {"--password", c.pagerPassword});
  ASSERT_FALSE(port.empty());
  const fs::path out = p.dir / "read.bin";
  std::vector<std::string> args = Args({"read", map, c.model, out.string()}, Link(port));
  if (c.file) {
    std::ofstream(p.dir / "password") << c.file;
    args.insert(args.end(), {"--password-file", (p.dir / "password").string()});
  }
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status == 0) {
    EXPECT_EQ(r.err, "Successful\n");
    EXPECT_EQ(r.out.rfind("read ", 0), 0u) << r.out;
  } else {
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  if (c.file) {
    EXPECT_EQ(r.err.find(std::string(c.file).substr(0, 4)), std::string::npos) << "the password was shown";
  }
  p.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomtoolPassword,
    ::testing::Values(
        PasswordCase{"DefaultFromSettings", "KESTREL.ROM", "KP-100", "default", nullptr, 0, ""},
        PasswordCase{"FromFile", "KESTREL.ROM", "KP-100", "4817", "4817\n", 0, ""},
        PasswordCase{"NoFile", "KESTREL.ROM", "KP-100", "4817", nullptr, 1, "--password-file FILE"},
        PasswordCase{"WrongInFile", "KESTREL.ROM", "KP-100", "4817", "4818", 1, "Password Error !!\n"},
        PasswordCase{"MalformedFile", "KESTREL.ROM", "KP-100", "4817", "48 17", 1, "four letters or digits"},
        PasswordCase{"MapPasswordRefused", "HERON.ROM", "HR-1", "4817", nullptr, 1, "PASSWORD CHECK ERROR !\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RomtoolPager, LockedPager) {
  Pager p;
  const std::string port = p.Start(kHeron, "HR-1", {"--locked"});
  ASSERT_FALSE(port.empty());
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", (p.dir / "read.bin").string()}, Link(port)));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Your pager is locked up and can not access to this code programmer. Please consult with ZAV.\n");
}

// --reader without a read/writer on the line: the dial gets no answer; the screen that
// says so is told once.
TEST(RomtoolPager, NoReadWriterOnTheLine) {
  Pager p;
  const std::string port = p.Start(kHeron, "HR-1");
  ASSERT_FALSE(port.empty());
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", (p.dir / "read.bin").string(), "--reader"}, Link(port)));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, " AUX Time Out Error\nATTENTION! ID-ROM read/writer is NOT CONNECTED\n");
}

// A CPU on the map's EXCEPTION_CPU list may be read but not written; nothing is sent.
TEST(RomtoolPager, WriteRefusedForAnExceptedCpu) {
  Pager p;
  const std::string port = p.Start(kKestrel, "KP-100", {"--cpu-id", "C9X2"});
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "new.bin";
  const ToolRun read = Romtool(Args({"read", kKestrel, "KP-100", in.string()}, Link(port)));
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.err.find("This Pager is not permitted to write Rom code data.\n"), std::string::npos) << read.err;
  const ToolRun write = Romtool(Args({"write", kKestrel, "KP-100", in.string()}, Link(port)));
  EXPECT_EQ(write.status, 1);
  EXPECT_EQ(write.out, "");
  EXPECT_NE(write.err.find("romtool: this pager may not be written\n"), std::string::npos) << write.err;
  EXPECT_EQ(write.err.find("ROM Write completed"), std::string::npos);
  EXPECT_EQ(p.Stop(), FileBytes(in));
}

TEST(RomtoolPager, PortThatCannotBeOpened) {
  TempDir tmp("korv_romtool");
  const std::string port = (tmp.path / "no-such-tty").string();
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", (tmp.path / "out.bin").string()}, Link(port)));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(" Memory Empty (Rs Buffer)\nromtool: " + port + ": ", 0), 0u) << r.err;
}

TEST(RomtoolPager, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {"read", kHeron, "HR-1", "out.bin"},                                  // no --port
      {"read", kHeron, "HR-1", "--port", "/dev/null"},                      // no file
      {"read", kHeron, "HR-1", "out.bin", "--port"},                        // no value
      {"read", kHeron, "HR-1", "out.bin", "--port", "/dev/null", "--dry-run"},  // a write option
      {"verify", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--timeout", "0"},
      {"write", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--byte-delay", "501"},
      {"write", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--bogus"},
  };
  for (const auto& args : cases) {
    const ToolRun r = Romtool(args);
    EXPECT_EQ(r.status, 2) << args.back() << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: romtool " + args[0] + " "), std::string::npos) << r.err;
  }
}

// On a terminal the technician sees what the job is doing while it runs: each status
// text appears before the job has ended, in the order the write goes.
TEST(RomtoolPager, StatusTextsOnATerminalWhileTheWriteRuns) {
  Pager p;
  // A slow line: every answer byte of the pager takes about 8 ms.
  WriteFile(p.dir / "start.bin", HeronDefaults());
  const std::string port = p.sim.Start(kPagersim, {"--map", kHeron, "--model", "HR-1", "--save", p.saved.string(),
                                                   "--image", (p.dir / "start.bin").string(), "--rate", "1200"})
                               ? p.sim.Terminal()
                               : std::string();
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "new.bin";
  WriteFile(in, HeronBeepOff(HeronDefaults()));

  std::vector<std::string> args = Args({kRomtool, "write", kHeron, "HR-1", in.string()}, Link(port));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fd = -1;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Each text with whether the job was still running when it had appeared.
  // The progress line ("  NN%  done/total bytes  N s left") is redrawn under each.
  const std::vector<std::string> texts = {"Programming all data to Pager", " s left",
                                          "Verifying the all data written into Pager", " s left",
                                          "Programming all data to Pager", "ROM Write completed", "write HR-1: "};
  std::vector<bool> whileRunning;
  std::string seen;
  size_t from = 0;
  int status = -1;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < end && whileRunning.size() < texts.size()) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0) {
      char buf[1024];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<size_t>(n));
    }
    int st = 0;
    const bool running = status < 0 && waitpid(pid, &st, WNOHANG) == 0;
    if (!running && status < 0) status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    for (size_t at; whileRunning.size() < texts.size() && (at = seen.find(texts[whileRunning.size()], from)) !=
                                                                std::string::npos;) {
      from = at + texts[whileRunning.size()].size();
      whileRunning.push_back(running);
    }
  }
  // The summary comes last; the job ends right after it.
  for (const auto stop = Clock::now() + std::chrono::seconds(10); status < 0;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    } else if (Clock::now() >= stop) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      status = 128;
    } else {
      usleep(20000);
    }
  }
  close(fd);
  ASSERT_EQ(whileRunning.size(), texts.size()) << seen;
  // The status texts were up while the write was still going.
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(whileRunning[i]) << texts[i];
  EXPECT_EQ(status, 0) << seen;
  const Bytes held = p.Stop();
  EXPECT_EQ(held, HeronBeepOff(HeronDefaults()));
}

// KORVANDEL_TRACE records the bytes on the line: the read's own bytes appear as sent.
TEST(RomtoolPager, TraceOfARead) {
  Pager p;
  const std::string port = p.StartWith(kHeron, "HR-1", HeronCustom());
  ASSERT_FALSE(port.empty());
  const fs::path trace = p.dir / "trace.txt";
  setenv("KORVANDEL_TRACE", trace.c_str(), 1);
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", (p.dir / "read.bin").string()}, Link(port)));
  unsetenv("KORVANDEL_TRACE");
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(trace);
  std::vector<std::string> sent;
  for (std::string line; std::getline(in, line);)
    if (line.find(" TX ") != std::string::npos) sent.push_back(line.substr(line.find(" TX ") + 1));
  // STX, the model code 'A' (HR-1, no model query), then the read command 'D'.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "TX 02 .");
  EXPECT_EQ(sent[1], "TX 41 A");
  EXPECT_EQ(sent[2], "TX 44 D");
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace korv::test
