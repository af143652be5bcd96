// romtool batch against lines of pagers (pagersim --fleet) on real pseudo-terminals:
// what the technician sees on each port while the job runs, what every pager holds
// afterwards (its saved memory against bytes worked out by hand), what the log says,
// a pager that fails, a run killed and resumed, Ctrl-C, an adapter pulled out and
// plugged back in, and plans that send nothing.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/datafile/csv.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/pty_program.h"
#include "tests/support/tool_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kRomtool = ROMTOOL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;
const std::string kKestrel = std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM";
const std::string kAvocet = std::string(KORV_SOURCE_DIR) + "/examples/AVOCET.ROM";

// Row k (1..12) of the plan: Address 1 = 1300000 + 8 (k - 1), Owner name "WARD k".
// The address codewords, each worked out apart from the program (21 information bits:
// the address's 18 high bits and function 0, then the BCH(31,21) check bits of
// x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1 and an even parity bit).
constexpr std::array<std::array<uint8_t, 4>, 12> kCodewords = {{
    {0x4F, 0x58, 0x82, 0xE8}, {0x4F, 0x58, 0xA4, 0x04}, {0x4F, 0x58, 0xC1, 0xE3}, {0x4F, 0x58, 0xE7, 0x0F},
    {0x4F, 0x59, 0x06, 0x07}, {0x4F, 0x59, 0x20, 0xEB}, {0x4F, 0x59, 0x45, 0x0C}, {0x4F, 0x59, 0x63, 0xE0},
    {0x4F, 0x59, 0x80, 0x12}, {0x4F, 0x59, 0xA6, 0xFE}, {0x4F, 0x59, 0xC3, 0x19}, {0x4F, 0x59, 0xE5, 0xF5},
}};

std::string PlanText(int rows) {
  std::string text = "Address 1,Owner name\r\n";
  for (int k = 1; k <= rows; ++k) text += std::to_string(1300000 + 8 * (k - 1)) + ",WARD " + std::to_string(k) + "\r\n";
  return text;
}

// The shop's base: vibrator on, everything else the map's defaults (a data file in
// its stored form, made by romtool scramble).
void WriteBase(const fs::path& dir) {
  std::ofstream(dir / "base.txt", std::ios::binary)
      << "[SYSTEM]\r\nPAGING_SYSTEM :POCSAG\r\n[MODEL_NAME]\r\nMODELNAME :KP-100\r\n[DATA]\r\nVIBRATE:1\r\n[END]\r\n";
  const ToolRun r = RunTool(kRomtool, {"scramble", (dir / "base.txt").string(), (dir / "base.dat").string()});
  ASSERT_EQ(r.status, 0) << r.err;
}

// Which row a saved pager image holds, by its Address 1 codeword; 0 for none.
int RowOfImage(const Bytes& image) {
  if (image.size() != 512) return 0;
  for (size_t k = 0; k < kCodewords.size(); ++k)
    if (std::equal(kCodewords[k].begin(), kCodewords[k].end(), image.begin())) return static_cast<int>(k + 1);
  return 0;
}

// Everything else the row puts in the pager, by hand: Display 1 holds Address 1's
// seven digits a nibble each (1300000 + 8 (k - 1): 13 00 00 0F, 13 00 00 8F, 13 00 01
// 6F, ...), the vibrator bit (0x020 bit 6) is on, Owner name is "WARD k" with 0xFF
// after it, and the function area sums to 0.
void ExpectRowHeld(const Bytes& image, int k) {
  const long a = 1300000 + 8 * (k - 1);
  const Bytes display = {static_cast<uint8_t>((a / 1000000 % 10) << 4 | (a / 100000 % 10)),
                         static_cast<uint8_t>((a / 10000 % 10) << 4 | (a / 1000 % 10)),
                         static_cast<uint8_t>((a / 100 % 10) << 4 | (a / 10 % 10)),
                         static_cast<uint8_t>((a % 10) << 4 | 0x0F)};
  EXPECT_EQ(Bytes(image.begin() + 0x014, image.begin() + 0x018), display) << "row " << k;
  EXPECT_EQ(image[0x020] & 0x40, 0x40) << "row " << k;
  std::string owner = "WARD " + std::to_string(k);
  Bytes name(owner.begin(), owner.end());
  name.resize(8, 0xFF);
  EXPECT_EQ(Bytes(image.begin() + 0x100, image.begin() + 0x108), name) << "row " << k;
  unsigned sum = 0;
  for (size_t i = 0; i <= 0x0FF; ++i) sum += image[i];
  EXPECT_EQ(sum % 256, 0u) << "row " << k;
}

// A line of pagers through one cradle: pager-001.bin, pager-002.bin, ... once it stops.
struct Fleet {
  fs::path dir;
  PagersimProcess sim;
  int count = 0;
  bool Start(const fs::path& where, int n, std::vector<std::string> extra = {}, const std::string& map = kKestrel,
             const std::string& model = "KP-100") {
    dir = where;
    count = n;
    fs::create_directories(dir);
    std::vector<std::string> args = {"--map", map, "--model", model, "--rate", "115200", "--fleet",
                                     std::to_string(n), "--save-dir", dir.string(), "--gap", "300"};
    args.insert(args.end(), extra.begin(), extra.end());
    return sim.Start(kPagersim, args);
  }
  std::vector<Bytes> Stop() {
    std::vector<Bytes> saved;
    EXPECT_EQ(sim.Stop(), 0);
    for (int i = 1; i <= count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "pager-%03d.bin", i);
      saved.push_back(FileBytes(dir / name));
    }
    return saved;
  }
};

