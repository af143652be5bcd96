// pagersim: a simulated pager on a pseudo-terminal. Prints the path of the terminal
// the tool under test should open, serves until SIGTERM or SIGINT, then saves its
// memory when asked to. With --fleet it plays a cradle that a line of pagers pass
// through, one after another.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/line/serial_trace.h"
#include "model/image/codec_items.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "pagersim/pagersim.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"
#include "platform/version.h"

namespace {

// The signal handler only sets this flag, since little else may be done inside one; the serving
// loop tests it once per pass.
volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

constexpr const char* kUsage =
    "usage: pagersim --map FILE.ROM --model NAME [--image IN.BIN] [--save OUT.BIN]\n"
    "                [--password XXXX|default|flex3] [--locked] [--cpu-id XXXX] [--part-id XXXX]\n"
    "                [--reader] [--rate BITS_PER_SECOND] [--trace FILE] [--fault [K:]KIND[@N]]...\n"
    "                [--fleet N|IN1.BIN,IN2.BIN,... [--save-dir DIR] [--gap MS]]\n"
    "faults: checksum@N drop@N badchar@N outside@N (the N-th data record sent),\n"
    "        lose@N (the N-th byte received),\n"
    "        silent@C nak@C cut@C garbage@C flood@C (C a command: D H F E N G B M O A\n"
    "        STX MODEL PASSWORD END NEWPASS AT DIAL ESCAPE HANGUP), model[@XX]\n"
    "        K: gives the fault to the K-th pager of a fleet only\n"
    "without --image the pager starts with the map's defaults\n"
    "--fleet serves N pagers (or one per image) one after another: once the tool closes the\n"
    "line or begins a new connection after a finished one, the pager is taken off, the cradle\n"
    "stays silent for --gap MS (default 2000) and the next pager answers; --save-dir keeps\n"
    "each pager's memory as DIR/pager-001.bin, pager-002.bin, ... when it is taken off\n"
    "--trace writes every byte the pager receives (RX) and sends (TX), password bytes as **\n";

// Map messages go to standard error; there is nobody to answer them.
class StderrSink : public korv::MessageSink {
 public:
  korv::MessageAnswer Message(korv::MessageKind, std::string_view text) override {
    std::cerr << "pagersim: " << text << "\n";
    return korv::MessageAnswer::Ok;
  }
  void BeginWait(std::string_view) override {}
  void EndWait() override {}
};

// A steady clock does not step back. PagerSim subtracts times as unsigned numbers, so a backward
// step would wrap to a huge interval and look like a stalled frame.
uint64_t NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Copies the characters as raw bytes without checking their range. On any other length *out is
// left untouched.
bool FourBytes(const std::string& text, std::array<uint8_t, 4>* out) {
  if (text.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) (*out)[i] = static_cast<uint8_t>(text[i]);
  return true;
}

int Fail(const std::string& why) {
  std::cerr << "pagersim: " << why << "\n";
  return 2;
}

// A fault and the pager of the fleet it is given to (0: every pager).
struct FleetFault {
  int pager = 0;
  korv::Fault fault;
};

// "[K:]KIND[@N]"; false with a reason.
bool ParseFleetFault(const std::string& text, FleetFault* out, std::string* why) {
  std::string kind = text;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    long k = 0;
    if (!korv::ParseDecimal(std::string_view(text).substr(0, colon), k) || k < 1 || k > 100000) {
      *why = "fault " + text + ": K: must be a pager's number, from 1";
      return false;
    }
    out->pager = static_cast<int>(k);
    kind = text.substr(colon + 1);
  }
  return korv::ParseFault(kind, &out->fault, why);
}

