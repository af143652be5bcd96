// Read and Write-All of every example map against the pagersim program over a
// pseudo-terminal, with the real clock. Reports the measured time divided by the time
// the protocol itself prescribes: the byte delay after every byte sent, the record
// delays, the fixed waits, and the time the pager's answer takes on the line at the
// map's bit rate (pagersim paces its answers at the rate the tool set on the line).
// What is left over is the tool's own overhead.
//
// The link is watched as in the program: the progress bar under the status window is
// drawn and copied out (to /dev/null, as a terminal update would be written) while the
// transfer runs, so its cost is in the measured time.
//
// Needs the pagersim program (built beside this benchmark, or KORV_PAGERSIM).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/progress_box.h"
#include "link/handshake/handshake.h"
#include "link/line/link.h"
#include "link/line/records.h"
#include "link/line/serial.h"
#include "link/transfers/transfers.h"
#include "model/codec/decode.h"
#include "model/rommap/reader.h"
#include "platform/clock.h"
#include "platform/integer_literal.h"
#include "platform/serial_port.h"
#include "platform/sink.h"
#include "ui/ui.h"
// The tests' pagersim child process: started, and stopped by its pid.
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kByteDelayMs = 15;     // the tool's default -W15
constexpr uint32_t kAfterAckMs = 200;     // after a write command's ACK
constexpr uint32_t kAfterEndMs = 1000;    // after the end record of a write

std::string PagersimPath() {
  if (const char* p = std::getenv("KORV_PAGERSIM")) return p;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools" / "pagersim" / "pagersim").string();
}

// Counts what crosses the line in each direction.
struct LineCounts {
  size_t sent = 0;
  size_t received = 0;
};

class CountingLine : public ByteLine {
 public:
  CountingLine(std::unique_ptr<ByteLine> inner, LineCounts& counts) : inner_(std::move(inner)), counts_(counts) {}
  bool Configure(const PortSettings& s, std::string* why) override { return inner_->Configure(s, why); }
  void SetModemControl(bool dtr, bool rts) override { inner_->SetModemControl(dtr, rts); }
  size_t Read(uint8_t* buffer, size_t n) override {
    const size_t got = inner_->Read(buffer, n);
    counts_.received += got;
    return got;
  }
  bool Write(uint8_t byte) override {
    ++counts_.sent;
    return inner_->Write(byte);
  }
  void WaitReadable(uint32_t ms) override { inner_->WaitReadable(ms); }
  void Purge() override { inner_->Purge(); }

 private:
  std::unique_ptr<ByteLine> inner_;
  LineCounts& counts_;
};

class QuietScreens : public LinkScreens {
 public:
  void ShowStatus(StatusScreen) override {}
  void CloseTop() override {}
  void ClearScreen() override {}
  uint16_t GetKey() override { return 0x0D; }
  void QuitPrompt() override {}
  void Notice(std::string_view first, std::string_view, std::string_view) override { failures.emplace_back(first); }
  void OpenPasswordField(std::string_view, uint8_t) override {}
  void PasswordCell(int, char) override {}
  void ColourPasswordField(uint8_t) override {}
  std::vector<std::string> failures;
};

// Writes every cell with its attribute, as a terminal update of the whole screen would.
class NullTerminal : public Presenter {
 public:
  NullTerminal() : out_(std::fopen("/dev/null", "w")) {}
  ~NullTerminal() override {
    if (out_) std::fclose(out_);
  }
  void Present(const CellScreen& screen) override {
    ++presents;
    if (!out_) return;
    for (const Cell& c : screen.cells) std::fprintf(out_, "\033[%um%c", unsigned(c.attr), c.ch);
    std::fflush(out_);
  }
  size_t presents = 0;

 private:
  std::FILE* out_;
};

class NoKeys : public KeySource {
 public:
  uint16_t ReadFull() override { return 0x1C0D; }
  uint16_t PollFull() override { return 0; }
};

// One example map served by its own pagersim, connected once.
struct MapSession {
  test::PagersimProcess sim;  // outlives the link on its terminal
  RecordingSink sink;
  Settings settings;
  RealClock clock;
  RomMap map;
  RomImage image;
  CodecTables codec;
  LineCounts counts;
  QuietScreens screens;
  CellScreen cells;
  NoKeys keys;
  NullTerminal terminal;
  Ui ui{cells, keys, &terminal};
  ScreenSink screenSink{ui};  // the status windows drawn and copied out as in the program
  std::unique_ptr<ProgressBox> progress;
  std::unique_ptr<SerialPort> port;
  std::unique_ptr<PagerLink> link;
  std::string error;