struct LogLine {
  std::string port;
  int row = 0;
  std::string oldAddresses, newValues, result, backup;
};

std::vector<LogLine> ReadLog(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const CsvTable t = ParseCsv(text);
  std::vector<LogLine> lines;
  EXPECT_EQ(t.status, CsvStatus::Ok);
  if (t.records.empty()) return lines;
  EXPECT_EQ(t.records[0], (CsvRecord{"time", "port", "row", "old addresses", "new values", "result", "seconds", "backup"}));
  for (size_t i = 1; i < t.records.size(); ++i) {
    const CsvRecord& r = t.records[i];
    EXPECT_EQ(r.size(), 8u);
    if (r.size() != 8) continue;
    lines.push_back({r[1], std::stoi(r[2]), r[3], r[4], r[5], r[7]});
  }
  return lines;
}

// The log's lines of pagers done (on `port` alone, when one is given).
size_t DoneLines(const fs::path& path, const std::string& port = "") {
  std::ifstream in(path, std::ios::binary);
  size_t n = 0;
  for (std::string line; std::getline(in, line);)
    n += line.find(",done,") != std::string::npos && (port.empty() || line.find("," + port + ",") != std::string::npos);
  return n;
}

// Waits up to `seconds` for the log to hold `count` pagers done on `port`.
bool WaitForDone(const fs::path& log, const std::string& port, size_t count, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (DoneLines(log, port) < count && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return DoneLines(log, port) >= count;
}

// A batch scene: a scratch directory with the plan, the base, the log, a backup folder
// of its own and the fleets.
struct Scene {
  TempDir tmp{"korv_batch"};
  fs::path dir = tmp.path;
  fs::path backups = dir / "backups";
  std::string map = kKestrel, model = "KP-100";
  std::vector<std::unique_ptr<Fleet>> fleets;

  Scene() { setenv("KORVANDEL_BACKUP_DIR", backups.c_str(), 1); }

  bool Fleets(std::vector<int> sizes, std::vector<std::vector<std::string>> extra = {}) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      auto f = std::make_unique<Fleet>();
      if (!f->Start(dir / ("fleet" + std::to_string(i + 1)), sizes[i], i < extra.size() ? extra[i] : std::vector<std::string>{},
                    map, model))
        return false;
      fleets.push_back(std::move(f));
    }
    return true;
  }
  std::string Ports() const {
    std::string ports;
    for (const auto& f : fleets) ports += (ports.empty() ? "" : ",") + f->sim.Terminal();
    return ports;
  }
  void Plan(const std::string& text) { std::ofstream(dir / "plan.csv", std::ios::binary) << text; }
  std::vector<std::string> Args(const std::string& ports) const {
    return {"batch", map, model, "--ports", ports, "--base", (dir / "base.dat").string(), "--plan",
            (dir / "plan.csv").string(), "--log", (dir / "log.csv").string(), "--byte-delay", "0"};
  }
};

// romtool on a terminal of its own (80 columns), its screen read as it streams.
struct TerminalRun {
  Child child;
  std::unique_ptr<Screen> screen;
  bool Start(std::vector<std::string> args) {
    winsize ws{};
    ws.ws_col = 132;
    ws.ws_row = 25;
    child.pid = forkpty(&child.fd, nullptr, nullptr, &ws);
    if (child.pid < 0) return false;
    if (child.pid == 0) {
      args.insert(args.begin(), kRomtool);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kRomtool.c_str(), argv.data());
      _exit(127);
    }
    screen = std::make_unique<Screen>(child.fd);
    return true;
  }
};

