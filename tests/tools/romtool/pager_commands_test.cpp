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

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/rommap/reader.h"
#include "tests/support/backup_names.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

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

// How a summary line names its backups: of what the pager held, and of the image a
// write sent.
constexpr const char* kHeld = "; backup ";
constexpr const char* kSent = "; sent image ";

// The path of the backup a summary line names after `label`; "" without one.
std::string BackupPath(const std::string& summary, const char* label = kHeld) {
  const size_t at = summary.find(label);
  if (at == std::string::npos) return {};
  const size_t from = at + std::string(label).size();
  return summary.substr(from, summary.find_first_of(";\n", from) - from);
}

// That backup read back; none without one, or one outside the test's directory.
Bytes BackupOf(const std::string& summary, const char* label = kHeld) {
  const std::string path = BackupPath(summary, label);
  if (path.empty() || fs::path(path).parent_path() != BackupDir()) return {};
  return FileBytes(path);
}

// How many backups of a kind ("read", "written") the test's directory holds.
size_t BackupsOfKind(const std::string& kind) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(BackupDir()))
    n += e.path().filename().string().find("." + kind + ".") != std::string::npos;
  return n;
}

// romtool with args, in this test's environment (its own backup folder).
ToolRun Romtool(std::vector<std::string> args, int seconds = 90) {
  BackupDir();
  return RunTool(kRomtool, std::move(args), seconds);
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
    WriteBytes(dir / "start.bin", image);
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

// The bytes romtool sent, one "TX .." line each, from a KORVANDEL_TRACE file (none
// when the file was never made).
std::vector<std::string> SentLines(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<std::string> sent;
  for (std::string line; std::getline(in, line);)
    if (line.find(" TX ") != std::string::npos) sent.push_back(line.substr(line.find(" TX ") + 1));
  return sent;
}

// romtool with KORVANDEL_TRACE set to `trace`.
ToolRun TracedRomtool(const fs::path& trace, std::vector<std::string> args) {
  setenv("KORVANDEL_TRACE", trace.c_str(), 1);
  ToolRun r = Romtool(std::move(args));
  unsetenv("KORVANDEL_TRACE");
  return r;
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
  WriteBytes(in, file);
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
  WriteBytes(in, image);
  std::vector<std::string> args = Args({"write", kHeron, "HR-1", in.string()}, Link(port));
  if (c.functionOnly) args.push_back("--function-only");
  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(std::string("write HR-1: ") + (c.functionOnly ? "function data" : "all data") +
                            " written from " + in.string() + "; backup ",
                        0),
            0u)
      << r.out;
  // What the pager held before, byte for byte, read in the same connection; then what was sent.
  EXPECT_EQ(fs::path(BackupPath(r.out, kHeld)).filename().string().rfind("HR-1.read.", 0), 0u) << r.out;
  EXPECT_EQ(BackupOf(r.out, kHeld), before);
  EXPECT_EQ(fs::path(BackupPath(r.out, kSent)).filename().string().rfind("HR-1.written.", 0), 0u) << r.out;
  EXPECT_EQ(BackupOf(r.out, kSent), image);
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
  // The pager as it was, and the image the write sent: the encoded defaults with the beep
  // off (and erased where the areas end).
  EXPECT_EQ(BackupOf(r.out, kHeld), before);
  EXPECT_EQ(BackupOf(r.out, kSent), HeronBeepOff(Bytes(512, 0xFF)));
}

// The bytes the tool sent, from its trace, without the records: the handshake's bytes
// and the command letters in order.
std::string SentOutsideRecords(const fs::path& trace) {
  std::ifstream in(trace);
  std::string bytes;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" TX ");
    if (at == std::string::npos) continue;
    const std::string hex = line.substr(at + 4, 2);
    bytes += hex == "**" ? '*' : static_cast<char>(std::stoi(hex, nullptr, 16));  // a masked password byte
  }
  std::string out;
  bool inRecord = false;
  for (char c : bytes) {
    if (!inRecord && c == ':') inRecord = true;
    else if (!inRecord) out += c;
    else if (c == '\n') inRecord = false;
  }
  return out;
}

