#pragma once
// A PC wired to the simulated pager on a virtual clock, with the link's screens
// recorded instead of drawn. Keys are scripted: a screen that asks for more keys than
// the test gave throws KeysExhausted, so a hang shows up as a failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/handshake/handshake.h"
#include "link/line/link.h"
#include "link/line/link_screens.h"
#include "link/line/serial.h"
#include "pagersim/pagersim.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/sink.h"
#include "tests/link/line/fixtures.h"

namespace korv::test {

// Thrown by the fake quit prompt when the test lets the technician accept it.
struct QuitAccepted {};

class FakeLinkScreens : public LinkScreens {
 public:
  void ShowStatus(StatusScreen screen) override {
    static constexpr std::string_view kNames[] = {"ConnectPager", "NotConnected", "NoAccess", "LockedUp",
                                                  "ReaderNotConnected"};
    events.push_back("status " + std::string(kNames[static_cast<int>(screen)]));
    ++depth;
  }
  void CloseTop() override {
    events.push_back("close");
    if (depth > 0) --depth;
  }
  void ClearScreen() override { events.push_back("clear"); }
  uint16_t GetKey() override { return keys.GetKey(); }
  void QuitPrompt() override {
    events.push_back("quit");
    if (acceptQuit) throw QuitAccepted{};
  }
  void Notice(std::string_view first, std::string_view second, std::string_view third) override {
    events.push_back("notice " + std::string(first));
    notices.push_back({std::string(first), std::string(second), std::string(third)});
  }
  void OpenPasswordField(std::string_view prompt, uint8_t) override {
    events.push_back("field " + std::string(prompt));
    cells = "    ";
    ++depth;
  }
  void PasswordCell(int cell, char shown) override {
    cells[static_cast<size_t>(cell)] = shown;
    everShown += shown;
  }
  void ColourPasswordField(uint8_t) override {}

  // Events of one kind, in order ("notice ..." gives the notices' first lines).
  std::vector<std::string> Starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
    return out;
  }

  ScriptedKeys keys;
  bool acceptQuit = false;
  std::vector<std::string> events;
  std::vector<std::vector<std::string>> notices;
  std::string cells = "    ";
  std::string everShown;  // every character a password cell was given, in order
  int depth = 0;  // windows this fake has seen opened and not closed
};

// The small pager of the link tests with this rig's mask and dial number; no password,
// ids CPU1 / PAR1.
inline PagerSimConfig TestPager() {
  PagerSimConfig c = SmallPager();
  c.scrambleMask = 0x3C;
  c.dialNumber = "246810";
  return c;
}

struct LinkRig {
  explicit LinkRig(PagerSimConfig config, LinkOptions options = {}) : sim(std::move(config)), bench(clock, sim) {
    settings.scrambleMask = 0x3C;
    settings.dialNumber = "246810";
    settings.defaultPassword = "0000";
    settings.flex3Password = "9999";
    options.byteDelayMs = 0;
    options.receiveTries = 300;  // -R3: three seconds of silence give up
    port = std::make_unique<SerialPort>(clock, bench.Opener());
    link = std::make_unique<PagerLink>(*port, clock, sink, settings, options);
  }
  // Opens the link and enables the port, as the pager loop does before it connects.
  bool Open() {
    if (OpenLink(*link, PortSettings{9600, 1, kParityNone, 8}) != LinkOpenResult::Opened) return false;
    EnablePortInterrupt(*link, 1);
    return true;
  }
  // Brings the pager to the connected state with the handshake itself.
  bool Connect(const PagerProfile& profile) {
    Connection c{*link, screens, profile};
    return Handshake(c) == HandshakeResult::Open;
  }
  int AuxTimeOuts() const {
    int n = 0;
    for (const std::string& m : sink.messages) n += m == kTextAuxTimeOut;
    return n;
  }

  VirtualClock clock;
  PagerSim sim;
  SimBench bench;
  RecordingSink sink;
  Settings settings;
  std::unique_ptr<SerialPort> port;
  std::unique_ptr<PagerLink> link;
  FakeLinkScreens screens;
};

// Adds a fault given as on pagersim's command line ("silent@STX", "lose@3").
inline void AddFault(PagerSimConfig& c, const char* fault) {
  Fault f;
  std::string why;
  EXPECT_TRUE(ParseFault(fault, &f, &why)) << why;
  c.faults.push_back(f);
}

inline PagerSimConfig TestPagerWith(const char* fault) {
  PagerSimConfig c = TestPager();
  AddFault(c, fault);
  return c;
}

inline PagerProfile TestProfile() {
  PagerProfile p;
  p.modelCode = 0x31;
  return p;
}

}  // namespace korv::test