TEST(RomtoolBatch, TwelveRowsOverFourFleetsOfThree) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(12));
  ASSERT_TRUE(s.Fleets({3, 3, 3, 3}));
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(s.Ports())));

  // While it runs: a line per port, each naming its device, its phase and row; then
  // the counts grow.
  ASSERT_TRUE(run.screen->WaitFor(s.fleets[0]->sim.Terminal(), 30)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("waiting for a pager", 30)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("writing", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("verifying", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor(": row ", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor(" done in ", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("take the pager off", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("done 1 ", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("/h", 10)) << run.screen->Tail();
  for (const auto& f : s.fleets) EXPECT_NE(run.screen->Tail().find(f->sim.Terminal()), std::string::npos);
  ASSERT_TRUE(run.screen->WaitFor("batch KP-100: 12 of 12 rows done, 0 pagers failed", 150)) << run.screen->Tail();
  EXPECT_EQ(run.child.Wait(10), 0);

  // Every pager holds its row, and each row is in exactly one pager.
  std::map<int, int> pagersOfRow;
  for (const auto& f : s.fleets)
    for (const Bytes& image : f->Stop()) {
      const int k = RowOfImage(image);
      ASSERT_NE(k, 0) << "a pager holds no row of the plan";
      ++pagersOfRow[k];
      ExpectRowHeld(image, k);
    }
  ASSERT_EQ(pagersOfRow.size(), 12u);
  for (const auto& [k, n] : pagersOfRow) EXPECT_EQ(n, 1) << "row " << k;

  // The log: 12 pagers done, each row once, each with what it held before (the map's
  // default addresses) and its backup.
  const std::vector<LogLine> log = ReadLog(s.dir / "log.csv");
  ASSERT_EQ(log.size(), 12u);
  std::set<int> rows;
  std::map<std::string, int> perPort;
  for (const LogLine& l : log) {
    EXPECT_EQ(l.result, "done");
    EXPECT_TRUE(rows.insert(l.row).second) << "row " << l.row << " twice";
    ++perPort[l.port];
    EXPECT_EQ(l.oldAddresses, "ID1=1234560; ID2=1234568B; ID3=No Function; ID4=No Function");
    EXPECT_EQ(l.newValues, "Address 1=" + std::to_string(1300000 + 8 * (l.row - 1)) + "; Owner name=WARD " +
                               std::to_string(l.row));
    EXPECT_EQ(fs::path(l.backup).parent_path(), s.backups);
    EXPECT_EQ(FileBytes(l.backup).size(), 512u);
  }
  EXPECT_EQ(perPort.size(), 4u);
  for (const auto& [port, n] : perPort) EXPECT_EQ(n, 3) << port;
}

// The STX bytes a pager's trace shows received with no answer after them, by their
// time in ms (the trace's lines: "  2503 RX 02 .", "  2510 TX 06 .").
std::vector<long> UnansweredStx(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<long> times;
  for (size_t i = 0; i < lines.size(); ++i) {
    long ms = 0;
    char dir[3] = {};
    unsigned byte = 0;
    if (std::sscanf(lines[i].c_str(), "%ld %2s %x", &ms, dir, &byte) != 3 || std::string(dir) != "RX" || byte != 0x02)
      continue;
    const bool answered = i + 1 < lines.size() && lines[i + 1].find(" TX ") != std::string::npos;
    if (!answered) times.push_back(ms);
  }
  return times;
}

TEST(RomtoolBatch, AnEmptyCradleIsTriedEverySecondWhileThePortLineWaits) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(2));
  // Eight seconds between the two pagers of the line.
  const fs::path trace = s.dir / "trace.txt";
  ASSERT_TRUE(s.Fleets({2}, {{"--gap", "8000", "--trace", trace.string()}}));
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(s.Ports())));
  ASSERT_TRUE(run.screen->WaitFor("take the pager off", 60)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("waiting for a pager", 30)) << run.screen->Tail();
  // Through the gap the line says it waits, with the first pager counted, and no try's
  // time-out reaches the technician.
  std::string shown;
  ASSERT_TRUE(run.screen->WaitFor("reading", 30, &shown)) << run.screen->Tail();
  EXPECT_NE(shown.find("done 1 "), std::string::npos) << shown;
  for (const char* unseen : {"Time Out", "NOT CONNECTED", "take the pager off", "row "})
    EXPECT_EQ(shown.find(unseen), std::string::npos) << unseen << " in " << shown;
  ASSERT_TRUE(run.screen->WaitFor("batch KP-100: 2 of 2 rows done, 0 pagers failed", 60)) << run.screen->Tail();
  EXPECT_EQ(run.child.Wait(10), 0);
  EXPECT_EQ(s.fleets[0]->sim.Stop(), 0);

  // The tries the empty cradle heard: the STX that found the first pager gone, then
  // one a second until the second pager answered 8 s after that. At one try in three
  // seconds there would be 3 or 4.
  std::vector<long> tries = UnansweredStx(trace);
  // The last one is the second pager's take-off, after its programming.
  ASSERT_GE(tries.size(), 2u);
  const long takeOff = tries.back();
  tries.pop_back();
  std::vector<long> gap;
  for (long t : tries)
    if (t > tries.front() + 8000 + 500) ADD_FAILURE() << "an unanswered STX at " << t << " ms, after the gap";
    else gap.push_back(t);
  EXPECT_GE(gap.size(), 7u);
  EXPECT_LE(gap.size(), 10u);
  for (size_t i = 1; i < gap.size(); ++i) {
    EXPECT_GE(gap[i] - gap[i - 1], 900) << "try " << i;
    EXPECT_LE(gap[i] - gap[i - 1], 1300) << "try " << i;
  }
  EXPECT_GT(takeOff, gap.back() + 8000) << "the second pager's take-off comes after its programming";
}

TEST(RomtoolBatch, AFailedPagersRowIsDoneOnALaterPagerAndItsFailureLoggedWithItsBackup) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(6));
  // The second pager of the first line refuses the read-back of its function data.
  ASSERT_TRUE(s.Fleets({4, 3}, {{"--fault", "2:nak@F"}}));
  const ToolRun r = RunTool(kRomtool, s.Args(s.Ports()), 150);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("batch KP-100: 6 of 6 rows done, 1 pager failed"), std::string::npos) << r.out;

  const std::vector<LogLine> log = ReadLog(s.dir / "log.csv");
  ASSERT_EQ(log.size(), 7u);
  int failedRow = 0;
  for (const LogLine& l : log)
    if (l.result != "done") {
      EXPECT_EQ(failedRow, 0) << "one failure only";
      failedRow = l.row;
      EXPECT_EQ(l.result, "FAILED !! Reading data error");
      EXPECT_EQ(l.port, s.fleets[0]->sim.Terminal());
      // The failed pager's backup holds what it held before: the map's defaults.
      const Bytes before = FileBytes(l.backup);
      ASSERT_EQ(before.size(), 512u);
      EXPECT_EQ(Bytes(before.begin(), before.begin() + 4), (Bytes{0x4B, 0x5A, 0x07, 0x80})) << "1234560's codeword";
    }
  ASSERT_NE(failedRow, 0);
  std::map<int, int> done;
  for (const LogLine& l : log)
    if (l.result == "done") ++done[l.row];
  ASSERT_EQ(done.size(), 6u);
  for (const auto& [row, n] : done) EXPECT_EQ(n, 1) << "row " << row;
  // The plain lines say it as it happens: the failure, then that row done elsewhere.
  const std::string failed = ": row " + std::to_string(failedRow) + " FAILED !! Reading data error in ";
  const size_t at = r.err.find(failed);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": row " + std::to_string(failedRow) + " done in ", at), std::string::npos) << r.err;

  // The pager that failed was written (its read-back failed): it holds its row.
  std::vector<Bytes> first = s.fleets[0]->Stop();
  EXPECT_EQ(RowOfImage(first[1]), failedRow);
  int held = 0;
  for (const Bytes& image : first) held += RowOfImage(image) != 0;
  for (const Bytes& image : s.fleets[1]->Stop()) held += RowOfImage(image) != 0;
  EXPECT_EQ(held, 7);
}