// A write reads the pager first in the same connection ('D' after the model code, before
// the write's 'E'); --no-read-first sends no read command and keeps no read backup.
TEST(RomtoolPager, WriteReadsThePagerFirstUnlessTold) {
  const struct {
    const char* name;
    bool readFirst;
    std::string wire;  // STX, the model code 'A', then the commands
  } cases[] = {
      {"read first", true, std::string("\x02") + "ADEFN"},
      {"--no-read-first", false, std::string("\x02") + "AEFN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pager p;
    const Bytes before = HeronCustom();
    const std::string port = p.StartWith(kHeron, "HR-1", before);
    ASSERT_FALSE(port.empty());
    Bytes image = HeronDefaults();
    image[0x020] = 0x9F;
    SetChecksum(image);
    const fs::path in = p.dir / "new.bin";
    WriteBytes(in, image);
    const fs::path trace = p.dir / "trace.txt";
    std::vector<std::string> args = Args({"write", kHeron, "HR-1", in.string()}, Link(port));
    if (!c.readFirst) args.push_back("--no-read-first");
    const size_t reads = BackupsOfKind("read"), writes = BackupsOfKind("written");
    setenv("KORVANDEL_TRACE", trace.c_str(), 1);
    const ToolRun r = Romtool(args);
    unsetenv("KORVANDEL_TRACE");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SentOutsideRecords(trace), c.wire);
    EXPECT_EQ(BackupsOfKind("read"), reads + (c.readFirst ? 1 : 0));
    EXPECT_EQ(BackupsOfKind("written"), writes + 1);
    EXPECT_EQ(r.out.find(kHeld) != std::string::npos, c.readFirst) << r.out;
    EXPECT_EQ(BackupOf(r.out, kSent), image);
    EXPECT_EQ(r.err, "ROM Write completed\n");  // the read before the write says nothing when it succeeds
    Bytes expected = before;
    std::copy(image.begin(), image.begin() + 0x180, expected.begin());
    EXPECT_EQ(p.Stop(), expected);
  }
}

// A pager that cannot be read first is not written: the read's failure, then why
// nothing was sent; no backup of a write that did not happen.
TEST(RomtoolPager, APagerThatCannotBeReadFirstIsNotWritten) {
  const struct {
    const char* fault;
    const char* text;
  } cases[] = {
      {"checksum@1", "FAILED !! Check sum error\n"},
      {"cut@D", " AUX Time Out Error\n"},
      {"nak@D", "FAILED !! Reading data error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Pager p;
    const Bytes before = HeronCustom();
    const std::string port = p.StartWith(kHeron, "HR-1", before, {"--fault", c.fault});
    ASSERT_FALSE(port.empty());
    const fs::path in = p.dir / "new.bin";
    WriteBytes(in, HeronBeepOff(HeronDefaults()));
    const size_t writes = BackupsOfKind("written");
    const ToolRun r = Romtool(Args({"write", kHeron, "HR-1", in.string()}, Link(port)));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nothing written: the pager could not be read first.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Programming"), std::string::npos) << r.err;
    EXPECT_EQ(BackupsOfKind("written"), writes);
    EXPECT_EQ(p.Stop(), before);
  }
}

// Each pager job keeps its backups under the model's name, their kind and the time they
// were made, and its summary names each one; verify keeps none.
struct BackupJobCase {
  const char* name;
  std::vector<std::string> args;  // the command, then what follows its files
  std::vector<std::string> kinds;  // by file name
};
void PrintTo(const BackupJobCase& c, std::ostream* os) { *os << c.name; }
class RomtoolBackupNames : public ::testing::TestWithParam<BackupJobCase> {};

TEST_P(RomtoolBackupNames, ModelKindAndTime) {
  const BackupJobCase& c = GetParam();
  Bytes image = HeronDefaults();
  image[0x020] = 0x9F;  // BEEP off
  SetChecksum(image);
  Pager p;
  const std::string port = p.StartWith(kHeron, "HR-1", HeronCustom());
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "new.bin";
  WriteBytes(in, image);
  const std::string& command = c.args.front();
  std::vector<std::string> args = {command, kHeron, "HR-1", command == "read" ? (p.dir / "read.bin").string() : in.string()};
  args.insert(args.end(), c.args.begin() + 1, c.args.end());
  const std::vector<std::string> before = FileNames(BackupDir());
  const std::string from = BackupStampAt(std::chrono::system_clock::now());
  const ToolRun r = Romtool(Args(args, Link(port)));
  const std::string to = BackupStampAt(std::chrono::system_clock::now());
  EXPECT_EQ(r.status, command == "verify" ? 1 : 0) << r.err;  // verify: the pager differs

  const std::vector<BackupName> made = NewBackups(BackupDir(), before);
  ASSERT_EQ(made.size(), c.kinds.size()) << r.out;
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i].model, "HR-1") << made[i].file;
    EXPECT_EQ(made[i].kind, c.kinds[i]) << made[i].file;
    EXPECT_GE(made[i].stamp, from) << made[i].file;
    EXPECT_LE(made[i].stamp, to) << made[i].file;
    EXPECT_EQ(BackupPath(r.out, made[i].kind == "read" ? kHeld : kSent), (BackupDir() / made[i].file).string())
        << r.out;
  }
  if (std::find(c.kinds.begin(), c.kinds.end(), "read") == c.kinds.end()) {
    EXPECT_EQ(BackupPath(r.out, kHeld), "") << r.out;
  }
  if (std::find(c.kinds.begin(), c.kinds.end(), "written") == c.kinds.end()) {
    EXPECT_EQ(BackupPath(r.out, kSent), "") << r.out;
  }
  p.Stop();
}