  explicit MapSession(const std::string& mapPath) {
    settings = SettingsFromEnvironment();
    RomMapOptions options;
    options.defaultPassword = settings.defaultPassword;
    if (LoadRomMap(mapPath, options, sink, map) != MapLoad::Loaded || map.models.empty()) {
      error = "map does not load: " + mapPath;
      return;
    }
    if (!StartPagersim(mapPath)) return;
    LinkOptions lo;
    lo.byteDelayMs = kByteDelayMs;
    const LineOpener devices = DeviceLineOpener(settings);
    port = std::make_unique<SerialPort>(clock, [this, devices](int slot, std::string* why) -> std::unique_ptr<ByteLine> {
      auto line = devices(slot, why);
      if (!line) return nullptr;
      return std::make_unique<CountingLine>(std::move(line), counts);
    });
    link = std::make_unique<PagerLink>(*port, clock, screenSink, settings, lo);
    progress = std::make_unique<ProgressBox>(ui, clock);
    link->progress = progress.get();
    if (OpenLink(*link, map.line) != LinkOpenResult::Opened) {
      error = "cannot open " + settings.ports[0] + ": " + OpenFailure(*link);
      return;
    }
    long code = 0;
    ParseIntegerLiteral(map.models[0].code, code);
    const PagerProfile profile = ProfileFromMap(map, static_cast<uint8_t>(code));
    Connection c{*link, screens, profile};
    if (Handshake(c) != HandshakeResult::Open) error = "handshake failed";
  }

  bool StartPagersim(const std::string& mapPath) {
    const std::string exe = PagersimPath();
    if (!sim.Start(exe, {"--map", mapPath, "--model", map.models[0].name}, std::chrono::seconds(5)))
      return error = "pagersim did not start (" + exe + ")", false;
    settings.ports[0] = sim.Terminal();
    return true;
  }

  // The waits the protocol prescribes for what crossed the line since `before`. What
  // runs at the same time is counted once: the pager's records start while the tool
  // still waits the byte delay after a read command, and the ACKs to a write arrive
  // during the byte delay after its command and the wait after its end record.
  double MandatedMs(const LineCounts& before, int recordsSent, int areasSent, int readPasses) const {
    const double sent = static_cast<double>(counts.sent - before.sent);
    const double received = static_cast<double>(counts.received - before.received);
    const double charMs = CharacterMs(PortSettingsFrom(map.line));
    return sent * kByteDelayMs + recordsSent * double(kRecordDelayMs) + areasSent * double(kAfterAckMs + kAfterEndMs) +
           received * charMs - readPasses * double(kByteDelayMs) - areasSent * 2 * charMs;
  }
};

int Records(const ImageArea& a) { return a.defined && a.Size() > 0 ? (a.Size() + int(kRecordBytes) - 1) / int(kRecordBytes) : 0; }

void RunTransfer(benchmark::State& state, const std::string& mapPath, bool writeAll) {
  static std::map<std::string, std::unique_ptr<MapSession>> sessions;
  auto& s = sessions[mapPath];
  if (!s) s = std::make_unique<MapSession>(mapPath);
  if (!s->error.empty()) {
    state.SkipWithError(s->error.c_str());
    return;
  }
  double measured = 0, mandated = 0, presents = 0;
  for (auto _ : state) {
    Transfer t{*s->link, s->screens, s->map, s->image, s->codec, MultiGroupEnabled(s->map)};
    s->screens.failures.clear();
    const LineCounts before = s->counts;
    const size_t presentsBefore = s->terminal.presents;
    EnablePortInterrupt(*s->link, 1);
    const auto start = std::chrono::steady_clock::now();
    const OperationResult r = writeAll ? WriteAllData(t) : ReadAll(t);
    const auto end = std::chrono::steady_clock::now();
    EnablePortInterrupt(*s->link, 0);
    if (r != OperationResult::Done) {
      state.SkipWithError(s->screens.failures.empty() ? "transfer failed" : s->screens.failures.back().c_str());
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    state.SetIterationTime(ms / 1000.0);
    const ImageAreas& a = s->image.areas;
    const int records = writeAll ? Records(a.function) + Records(a.user) + Records(a.preform) : 0;
    const int areas = writeAll ? int(a.function.defined) + int(a.user.defined) + int(a.preform.defined) : 0;
    // Write-All reads back the function and preset areas; Read takes ROM_AREA and the
    // preset area.
    const int reads = (writeAll ? int(a.function.defined) : 1) + int(a.preform.defined);
    presents += static_cast<double>(s->terminal.presents - presentsBefore);
    measured += ms;
    mandated += s->MandatedMs(before, records, areas, reads);
  }
  state.counters["measured_ms"] = benchmark::Counter(measured, benchmark::Counter::kAvgIterations);
  state.counters["mandated_ms"] = benchmark::Counter(mandated, benchmark::Counter::kAvgIterations);
  state.counters["presents"] = benchmark::Counter(presents, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = measured / mandated;
  state.counters["overhead_pct"] = (measured / mandated - 1.0) * 100.0;
}

bool RegisterMaps() {
  const fs::path dir = fs::path(KORV_SOURCE_DIR) / "examples";
  std::vector<std::string> maps;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".ROM") maps.push_back(e.path().string());
  std::sort(maps.begin(), maps.end());
  for (const std::string& m : maps) {
    const std::string name = fs::path(m).stem().string();
    // Write-All first: the pager then holds the map's defaults, which Read decodes.
    benchmark::RegisterBenchmark(("WriteAll/" + name).c_str(), [m](benchmark::State& st) { RunTransfer(st, m, true); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Read/" + name).c_str(), [m](benchmark::State& st) { RunTransfer(st, m, false); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}

const bool kRegistered = RegisterMaps();

}  // namespace
}  // namespace korv