TEST(RomtoolBatch, ARunKilledMidWayResumesFromItsLogWithNoRowTwice) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(6));
  ASSERT_TRUE(s.Fleets({4, 4}));
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(s.Ports())));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (DoneLines(s.dir / "log.csv") < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GE(DoneLines(s.dir / "log.csv"), 2u) << run.screen->Tail();
  // Meanwhile a second run on the same log is refused before it opens a port.
  const ToolRun meanwhile = RunTool(kRomtool, s.Args("/nonexistent/tty"), 30);
  EXPECT_EQ(meanwhile.status, 1);
  EXPECT_NE(meanwhile.err.find("log.csv: in use by another program"), std::string::npos) << meanwhile.err;
  kill(run.child.pid, SIGKILL);
  run.child.Wait(10);
  const size_t doneBefore = DoneLines(s.dir / "log.csv");
  ASSERT_LT(doneBefore, 6u);

  const ToolRun again = RunTool(kRomtool, s.Args(s.Ports()), 150);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("batch KP-100: 6 of 6 rows done"), std::string::npos) << again.out;
  std::map<int, int> done;
  for (const LogLine& l : ReadLog(s.dir / "log.csv"))
    if (l.result == "done") ++done[l.row];
  ASSERT_EQ(done.size(), 6u);
  for (const auto& [row, n] : done) EXPECT_EQ(n, 1) << "row " << row;

  // A third run finds nothing left and touches no port.
  const ToolRun third = RunTool(kRomtool, s.Args("/nonexistent/tty"), 30);
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_NE(third.out.find("all 6 rows of "), std::string::npos) << third.out;
}