INSTANTIATE_TEST_SUITE_P(Jobs, RomtoolBackupNames,
                         ::testing::Values(BackupJobCase{"Read", {"read"}, {"read"}},
                                           BackupJobCase{"Write", {"write"}, {"read", "written"}},
                                           BackupJobCase{"WriteFunctionOnly", {"write", "--function-only"}, {"read", "written"}},
                                           BackupJobCase{"WriteNoReadFirst", {"write", "--no-read-first"}, {"written"}},
                                           BackupJobCase{"DryRun", {"write", "--dry-run"}, {"read"}},
                                           BackupJobCase{"Verify", {"verify"}, {}}),
                         [](const ::testing::TestParamInfo<BackupJobCase>& i) { return std::string(i.param.name); });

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
  if (command == "write") WriteBytes(file, HeronBeepOff(before));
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
        // The read before the write takes HERON's 32 records first.
        FaultCase{"VerifyChecksum", "write", "checksum@33", "FAILED !! Check sum error"},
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

// Each command refuses a file of the wrong kind before it does anything else: exit 1,
// one line naming the file, what it looks like and what the command takes, nothing on
// standard output or in an output file, and (read, write, verify) no byte on the line.
struct WrongFileCase {
  const char* name;
  const char* command;
  const char* slot;  // the argument given the wrong file: "map", "image" or "data"
  const char* file;  // cut (300 bytes of an image), short (511), long (513), empty, data, map, image
  const char* says;  // after "romtool: PATH "
};
void PrintTo(const WrongFileCase& c, std::ostream* os) { *os << c.name; }

class RomtoolWrongFile : public ::testing::TestWithParam<WrongFileCase> {};

TEST_P(RomtoolWrongFile, RefusedByWhatItLooksLike) {
  const WrongFileCase& c = GetParam();
  Pager p;
  const std::string file = c.file, slot = c.slot, command = c.command;
  const fs::path wrong = p.dir / ("wrong." + file);
  const Bytes& image = HeronDefaults();
  ASSERT_EQ(image.size(), 512u);
  if (file == "cut") WriteBytes(wrong, Bytes(image.begin(), image.begin() + 300));
  if (file == "short") WriteBytes(wrong, Bytes(image.begin(), image.begin() + 511));
  if (file == "long") {
    Bytes longer = image;
    longer.push_back(0xFF);
    WriteBytes(wrong, longer);
  }
  if (file == "empty") WriteBytes(wrong, {});
  if (file == "data") WriteDataFile(wrong, kBeepOff);
  if (file == "map") fs::copy_file(kHeron, wrong);
  if (file == "image") WriteBytes(wrong, image);
  const fs::path good = p.dir / "good.bin", out = p.dir / "out.file";
  WriteBytes(good, image);

  const std::string map = slot == "map" ? wrong.string() : kHeron;
  const std::string input = slot == "map" ? good.string() : wrong.string();
  std::vector<std::string> args;
  const bool onTheLine = command == "read" || command == "write" || command == "verify";
  if (command == "check" || command == "dump" || command == "lint") args = {command, map};
  else if (command == "decode") args = {command, map, "HR-1", input};
  else if (command == "read") args = {command, map, "HR-1", out.string()};
  else if (onTheLine) args = {command, map, "HR-1", input};
  else args = {command, map, "HR-1", input, out.string()};
  const fs::path trace = p.dir / "pager.trace";
  if (onTheLine) {
    const std::string port = p.Start(kHeron, "HR-1", {"--trace", trace.string()});
    ASSERT_FALSE(port.empty());
    args = Args(args, Link(port));
  }

  const ToolRun r = Romtool(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "romtool: " + wrong.string() + " " + c.says + "\n");
  EXPECT_FALSE(fs::exists(out));
  if (onTheLine) {
    EXPECT_EQ(p.Stop(), image);
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "pagersim kept no trace";
    for (const std::string& line : lines) EXPECT_EQ(line.find(" RX "), std::string::npos) << line;
  }
}

