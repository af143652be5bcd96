// pagersim: a simulated pager on a pseudo-terminal. Prints the path of the terminal
// the tool under test should open, serves until SIGTERM or SIGINT, then saves its
// memory when asked to.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/line/serial_trace.h"
#include "model/codec/codec_items.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "pagersim/pagersim.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sink.h"
#include "platform/version.h"

namespace {

volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

constexpr const char* kUsage =
    "usage: pagersim --map FILE.ROM --model NAME [--image IN.BIN] [--save OUT.BIN]\n"
    "                [--password XXXX|default|flex3] [--locked] [--cpu-id XXXX] [--part-id XXXX]\n"
    "                [--reader] [--rate BITS_PER_SECOND] [--trace FILE] [--fault KIND[@N]]...\n"
    "faults: checksum@N drop@N badchar@N outside@N (the N-th data record sent),\n"
    "        lose@N (the N-th byte received),\n"
    "        silent@C nak@C cut@C garbage@C flood@C (C a command: D H F E N G B M O A\n"
    "        STX MODEL PASSWORD END NEWPASS AT DIAL ESCAPE HANGUP), model[@XX]\n"
    "without --image the pager starts with the map's defaults\n"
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

uint64_t NowUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool FourBytes(const std::string& text, std::array<uint8_t, 4>* out) {
  if (text.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) (*out)[i] = static_cast<uint8_t>(text[i]);
  return true;
}

int Fail(const std::string& why) {
  std::cerr << "pagersim: " << why << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mapPath, modelName, imagePath, savePath, password, cpuId, partId, tracePath;
  bool locked = false, reader = false;
  long rate = 0;
  std::vector<korv::Fault> faults;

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
      korv::Fault f;
      std::string why;
      if (ok && !korv::ParseFault(v, &f, &why)) return Fail(why);
      if (ok) faults.push_back(f);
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
  config.faults = faults;
  if (!password.empty()) {
    // The tool's own defaults by name, so that they stay off the command line.
    if (password == "default") password = settings.defaultPassword;
    if (password == "flex3") password = settings.flex3Password;
    if (!FourBytes(password, &config.password)) return Fail("--password takes four characters, default or flex3");
    config.hasPassword = true;
  }
  if (!cpuId.empty() && !FourBytes(cpuId, &config.cpuId)) return Fail("--cpu-id takes four characters");
  if (!partId.empty() && !FourBytes(partId, &config.partId)) return Fail("--part-id takes four characters");
  if (imagePath.empty() && !korv::MapDefaultMemory(map, &config.memory, &why))
    std::cerr << "pagersim: starting erased: " << why << "\n";
  if (!imagePath.empty()) {
    const std::optional<std::string> bytes = korv::ReadWholeFile(imagePath, &why);
    if (!bytes) return Fail("cannot read " + why);
    if (bytes->size() > config.memory.size()) return Fail(imagePath + " is larger than the pager's memory");
    std::memcpy(config.memory.data(), bytes->data(), bytes->size());
  }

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

  korv::PagerSim sim(config);
  std::vector<uint8_t> pending;  // due but not yet taken by the terminal
  std::array<uint8_t, 512> input{};
  while (!gStop) {
    const uint64_t now = NowUs();
    for (size_t n; (n = pty->Read(input.data(), input.size())) > 0;)
      for (size_t i = 0; i < n; ++i) {
        if (trace) trace->Received(input[i], sim.NextByteIsSecret());
        sim.Receive(input[i], now);
      }
    sim.Tick(now);
    sim.TakeDue(now, &pending);
    // Until the other end is raw, anything written would be echoed and mangled; and
    // nobody is listening then (not yet, or no more), so the answers are lost.
    if (!pty->PeerIsRaw()) pending.clear();
    if (!pending.empty()) {
      const size_t done = pty->Write(pending.data(), pending.size());
      if (trace)
        for (size_t i = 0; i < done; ++i) trace->Sent(pending[i]);
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(done));
    }
    uint32_t waitMs = 5;
    const uint64_t next = sim.NextDueUs();
    if (!pending.empty()) waitMs = 1;
    else if (next <= now + 5000) waitMs = next > now ? static_cast<uint32_t>((next - now + 999) / 1000) : 0;
    if (waitMs > 0) pty->WaitReadable(waitMs);
  }

  if (trace) trace->Event("stop");
  if (!savePath.empty()) {
    const std::string_view memory(reinterpret_cast<const char*>(sim.Memory().data()), sim.Memory().size());
    if (!korv::WriteFileAtomic(savePath, memory, &why, korv::NewFileMode::Private)) return Fail("cannot write " + why);
  }
  return 0;
}