TEST(RomtoolBatch, CtrlCEndsEachPortAfterItsPagerAndASecondStopsAtOnce) {
  struct Case {
    int signals;
    const char* result;  // the log's line for the pager being written
    bool notice;         // the partial-data notice
  };
  const Case cases[] = {{1, "done", false}, {2, "interrupted", true}};
  for (const Case& c : cases) {
    Scene s;
    ASSERT_FALSE(s.dir.empty());
    WriteBase(s.dir);
    s.Plan(PlanText(3));
    ASSERT_TRUE(s.Fleets({3}));
    TerminalRun run;
    ASSERT_TRUE(run.Start(s.Args(s.Ports())));
    ASSERT_TRUE(run.screen->WaitFor("writing", 60)) << run.screen->Tail();
    for (int i = 0; i < c.signals; ++i) {
      kill(run.child.pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // What the terminal shows from the stop to the summary (the port may tell of its
    // pager before or after the stop's own line).
    std::string shown;
    ASSERT_TRUE(run.screen->WaitFor(c.signals == 1 ? "batch KP-100: 1 of 3 rows done, 2 left"
                                                   : "batch KP-100: 0 of 3 rows done, 3 left",
                                    60, &shown))
        << run.screen->Tail();
    EXPECT_NE(shown.find("stopping: each port ends after the pager it is writing (Ctrl-C again stops at once)"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(std::string(": row 1 ") + c.result + " in "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("stopping at once") != std::string::npos, c.signals == 2) << shown;
    EXPECT_EQ(shown.find("Write-All was interrupted: the pager may hold partial data.") != std::string::npos, c.notice)
        << shown;
    EXPECT_EQ(shown.find("row 2"), std::string::npos) << "no second pager: " << shown;
    EXPECT_EQ(run.child.Wait(10), 1) << c.signals;
    const std::vector<LogLine> log = ReadLog(s.dir / "log.csv");
    ASSERT_EQ(log.size(), 1u) << c.signals;
    EXPECT_EQ(log[0].row, 1);
    EXPECT_EQ(log[0].result, c.result);
  }
}

// An adapter named as /dev/serial/by-id names one: a link to its device, which goes
// with the device when it is pulled out and comes back when it is plugged in.
struct Adapter {
  fs::path link;
  bool PlugInto(const std::string& device) {
    const fs::path fresh = link.string() + ".new";
    std::error_code e;
    fs::create_symlink(device, fresh, e);
    if (!e) fs::rename(fresh, link, e);
    return !e;
  }
  // The fleet's pagers as it saved them.
  std::vector<Bytes> Pull(Fleet& fleet) {
    std::error_code ignored;
    fs::remove(link, ignored);
    return fleet.Stop();  // its end of the line closes: the port's reads fail
  }
};

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(RomtoolBatch, APulledAdapterIsNamedAtOnceItsRowsGoToTheOtherPortAndItServesAgainOncePluggedIn) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(5));
  // The first adapter's line has one pager; the second's two, the second of them long
  // after the first adapter is pulled.
  ASSERT_TRUE(s.Fleets({1, 2}, {{}, {"--gap", "8000"}}));
  Adapter adapter{s.dir / "adapter1"};
  ASSERT_TRUE(adapter.PlugInto(s.fleets[0]->sim.Terminal()));
  const std::string first = adapter.link.string();
  const std::string second = s.fleets[1]->sim.Terminal();
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(first + "," + second)));
  ASSERT_TRUE(WaitForDone(s.dir / "log.csv", first, 1, 90)) << run.screen->Tail();

  const auto pulled = std::chrono::steady_clock::now();
  std::vector<Bytes> images = adapter.Pull(*s.fleets[0]);
  // The technician is told once, with the reason, and the port's line says it.
  ASSERT_TRUE(run.screen->WaitFor("Serial port gone: " + first + ": ", 10)) << run.screen->Tail();
  const double goneSeconds = SecondsSince(pulled);
  ASSERT_TRUE(run.screen->WaitFor("(unplugged?); plug it back in to go on", 1)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor(first + " gone: ", 2)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor("(unplugged?)", 1)) << run.screen->Tail();
  // While it is gone the other port takes the rows: its second pager is done.
  std::string whileGone;
  ASSERT_TRUE(run.screen->WaitFor(second + ": row ", 90, &whileGone)) << run.screen->Tail();
  ASSERT_TRUE(WaitForDone(s.dir / "log.csv", second, 2, 90)) << run.screen->Tail();
  std::string more;
  ASSERT_TRUE(run.screen->WaitFor(first + " gone: ", 5, &more)) << run.screen->Tail();
  whileGone += more;
  ASSERT_TRUE(run.screen->WaitFor(first + " gone: ", 5, &more)) << run.screen->Tail();
  whileGone += more;
  EXPECT_NE(whileGone.find(first + " gone: "), std::string::npos) << "the line stays gone: " << whileGone;
  for (const std::string& unseen : {first + " waiting for a pager", first + ": back", first + ": row ",
                                    std::string("Serial port gone")})
    EXPECT_EQ(whileGone.find(unseen), std::string::npos) << unseen << " in " << whileGone;
  EXPECT_EQ(DoneLines(s.dir / "log.csv"), 3u);

  // Plugged in again (a new line of pagers behind the same name): back once, then its
  // pagers take the two rows left.
  Fleet again;
  ASSERT_TRUE(again.Start(s.dir / "fleet1-again", 2));
  const auto plugged = std::chrono::steady_clock::now();
  ASSERT_TRUE(adapter.PlugInto(again.sim.Terminal()));
  std::string beforeBack;
  ASSERT_TRUE(run.screen->WaitFor(first + ": back", 10, &beforeBack)) << run.screen->Tail();
  const double backSeconds = SecondsSince(plugged);
  ASSERT_TRUE(run.screen->WaitFor(first + " waiting for a pager", 5)) << run.screen->Tail();
  ASSERT_TRUE(run.screen->WaitFor(first + ": row ", 60)) << run.screen->Tail();
  std::string toEnd;
  ASSERT_TRUE(run.screen->WaitFor("batch KP-100: 5 of 5 rows done, 0 pagers failed", 120, &toEnd)) << run.screen->Tail();
  EXPECT_EQ(toEnd.find(first + ": back"), std::string::npos) << "back once: " << toEnd;
  EXPECT_EQ(toEnd.find("Serial port gone"), std::string::npos) << toEnd;
  EXPECT_EQ(run.child.Wait(10), 0);
  std::printf("the gone line %.2f s after the adapter was pulled; back %.2f s after it was plugged in\n", goneSeconds,
              backSeconds);

  // Each row done once, none failed: the pulled adapter's one pager and its two after,
  // the other port's two.
  std::map<int, int> done;
  std::map<std::string, int> perPort;
  for (const LogLine& l : ReadLog(s.dir / "log.csv")) {
    EXPECT_EQ(l.result, "done") << "row " << l.row;
    ++done[l.row];
    ++perPort[l.port];
  }
  EXPECT_EQ(done, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(perPort, (std::map<std::string, int>{{first, 3}, {second, 2}}));
  std::map<int, int> pagersOfRow;
  for (const Bytes& image : s.fleets[1]->Stop()) images.push_back(image);
  for (const Bytes& image : again.Stop()) images.push_back(image);
  for (const Bytes& image : images) {
    const int k = RowOfImage(image);
    ASSERT_NE(k, 0) << "a pager holds no row of the plan";
    ++pagersOfRow[k];
    ExpectRowHeld(image, k);
  }
  EXPECT_EQ(pagersOfRow, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
}

// A pulled adapter: each case a test of its own, so they run side by side (they mostly
// wait on the line).
struct PulledCase {
  const char* id;           // the name ctest shows
  std::vector<int> fleets;  // the first, of one pager, is pulled
  const char* gap;          // between the second line's pagers, in ms
  bool whileWriting;        // pulled while its pager is written, else once it is done
  int signals;              // Ctrl-C once the pull is seen
  const char* summary;
  int status;
  const char* lastPhase;    // the pulled port's, on its line at the end
  size_t rowsDone;
  const char* failed;       // the log's result for the pulled port's pager, "" when it was done
};

const PulledCase kPulledCases[] = {
    {"TheOtherPortFinishes", {1, 2}, "8000", false, 0, "batch KP-100: 3 of 3 rows done, 0 pagers failed", 0,
     " finished", 3, ""},
    {"PulledWhileWriting", {1, 3}, "300", true, 0, "batch KP-100: 3 of 3 rows done, 1 pager failed", 0,
     " finished", 3, "FAILED !! Cannot write code data"},
    {"EveryPortGone", {1}, "300", false, 1, "batch KP-100: 1 of 3 rows done, 2 left, 0 pagers failed", 1,
     " stopped", 1, ""},
};

void PrintTo(const PulledCase& c, std::ostream* os) { *os << c.id; }

class PulledAdapter : public ::testing::TestWithParam<PulledCase> {};

TEST_P(PulledAdapter, ItsRowsAreDoneByOthersAndTheRunEndsAsAlwaysOrWaitsForCtrlCWhenNoPortIsLeft) {
  const PulledCase& c = GetParam();
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(3));
  ASSERT_TRUE(s.Fleets(c.fleets, {{}, {"--gap", c.gap}}));
  Adapter adapter{s.dir / "adapter1"};
  ASSERT_TRUE(adapter.PlugInto(s.fleets[0]->sim.Terminal()));
  const std::string first = adapter.link.string();
  std::string ports = first;
  for (size_t i = 1; i < s.fleets.size(); ++i) ports += "," + s.fleets[i]->sim.Terminal();
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(ports)));
  if (c.whileWriting) ASSERT_TRUE(run.screen->WaitFor(first + " writing", 60)) << run.screen->Tail();
  else ASSERT_TRUE(WaitForDone(s.dir / "log.csv", first, 1, 90)) << run.screen->Tail();
  adapter.Pull(*s.fleets[0]);
  ASSERT_TRUE(run.screen->WaitFor("Serial port gone: " + first + ": ", 10)) << run.screen->Tail();
  if (c.signals > 0) {
    // With no port left the run waits, as for empty cradles, until the technician stops it.
    std::string waited;
    EXPECT_FALSE(run.screen->WaitFor("batch KP-100: ", 4, &waited)) << run.screen->Tail();
    EXPECT_EQ(waitpid(run.child.pid, nullptr, WNOHANG), 0) << "the run ended by itself";
    for (int i = 0; i < c.signals; ++i) kill(run.child.pid, SIGINT);
    ASSERT_TRUE(run.screen->WaitFor("stopping: each port ends after the pager it is writing", 10))
        << run.screen->Tail();
  }
  std::string end;
  ASSERT_TRUE(run.screen->WaitFor(c.summary, 120, &end)) << run.screen->Tail();
  const size_t last = end.rfind(first + " ");
  ASSERT_NE(last, std::string::npos) << end;
  EXPECT_EQ(end.compare(last + first.size(), std::string(c.lastPhase).size(), c.lastPhase), 0) << end.substr(last);
  EXPECT_EQ(run.child.Wait(10), c.status);
  std::map<int, int> done;
  int failedRow = 0;
  for (const LogLine& l : ReadLog(s.dir / "log.csv")) {
    if (l.result == "done") {
      ++done[l.row];
      continue;
    }
    EXPECT_EQ(failedRow, 0) << "one failure only";
    failedRow = l.row;
    EXPECT_EQ(l.result, c.failed);
    EXPECT_EQ(l.port, first);
  }
  for (const auto& [row, n] : done) EXPECT_EQ(n, 1) << "row " << row;
  EXPECT_EQ(done.size(), c.rowsDone);
  // The row of a pager cut off by the pull is done on the other port.
  if (*c.failed) EXPECT_EQ(done.count(failedRow), 1u) << "row " << failedRow;
  else EXPECT_EQ(failedRow, 0);
}