constexpr const char* kAsImage300 = "holds 300 bytes, not a 512-byte image; an image has exactly 512";

INSTANTIATE_TEST_SUITE_P(
    Cases, RomtoolWrongFile,
    ::testing::Values(
        WrongFileCase{"CheckData", "check", "map", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a ROM map"},
        WrongFileCase{"CheckImage", "check", "map", "image", "is a 512-byte image, not a ROM map"},
        WrongFileCase{"DumpImage", "dump", "map", "image", "is a 512-byte image, not a ROM map"},
        WrongFileCase{"LintData", "lint", "map", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a ROM map"},
        WrongFileCase{"DecodeMapImage", "decode", "map", "image", "is a 512-byte image, not a ROM map"},
        WrongFileCase{"ReadMapData", "read", "map", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a ROM map"},
        WrongFileCase{"DecodeCut", "decode", "image", "cut", kAsImage300},
        WrongFileCase{"DecodeShort", "decode", "image", "short", "holds 511 bytes, not a 512-byte image; an image has exactly 512"},
        WrongFileCase{"DecodeLong", "decode", "image", "long", "holds 513 bytes, not a 512-byte image; an image has exactly 512"},
        WrongFileCase{"DecodeEmpty", "decode", "image", "empty", "holds 0 bytes, not a 512-byte image; an image has exactly 512"},
        WrongFileCase{"DecodeData", "decode", "image", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a 512-byte image"},
        WrongFileCase{"DecodeMap", "decode", "image", "map", "is a ROM map (PAGING_SYSTEM:POCSAG2), not a 512-byte image"},
        WrongFileCase{"EncodeCut", "encode", "image", "cut", kAsImage300},
        WrongFileCase{"EncodeData", "encode", "image", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a 512-byte image"},
        WrongFileCase{"DataCut", "data", "image", "cut", kAsImage300},
        WrongFileCase{"DataLong", "data", "image", "long", "holds 513 bytes, not a 512-byte image; an image has exactly 512"},
        WrongFileCase{"DataData", "data", "image", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a 512-byte image"},
        WrongFileCase{"DataMap", "data", "image", "map", "is a ROM map (PAGING_SYSTEM:POCSAG2), not a 512-byte image"},
        WrongFileCase{"ApplyImage", "apply", "data", "image", "is a 512-byte image, not a data file"},
        WrongFileCase{"ApplyMap", "apply", "data", "map", "is a ROM map (PAGING_SYSTEM:POCSAG2), not a data file"},
        WrongFileCase{"ApplyCut", "apply", "data", "cut", "is a file of 300 bytes, not a data file"},
        WrongFileCase{"WriteCut", "write", "image", "cut", "holds 300 bytes, not a 512-byte image or a data file; an image has exactly 512"},
        WrongFileCase{"WriteShort", "write", "image", "short", "holds 511 bytes, not a 512-byte image or a data file; an image has exactly 512"},
        WrongFileCase{"WriteLong", "write", "image", "long", "holds 513 bytes, not a 512-byte image or a data file; an image has exactly 512"},
        WrongFileCase{"WriteEmpty", "write", "image", "empty", "holds 0 bytes, not a 512-byte image or a data file; an image has exactly 512"},
        WrongFileCase{"WriteMap", "write", "image", "map", "is a ROM map (PAGING_SYSTEM:POCSAG2), not a 512-byte image or a data file"},
        WrongFileCase{"WriteMapSlot", "write", "map", "image", "is a 512-byte image, not a ROM map"},
        WrongFileCase{"VerifyCut", "verify", "image", "cut", kAsImage300},
        WrongFileCase{"VerifyLong", "verify", "image", "long", "holds 513 bytes, not a 512-byte image; an image has exactly 512"},
        WrongFileCase{"VerifyData", "verify", "image", "data", "is a data file (PAGING_SYSTEM :POCSAG2, MODELNAME :HR-1), not a 512-byte image"},
        WrongFileCase{"VerifyMap", "verify", "image", "map", "is a ROM map (PAGING_SYSTEM:POCSAG2), not a 512-byte image"}),
    [](const auto& param) { return std::string(param.param.name); });

// Every command's status 3, also with each link option at both ends of its range (the
// options are taken; only the port fails). Write and verify read their file first.
TEST(RomtoolPager, PortThatCannotBeOpened) {
  TempDir tmp("korv_romtool");
  const std::string port = (tmp.path / "no-such-tty").string();
  const fs::path image = tmp.path / "defaults.bin";
  WriteBytes(image, HeronDefaults());
  const std::vector<std::string> options[] = {
      {}, {"--byte-delay", "0"}, {"--byte-delay", "500"}, {"--timeout", "1"}, {"--timeout", "650"}};
  for (const char* command : {"read", "write", "verify"}) {
    for (const auto& extra : options) {
      const std::string file = std::string(command) == "read" ? (tmp.path / "out.bin").string() : image.string();
      const ToolRun r = Romtool(Args(Args({command, kHeron, "HR-1", file}, Link(port)), extra));
      const std::string what = std::string(command) + (extra.empty() ? "" : " " + extra[0] + " " + extra[1]);
      EXPECT_EQ(r.status, 3) << what << ": " << r.err;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err.rfind(" Memory Empty (Rs Buffer)\nromtool: " + port + ": ", 0), 0u) << what << ": " << r.err;
    }
  }
  EXPECT_FALSE(fs::exists(tmp.path / "out.bin"));
}

// What is refused before the pager is reached: nothing goes on the line, the pager
// keeps its memory, and no success is reported.
TEST(RomtoolPager, RefusedBeforeThePagerIsTouched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "COMMAND MAP MODEL FILE", before the link options
    int status;
    const char* text;  // a piece of standard error
  };
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  const fs::path image = p.dir / "beepoff.bin";
  WriteBytes(image, HeronBeepOff(before));
  const fs::path data = p.dir / "unknown.dat";
  std::vector<std::string> unknown = kBeepOff;
  unknown.insert(unknown.begin() + 5, "NO_SUCH_KEY:1");
  WriteDataFile(data, unknown);
  const std::string missing = (p.dir / "missing.bin").string();
  const Case cases[] = {
      // --ignore-unknown is for data files: with an image it is a wrong argument.
      {"ignore-unknown with an image", {"write", kHeron, "HR-1", image.string(), "--ignore-unknown"}, 2,
       "--ignore-unknown is for data files"},
      {"dry run with an option of another command", {"read", kHeron, "HR-1", missing, "--dry-run"}, 2, "usage: romtool read"},
      {"byte delay one past its highest", {"write", kHeron, "HR-1", image.string(), "--byte-delay", "501"}, 2,
       "bad value for --byte-delay"},
      {"byte delay one below its lowest", {"read", kHeron, "HR-1", missing, "--byte-delay", "-1"}, 2,
       "bad value for --byte-delay"},
      {"time-out one past its highest", {"verify", kHeron, "HR-1", image.string(), "--timeout", "651"}, 2,
       "bad value for --timeout"},
      {"time-out one below its lowest", {"read", kHeron, "HR-1", missing, "--timeout", "0"}, 2,
       "bad value for --timeout"},
      {"write of a missing file", {"write", kHeron, "HR-1", missing}, 1, "romtool: cannot read"},
      {"verify against a missing file", {"verify", kHeron, "HR-1", missing}, 1, "romtool: cannot read"},
      {"a model the map does not have", {"write", kHeron, "HR-9", image.string()}, 1, "has no model HR-9"},
      {"a data file LOAD stops at", {"write", kHeron, "HR-1", data.string()}, 1, "Load File Error"},
      {"dry run of a data file LOAD stops at", {"write", kHeron, "HR-1", data.string(), "--dry-run"}, 1,
       "Load File Error"},
  };
  for (const Case& c : cases) {
    const fs::path trace = p.dir / "trace.txt";
    fs::remove(trace);
    const ToolRun r = TracedRomtool(trace, Args(c.args, Link(port)));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find("ROM Write completed"), std::string::npos) << c.name;
    EXPECT_EQ(SentLines(trace), std::vector<std::string>{}) << c.name;
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(p.Stop(), before);
}

// A read whose bytes the map refuses: the file holds them (for a look with decode),
// but the status is 1 and no summary is printed.
TEST(RomtoolPager, ReadKeepsTheBytesTheMapRefuses) {
  Pager p;
  // The north counter (0x030, 0x031) at 0 gives 0 x 1 x 12.8 / 2048 + 21.4 = 21.4 MHz,
  // in no range of the map.
  Bytes image = HeronDefaults();
  image[0x030] = 0x00;
  image[0x031] = 0x00;
  SetChecksum(image);
  const std::string port = p.StartWith(kHeron, "HR-1", image);
  ASSERT_FALSE(port.empty());
  const fs::path out = p.dir / "read.bin";
  const ToolRun r = Romtool(Args({"read", kHeron, "HR-1", out.string()}, Link(port)));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Rom Map[Frequency Range]:Grammar Error\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("romtool: " + out.string() + " holds the bytes read, but the map refuses their values\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(FileBytes(out), image);
  EXPECT_EQ(p.Stop(), image);
}

TEST(RomtoolPager, UsageErrors) {
  const std::vector<std::string> cases[] = {
      {"read", kHeron, "HR-1", "out.bin"},                                  // no --port
      {"read", kHeron, "HR-1", "--port", "/dev/null"},                      // no file
      {"read", kHeron, "HR-1", "out.bin", "--port"},                        // no value
      {"read", kHeron, "HR-1", "out.bin", "--port", "/dev/null", "--dry-run"},  // a write option
      {"verify", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--timeout", "0"},
      {"write", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--byte-delay", "501"},
      {"verify", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--timeout", "651"},
      {"read", kHeron, "HR-1", "out.bin", "--port", "/dev/null", "--byte-delay", "-1"},
      {"verify", kHeron, "HR-1", "--port", "/dev/null"},                        // no file
      {"write", kHeron, "HR-1", "in.bin", "--port", "/dev/null", "--reader", "--timeout"},  // no value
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
  WriteBytes(p.dir / "start.bin", HeronDefaults());
  const std::string port = p.sim.Start(kPagersim, {"--map", kHeron, "--model", "HR-1", "--save", p.saved.string(),
                                                   "--image", (p.dir / "start.bin").string(), "--rate", "1200"})
                               ? p.sim.Terminal()
                               : std::string();
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "new.bin";
  WriteBytes(in, HeronBeepOff(HeronDefaults()));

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

// A write ended by Ctrl-C, SIGHUP or SIGTERM while its bytes go out: standard error gets
// the notice the screens leave (the backup of what the pager held, or that there is
// none, and the image being sent), the job ends by that signal, no summary.
struct InterruptCase {
  const char* name;
  int sig;
  const char* how;  // "ctrl-c": ^C on its terminal; "hang-up": the terminal closed; "kill"
  bool readFirst;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class RomtoolInterrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(RomtoolInterrupted, WriteSaysWhatThePagerMayHold) {
  const InterruptCase& c = GetParam();
  Pager p;
  const Bytes before = HeronCustom();
  const std::string port = p.StartWith(kHeron, "HR-1", before);
  ASSERT_FALSE(port.empty());
  const fs::path in = p.dir / "new.bin";
  WriteBytes(in, HeronBeepOff(HeronDefaults()));
  // 5 ms after each byte sent: the function area alone takes more than three seconds.
  std::vector<std::string> args = {kRomtool, "write", kHeron, "HR-1", in.string(), "--port", port,
                                   "--byte-delay", "5", "--timeout", "2"};
  if (!c.readFirst) args.push_back("--no-read-first");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const size_t writes = BackupsOfKind("written");

  // On a terminal of its own (its controlling terminal), standard output and error on pipes.
  int out[2], err[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);  // dup2 onto 1 and 2 clears the flag there only
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Bytes are going out once the backup of the image being sent is there.
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (BackupsOfKind("written") == writes && Clock::now() < end) usleep(10000);
  ASSERT_GT(BackupsOfKind("written"), writes) << "the write never began";
  usleep(500000);
  if (std::string(c.how) == "ctrl-c") {
    ASSERT_EQ(write(terminal, "\x03", 1), 1);
  } else if (std::string(c.how) == "hang-up") {
    close(terminal);
    terminal = -1;
  } else {
    kill(pid, c.sig);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < end) usleep(10000);
  if (Clock::now() >= end) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (terminal >= 0) close(terminal);
  auto drain = [](int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
  };
  const std::string stdoutText = drain(out[0]), stderrText = drain(err[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << stderrText;
  EXPECT_EQ(WTERMSIG(status), c.sig);
  EXPECT_EQ(stdoutText, "");
  EXPECT_EQ(stderrText.find("ROM Write completed"), std::string::npos) << stderrText;

  // The notice is the last thing said, after what the write had said so far.
  const size_t at = stderrText.find("Write-All was interrupted: the pager may hold partial data.\n");
  ASSERT_NE(at, std::string::npos) << stderrText;
  const std::string notice = stderrText.substr(at);
  std::vector<std::string> lines;
  for (size_t from = 0, nl; (nl = notice.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(notice.substr(from, nl - from));
  ASSERT_EQ(lines.size(), c.readFirst ? 4u : 3u) << notice;
  const std::string readLabel = "the pager as it was last read: ";
  const std::string sentLabel = "the image that was being written: ";
  const std::string sentTail = " (writing it again completes the write instead)";
  if (c.readFirst) {
    ASSERT_EQ(lines[1].rfind(readLabel, 0), 0u) << notice;
    const fs::path held = lines[1].substr(readLabel.size());
    EXPECT_EQ(held.parent_path(), BackupDir());
    EXPECT_EQ(held.filename().string().rfind("HR-1.read.", 0), 0u) << held;
    EXPECT_EQ(FileBytes(held), before);  // what restores the pager
    EXPECT_EQ(lines[2], "write that backup to the pager to restore what it held (README: When something goes wrong).");
  } else {
    EXPECT_EQ(lines[1],
              "no backup of what the pager held was kept: its old content cannot be restored (README: When something "
              "goes wrong).");
  }
  const std::string& sent = lines.back();
  ASSERT_EQ(sent.rfind(sentLabel, 0), 0u) << notice;
  ASSERT_GT(sent.size(), sentLabel.size() + sentTail.size());
  EXPECT_EQ(sent.substr(sent.size() - sentTail.size()), sentTail);
  const fs::path image = sent.substr(sentLabel.size(), sent.size() - sentLabel.size() - sentTail.size());
  EXPECT_EQ(image.filename().string().rfind("HR-1.written.", 0), 0u) << image;
  EXPECT_EQ(FileBytes(image), HeronBeepOff(Bytes(512, 0xFF)));
  p.Stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, RomtoolInterrupted,
                         ::testing::Values(InterruptCase{"CtrlC", SIGINT, "ctrl-c", true},
                                           InterruptCase{"Sighup", SIGHUP, "hang-up", true},
                                           InterruptCase{"Sigterm", SIGTERM, "kill", true},
                                           InterruptCase{"SigtermNoReadFirst", SIGTERM, "kill", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// KORVANDEL_TRACE records the bytes on the line: the read's own bytes appear as sent.
TEST(RomtoolPager, TraceOfARead) {
  Pager p;
  const std::string port = p.StartWith(kHeron, "HR-1", HeronCustom());
  ASSERT_FALSE(port.empty());
  const fs::path trace = p.dir / "trace.txt";
  const ToolRun r = TracedRomtool(trace, Args({"read", kHeron, "HR-1", (p.dir / "read.bin").string()}, Link(port)));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> sent = SentLines(trace);
  // STX, the model code 'A' (HR-1, no model query), then the read command 'D'.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "TX 02 .");
  EXPECT_EQ(sent[1], "TX 41 A");
  EXPECT_EQ(sent[2], "TX 44 D");
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace korv::test