// --fleet N, or a list of images separated by commas.
bool ParseFleet(const std::string& text, int* count, std::vector<std::string>* images) {
  long n = 0;
  if (korv::ParseDecimal(text, n)) {
    if (n < 1 || n > 100000) return false;
    *count = static_cast<int>(n);
    return true;
  }
  for (size_t from = 0; from <= text.size();) {
    const size_t comma = std::min(text.find(',', from), text.size());
    if (comma == from) return false;
    images->push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  *count = static_cast<int>(images->size());
  return true;
}

// A memory image from a file, placed from address 0; false with a reason.
bool LoadImage(const std::string& path, std::array<uint8_t, korv::kRomSize>* memory, std::string* why) {
  const std::optional<std::string> bytes = korv::ReadWholeFile(path, why);
  if (!bytes) {
    *why = "cannot read " + *why;
    return false;
  }
  if (bytes->size() > memory->size()) {
    *why = path + " is larger than the pager's memory";
    return false;
  }
  std::memcpy(memory->data(), bytes->data(), bytes->size());
  return true;
}

// A pager's memory as a private file (it holds the pager's password); false with a reason.
bool SaveMemory(const std::string& path, const std::array<uint8_t, korv::kRomSize>& memory, std::string* why) {
  const std::string_view bytes(reinterpret_cast<const char*>(memory.data()), memory.size());
  if (korv::WriteFileAtomic(path, bytes, why, korv::NewFileMode::Private)) return true;
  *why = "cannot write " + *why;
  return false;
}

// The cradle: the pagers of a fleet in the order they come, the one answering now, and
// the silence while one is taken off and the next is put in. Without a fleet, one pager
// that stays.
class Cradle {
 public:
  Cradle(korv::PagerSimConfig base, std::vector<std::array<uint8_t, korv::kRomSize>> memories,
         std::vector<FleetFault> faults, bool fleet, std::string saveDir, uint64_t gapUs)
      : base_(std::move(base)),
        memories_(std::move(memories)),
        faults_(std::move(faults)),
        fleet_(fleet),
        saveDir_(std::move(saveDir)),
        gapUs_(gapUs),
        saved_(memories_.size(), false) {
    PutOn(0);
  }

  korv::PagerSim* Pager() { return sim_.get(); }
  int Count() const { return static_cast<int>(memories_.size()); }

  // What the PC does that ends a pager's turn in a fleet: the line let go, or a new
  // connection begun after one that went further than its first STX.
  void LineReleased(uint64_t nowUs) {
    if (fleet_ && sim_ && sim_->Touched()) TakeOff(nowUs);
  }
  void AfterByte(uint64_t nowUs) {
    if (fleet_ && sim_ && sim_->Attempts() >= 2) TakeOff(nowUs);
  }
  // The next pager answers once the cradle has been empty for the gap.
  void Tick(uint64_t nowUs) {
    if (!sim_ && next_ < Count() && nowUs >= emptySinceUs_ + gapUs_) PutOn(next_);
  }
  // Whether a pager answers now.
  bool Occupied() const { return sim_ != nullptr; }

  // At the end: every pager not yet kept, the one in the cradle with what it holds and
  // the ones that never came with what they started with. False after a message.
  bool SaveRest(const std::string& savePath) {
    if (!fleet_) {
      std::string why;
      if (savePath.empty() || SaveMemory(savePath, sim_->Memory(), &why)) return true;
      Fail(why);
      return false;
    }
    bool ok = true;
    if (sim_) ok = Keep(current_, sim_->Memory());
    for (int i = 0; i < Count(); ++i)
      if (!saved_[static_cast<size_t>(i)]) ok = Keep(i, memories_[static_cast<size_t>(i)]) && ok;
    return ok;
  }

 private:
  void PutOn(int index) {
    korv::PagerSimConfig config = base_;
    config.memory = memories_[static_cast<size_t>(index)];
    for (const FleetFault& f : faults_)
      if (f.pager == 0 || f.pager == index + 1) config.faults.push_back(f.fault);
    sim_ = std::make_unique<korv::PagerSim>(config);
    current_ = index;
    next_ = index + 1;
    if (fleet_) std::cerr << "pagersim: pager " << index + 1 << " of " << Count() << " answers\n";
  }

  void TakeOff(uint64_t nowUs) {
    Keep(current_, sim_->Memory());
    std::cerr << "pagersim: pager " << current_ + 1 << " of " << Count() << " taken off\n";
    sim_.reset();
    emptySinceUs_ = nowUs;
  }

  bool Keep(int index, const std::array<uint8_t, korv::kRomSize>& memory) {
    saved_[static_cast<size_t>(index)] = true;
    if (saveDir_.empty()) return true;
    char name[32];
    std::snprintf(name, sizeof name, "pager-%03d.bin", index + 1);
    std::string why;
    if (SaveMemory(saveDir_ + "/" + name, memory, &why)) return true;
    Fail(why);
    return false;
  }

  korv::PagerSimConfig base_;
  std::vector<std::array<uint8_t, korv::kRomSize>> memories_;
  std::vector<FleetFault> faults_;
  bool fleet_;
  std::string saveDir_;
  uint64_t gapUs_;
  std::vector<bool> saved_;
  std::unique_ptr<korv::PagerSim> sim_;
  int current_ = 0;
  int next_ = 0;
  uint64_t emptySinceUs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string mapPath, modelName, imagePath, savePath, password, cpuId, partId, tracePath, saveDir;
  bool locked = false, reader = false;
  long rate = 0;
  long gapMs = 2000;
  int fleetCount = 0;
  std::vector<std::string> fleetImages;
  std::vector<FleetFault> faults;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (arg == "--map") ok = value(&mapPath);
    else if (arg == "--model") ok = value(&modelName);
    else if (arg == "--image") ok = value(&imagePath);
    else if (arg == "--save") ok = value(&savePath);
    else if (arg == "--trace") ok = value(&tracePath);
    else if (arg == "--password") ok = value(&password);
    else if (arg == "--cpu-id") ok = value(&cpuId);
    else if (arg == "--part-id") ok = value(&partId);
    else if (arg == "--locked") locked = true;
    else if (arg == "--reader") reader = true;
    else if (arg == "--rate") {
      ok = value(&v);
      if (ok) {
        char* end = nullptr;
        rate = std::strtol(v.c_str(), &end, 10);
        ok = end && *end == '\0' && rate > 0;
      }
    } else if (arg == "--fault") {
      ok = value(&v);
      FleetFault f;
      std::string why;
      if (ok && !ParseFleetFault(v, &f, &why)) return Fail(why);
      if (ok) faults.push_back(f);
    } else if (arg == "--fleet") {
      ok = value(&v) && fleetCount == 0 && ParseFleet(v, &fleetCount, &fleetImages);
    } else if (arg == "--save-dir") {
      ok = value(&saveDir) && !saveDir.empty();
    } else if (arg == "--gap") {
      ok = value(&v) && korv::ParseDecimal(v, gapMs) && gapMs >= 0 && gapMs <= 600000;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "pagersim " << korv::kVersionText << "\n";
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::cerr << "pagersim: bad argument '" << arg << "'\n" << kUsage;
      return 2;
    }
  }
  if (mapPath.empty() || modelName.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const bool fleet = fleetCount > 0;
  if (!fleet && !saveDir.empty()) return Fail("--save-dir is for a fleet; one pager is saved with --save");
  if (fleet && !savePath.empty()) return Fail("a fleet keeps each pager with --save-dir, not --save");
  if (!fleetImages.empty() && !imagePath.empty()) return Fail("--image and a --fleet of images: give one of them");
  if (!saveDir.empty() && !korv::IsDirectory(saveDir)) return Fail("--save-dir " + saveDir + " is not a directory");
  for (const FleetFault& f : faults)
    if (f.pager > std::max(fleetCount, 1)) return Fail("a fault for pager " + std::to_string(f.pager) + " of a fleet of " + std::to_string(std::max(fleetCount, 1)));

  const korv::Settings settings = korv::SettingsFromEnvironment();
  StderrSink sink;
  korv::RomMap map;
  korv::RomMapOptions mapOptions;
  mapOptions.defaultPassword = settings.defaultPassword;
  if (korv::LoadRomMap(mapPath, mapOptions, sink, map) != korv::MapLoad::Loaded) return Fail("cannot load " + mapPath);

  korv::PagerSimConfig config;
  std::string why;
  if (!korv::ConfigFromMap(map, modelName, &config, &why)) return Fail(why);
  config.paceBitRate = rate;
  config.scrambleMask = settings.scrambleMask;
  config.dialNumber = settings.dialNumber;
  config.locked = locked;
  config.reader = reader;
  if (!password.empty()) {
    // The tool's own defaults by name, so that they stay off the command line.
    if (password == "default") password = settings.defaultPassword;
    if (password == "flex3") password = settings.flex3Password;
    if (!FourBytes(password, &config.password)) return Fail("--password takes four characters, default or flex3");
    config.hasPassword = true;
  }
  if (!cpuId.empty() && !FourBytes(cpuId, &config.cpuId)) return Fail("--cpu-id takes four characters");
  if (!partId.empty() && !FourBytes(partId, &config.partId)) return Fail("--part-id takes four characters");
  if (imagePath.empty() && fleetImages.empty() && !korv::MapDefaultMemory(map, &config.memory, &why))
    std::cerr << "pagersim: starting erased: " << why << "\n";
  if (!imagePath.empty() && !LoadImage(imagePath, &config.memory, &why)) return Fail(why);
  std::vector<std::array<uint8_t, korv::kRomSize>> memories(static_cast<size_t>(std::max(fleetCount, 1)), config.memory);
  for (size_t i = 0; i < fleetImages.size(); ++i)
    if (!LoadImage(fleetImages[i], &memories[i], &why)) return Fail(why);

  auto pty = korv::OpenPseudoTerminal(&why);
  if (!pty) return Fail("no pseudo-terminal: " + why);
  korv::RealClock clock;
  std::unique_ptr<korv::SerialTrace> trace;
  if (!tracePath.empty()) {
    trace = korv::SerialTrace::Open(tracePath, clock, &why);
    if (!trace) return Fail("cannot trace: " + why);
    trace->OnLost([](const std::string& text) { std::cerr << "pagersim: " << text << "\n"; });
    trace->MaskImageBytes(korv::PasswordImageBytes(map));
    trace->Event("pager on " + pty->PeerPath());
  }

  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  std::cout << pty->PeerPath() << std::endl;

  Cradle cradle(config, std::move(memories), std::move(faults), fleet, saveDir,
                static_cast<uint64_t>(gapMs) * 1000);
  std::vector<uint8_t> pending;  // due but not yet taken by the terminal
  std::array<uint8_t, 512> input{};
  bool wasRaw = false;
  while (!gStop) {
    const uint64_t now = NowUs();
    // Until the other end is raw, anything written would be echoed and mangled; and
    // nobody is listening then (not yet, or no more), so the answers are lost.
    const bool raw = pty->PeerIsRaw();
    if (wasRaw && !raw) cradle.LineReleased(now);
    wasRaw = raw;
    cradle.Tick(now);
    const bool occupied = cradle.Occupied();
    for (size_t n; (n = pty->Read(input.data(), input.size())) > 0;)
      for (size_t i = 0; i < n; ++i) {
        korv::PagerSim* sim = cradle.Pager();
        if (trace) trace->Received(input[i], sim && sim->NextByteIsSecret());
        if (!sim) continue;  // an empty cradle hears nothing
        sim->Receive(input[i], now);
        cradle.AfterByte(now);
      }
    if (occupied && !cradle.Occupied()) pending.clear();  // taken off before its answer went out
    korv::PagerSim* sim = cradle.Pager();
    if (sim) {
      sim->Tick(now);
      sim->TakeDue(now, &pending);
    }
    if (!raw) pending.clear();
    if (!pending.empty()) {
      const size_t done = pty->Write(pending.data(), pending.size());
      if (trace)
        for (size_t i = 0; i < done; ++i) trace->Sent(pending[i]);
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(done));
    }
    uint32_t waitMs = 5;
    const uint64_t next = sim ? sim->NextDueUs() : std::numeric_limits<uint64_t>::max();
    if (!pending.empty()) waitMs = 1;
    else if (next <= now + 5000) waitMs = next > now ? static_cast<uint32_t>((next - now + 999) / 1000) : 0;
    if (waitMs > 0) pty->WaitReadable(waitMs);
  }

  if (trace) trace->Event("stop");
  if (!cradle.SaveRest(savePath)) return 2;
  return 0;
}