INSTANTIATE_TEST_SUITE_P(RomtoolBatch, PulledAdapter, ::testing::ValuesIn(kPulledCases),
                         [](const ::testing::TestParamInfo<PulledCase>& param) { return std::string(param.param.id); });

// Standard error not a terminal (the run's own log): the plain lines tell the same, in
// their order.
TEST(RomtoolBatch, APulledAdapterOnPlainLinesIsGoneWithItsReasonOnceThenFinished) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(3));
  ASSERT_TRUE(s.Fleets({1, 2}, {{}, {"--gap", "8000"}}));
  Adapter adapter{s.dir / "adapter1"};
  ASSERT_TRUE(adapter.PlugInto(s.fleets[0]->sim.Terminal()));
  const std::string first = adapter.link.string();
  const std::string second = s.fleets[1]->sim.Terminal();
  ToolRun r;
  std::thread runner([&] { r = RunTool(kRomtool, s.Args(first + "," + second), 150); });
  const bool firstDone = WaitForDone(s.dir / "log.csv", first, 1, 90);
  if (firstDone) adapter.Pull(*s.fleets[0]);
  runner.join();
  ASSERT_TRUE(firstDone) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("batch KP-100: 3 of 3 rows done, 0 pagers failed"), std::string::npos) << r.out;
  const std::string inOrder[] = {first + ": row ",
                                 first + ": gone: ",
                                 "(unplugged?)\n",
                                 "Serial port gone: " + first + ": ",
                                 "(unplugged?); plug it back in to go on\n",
                                 second + ": row ",
                                 first + ": finished\n"};
  size_t at = 0;
  for (const std::string& line : inOrder) {
    at = r.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " after the lines before it in " << r.err;
    at += line.size();
  }
  const size_t gone = r.err.find(first + ": gone: ");
  EXPECT_EQ(r.err.find(first + ": gone: ", gone + 1), std::string::npos) << "once: " << r.err;
  EXPECT_EQ(r.err.find("Serial port gone", r.err.find("Serial port gone") + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(first + ": waiting for a pager", gone), std::string::npos) << r.err;
  for (const Bytes& image : s.fleets[1]->Stop()) EXPECT_NE(RowOfImage(image), 0) << "the other port wrote it";
}

TEST(RomtoolBatch, APortWaitingForARowIsToldGoneWhileTheOtherStillWritesTheLastOne) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(1));
  ASSERT_TRUE(s.Fleets({1, 1}));
  Adapter adapters[] = {{s.dir / "adapter1"}, {s.dir / "adapter2"}};
  for (size_t i = 0; i < 2; ++i) ASSERT_TRUE(adapters[i].PlugInto(s.fleets[i]->sim.Terminal()));
  TerminalRun run;
  ASSERT_TRUE(run.Start(s.Args(adapters[0].link.string() + "," + adapters[1].link.string())));
  // One port has the only row; the other's line waits for one.
  std::string before;
  ASSERT_TRUE(run.screen->WaitFor(" waiting for a row", 30, &before)) << run.screen->Tail();
  const auto endsWith = [&before](const std::string& tail) {
    return before.size() >= tail.size() && before.compare(before.size() - tail.size(), tail.size(), tail) == 0;
  };
  ASSERT_TRUE(endsWith("adapter1") || endsWith("adapter2")) << before;
  const size_t idle = endsWith("adapter2") ? 1 : 0;
  const std::string idlePort = adapters[idle].link.string();
  const std::string busyPort = adapters[1 - idle].link.string();
  const std::vector<Bytes> untouched = adapters[idle].Pull(*s.fleets[idle]);
  ASSERT_TRUE(run.screen->WaitFor("Serial port gone: " + idlePort + ": ", 5)) << run.screen->Tail();
  EXPECT_EQ(DoneLines(s.dir / "log.csv"), 0u) << "told while the other port still writes";
  ASSERT_TRUE(run.screen->WaitFor("batch KP-100: 1 of 1 rows done, 0 pagers failed", 60)) << run.screen->Tail();
  EXPECT_EQ(run.child.Wait(10), 0);
  const std::vector<LogLine> log = ReadLog(s.dir / "log.csv");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].port, busyPort);
  EXPECT_EQ(log[0].row, 1);
  EXPECT_EQ(log[0].result, "done");
  ASSERT_EQ(untouched.size(), 1u);
  EXPECT_EQ(RowOfImage(untouched[0]), 0) << "the pulled port's pager was written";
  const std::vector<Bytes> written = s.fleets[1 - idle]->Stop();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(RowOfImage(written[0]), 1);
}

// A shop that works in the TOKYO form gives its plan's ERMES addresses as korvandel
// -H:TOKYO shows them: four times the address. AVOCET's ADR4 (0x00C..0x00F) holds
// (the address with its batch cleared) << 2: 0150c94 is 54325 -> 0x54320 << 2 =
// 0x150C80; 0150cd4 is 54335 -> 0x150CC0. The log's address columns are in the form
// too: the defaults 12345, 22345 and 32345 times four, ADR4 to ADR6 unset.
TEST(RomtoolBatch, APlanInTheTokyoFormProgramsTheAddressesItMeans) {
  Scene s;
  s.map = kAvocet;
  s.model = "AV-12";
  std::ofstream(s.dir / "base.txt", std::ios::binary)
      << "[SYSTEM]\r\nPAGING_SYSTEM :ERMES2\r\n[MODEL_NAME]\r\nMODELNAME :AV-12\r\n[END]\r\n";
  ASSERT_EQ(RunTool(kRomtool, {"scramble", (s.dir / "base.txt").string(), (s.dir / "base.dat").string()}).status, 0);
  ASSERT_TRUE(s.Fleets({2}));
  std::vector<std::string> args = s.Args(s.Ports());
  args.insert(args.end(), {"--ermes-form", "TOKYO"});
  // The plan is checked in the form: a value that is not four times an address is the
  // editor's refusal, and nothing is sent.
  s.Plan("ADR4\r\n0150c94\r\n0150c95\r\n");
  const ToolRun refused = RunTool(kRomtool, args, 30);
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("row 2 (line 3), ADR4 = \"0150c95\": Input ID Error !!; nothing sent"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(s.dir / "log.csv"));

  s.Plan("ADR4\r\n0150c94\r\n0150CD4\r\n");
  const ToolRun r = RunTool(kRomtool, args, 120);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("batch AV-12: 2 of 2 rows done, 0 pagers failed"), std::string::npos) << r.out;
  const std::vector<Bytes> saved = s.fleets[0]->Stop();
  const Bytes want[] = {{0x00, 0x15, 0x0C, 0x80}, {0x00, 0x15, 0x0C, 0xC0}};
  ASSERT_EQ(saved.size(), 2u);
  for (size_t i = 0; i < saved.size(); ++i) {
    ASSERT_EQ(saved[i].size(), 512u) << "pager " << i + 1;
    EXPECT_EQ(Bytes(saved[i].begin() + 0x00C, saved[i].begin() + 0x010), want[i]) << "pager " << i + 1;
    EXPECT_EQ(saved[i][0x018] & 0x0F, 0x05) << "pager " << i + 1;
    EXPECT_EQ(Bytes(saved[i].begin(), saved[i].begin() + 4), (Bytes{0x00, 0x04, 0x8D, 0x00})) << "ADR1 kept";
  }
  const std::vector<LogLine> log = ReadLog(s.dir / "log.csv");
  ASSERT_EQ(log.size(), 2u);
  const std::string held = "ADR1=0048d14; ADR2=0088d14; ADR3=00c8d14; ADR4=No Function; ADR5=No Function; "
                           "ADR6=No Function";
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].row, static_cast<int>(i + 1));
    EXPECT_EQ(log[i].result, "done");
    EXPECT_EQ(log[i].oldAddresses, held);
    EXPECT_EQ(log[i].newValues, i == 0 ? "ADR4=0150c94" : "ADR4=0150cd4");
  }
}

TEST(RomtoolBatch, APlanWithAnErrorSendsNothing) {
  struct Case {
    const char* name;
    std::string plan;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"a duplicate address", "Address 1\r\n1300000\r\n1300008\r\n1300000\r\n", 1,
       "address 1300000 is given twice: row 1 (line 2), Address 1 and row 3 (line 4), Address 1; nothing sent"},
      {"a refused value", "Address 1\r\n1300000\r\n1300003\r\n", 1,
       "row 2 (line 3), Address 1 = \"1300003\": Group Mismatch Error.; nothing sent"},
      {"an unknown name", "Address 9\r\n1300000\r\n", 2, "no setting is named \"Address 9\""},
  };
  for (const Case& c : cases) {
    Scene s;
    ASSERT_FALSE(s.dir.empty());
    WriteBase(s.dir);
    s.Plan(c.plan);
    const fs::path trace = s.dir / "trace.txt";
    ASSERT_TRUE(s.Fleets({1}, {{"--trace", trace.string()}}));
    const ToolRun r = RunTool(kRomtool, s.Args(s.Ports()), 30);
    EXPECT_EQ(r.status, c.status) << c.name << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream in(trace);
    const std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(traced.find("RX"), std::string::npos) << c.name << ": the pager heard " << traced;
    EXPECT_FALSE(fs::exists(s.dir / "log.csv")) << c.name;
  }
}

TEST(RomtoolBatch, RefusedBeforeAnyPager) {
  Scene s;
  ASSERT_FALSE(s.dir.empty());
  WriteBase(s.dir);
  s.Plan(PlanText(2));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  std::vector<std::string> noPort = s.Args("/nonexistent/tty1,/nonexistent/tty2");
  std::vector<std::string> noPlan = s.Args("/dev/null");
  noPlan.erase(noPlan.begin() + 7, noPlan.begin() + 9);
  std::vector<std::string> withPort = s.Args("/dev/null");
  withPort.insert(withPort.end(), {"--port", "/dev/null"});
  std::vector<std::string> withForm = s.Args("/dev/null");
  withForm.insert(withForm.end(), {"--ermes-form", "OSAKA"});
  const Case cases[] = {
      {"no port opens", noPort, 3, "no port could be opened; nothing sent"},
      {"no plan", noPlan, 2, "--plan is required"},
      {"--port", withPort, 2, "batch takes --ports DEV[,DEV...]"},
      {"an unknown address form", withForm, 2, "romtool: --ermes-form is STD or TOKYO, not OSAKA\nusage: romtool batch "},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(kRomtool, c.args, 30);
    EXPECT_EQ(r.status, c.status) << c.name << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << r.err;
  }
  // A log that is not one, and one whose done row the plan no longer gives.
  std::ofstream(s.dir / "log.csv", std::ios::binary) << "Address 1\r\n1300000\r\n";
  ToolRun r = RunTool(kRomtool, s.Args("/nonexistent/tty"), 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("log.csv is not a batch log (line 1: not the header of a batch log)"), std::string::npos) << r.err;
  std::ofstream(s.dir / "log.csv", std::ios::binary)
      << "time,port,row,old addresses,new values,result,seconds,backup\r\n"
         "2027-01-02T10:00:00Z,/dev/ttyUSB0,2,,Address 1=1300800; Owner name=WARD 2,done,40.0,\r\n";
  r = RunTool(kRomtool, s.Args("/nonexistent/tty"), 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("row 2 was done with \"Address 1=1300800; Owner name=WARD 2\", which the plan now gives as "
                       "\"Address 1=1300008; Owner name=WARD 2\""),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace korv::test
