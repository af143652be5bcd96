// The pager loop in-process: start-up's pager steps over the simulated pager, with the
// password and part verdicts that stop or warn before the main screen.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "control/exit.h"
#include "control/main_loop.h"
#include "control/session.h"
#include "handshake/link_rig.h"
#include "support/pagersim_process.h"
#include "transfers/map_fixture.h"
#include "ui/ui.h"

namespace korv::test {
namespace {

// Keys from a script; every text on the screen while a key was awaited is kept.
class ScreenKeys : public KeySource {
 public:
  explicit ScreenKeys(CellScreen& s) : screen_(s) {}
  uint16_t ReadFull() override {
    std::string all;
    for (int y = 0; y < kScreenRows; ++y) all += screen_.Row(y) + "\n";
    seen.push_back(all);
    return keys.ReadFull();
  }
  uint16_t PollFull() override { return 0; }
  bool Showed(std::string_view text) const {
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  ScriptedKeys keys;
  std::vector<std::string> seen;

 private:
  CellScreen& screen_;
};

struct LoopRig {
  explicit LoopRig(void (*pager)(PagerSimConfig&) = nullptr, void (*mapChange)(RomMap&) = nullptr)
      : keys(screen), ui(screen, keys), session(ui, clock) {
    session.settings.scrambleMask = 0x3C;
    session.options.sendDelayMs = 0;
    session.options.receivePolls = 300;
    session.map = &map;
    session.image = &image;
    session.codec = &codec;
    ok = LoadTestMap(map, mapSink);
    if (mapChange) mapChange(map);  // before the pager is made from it
    std::string why;
    ok = ok && ConfigFromMap(map, "\"TESTPAGER\"", &config, &why);
    config.scrambleMask = 0x3C;
    if (pager) pager(config);
    session.run.modelCode = config.modelCode;
    sim = std::make_unique<PagerSim>(config);
    bench = std::make_unique<SimBench>(clock, *sim);
  }
  // Runs the pager steps until the program ends; its exit status.
  int Run() { return Run(bench->Opener()); }
  int Run(const LineOpener& opener) {
    try {
      RunPagerSteps(session, opener);
    } catch (const PortOpenExit& e) {
      note = e.note;
      notes = e.notes;
      return e.status;
    } catch (const ProgramExit& e) {
      notes = e.notes;
      return e.status;
    }
  }
  void Keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) keys.keys.Push(k);
  }

  CellScreen screen;
  ScreenKeys keys;
  VirtualClock clock;
  Ui ui;
  Session session;
  RecordingSink mapSink;
  RomMap map;
  RomImage image;
  CodecTables codec;
  PagerSimConfig config;
  std::unique_ptr<PagerSim> sim;
  std::unique_ptr<SimBench> bench;
  bool ok = false;
  std::string note;
  std::vector<std::string> notes;
};

FunctionEntry Extra(const char* key, const char* value) {
  FunctionEntry e;
  e.key = key;
  e.value = value;
  return e;
}

TEST(PagerLoop, ConnectsRunsTheMainScreenAndLeaves) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  r.Keys({key::Enter, key::F10, key::Enter});  // connect screen, then Exit and OK
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.Showed("Connect your pager"));
  EXPECT_TRUE(r.sim->Connected());
  EXPECT_FALSE(r.keys.Showed("Warnning! Prohibited of Data Write "));
  EXPECT_TRUE(r.keys.keys.Empty());
  EXPECT_EQ(r.session.link, nullptr);  // the link lives only as long as the loop
}

// A trace the disk stops taking while the screens are up (here a file size limit in the
// place of a full disk) is said once, after the terminal is restored, with the reason.
TEST(PagerLoop, ATraceThatFillsTheDiskIsSaidOnceAtTheEnd) {
  TempDir tmp("korv_loop_trace");
  LoopRig r;
  ASSERT_TRUE(r.ok);
  const std::string trace = (tmp.path / "line.trace").string();
  r.session.settings.tracePath = trace;
  r.Keys({key::Enter, key::F10, key::Enter});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 256;  // a few lines of the connection
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = r.Run();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(r.notes, std::vector<std::string>{"Trace not written: " + trace + ": " + std::strerror(EFBIG)});
  EXPECT_FALSE(r.keys.Showed("Trace not written"));  // no box in the middle of the job
}

TEST(PagerLoop, RefusedModelPasswordEndsWithPasswordCheckError) {
  LoopRig r([](PagerSimConfig& c) {
    c.hasPassword = true;
    c.password = {'Q', 'Q', 'Q', 'Q'};
  });
  ASSERT_TRUE(r.ok);
  r.map.ModelPassword = "WXYZ";
  r.map.ModelPasswordState = 1;
  r.Keys({key::Enter, key::Enter});  // connect screen, the message
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.Showed("PASSWORD CHECK ERROR !"));
  EXPECT_EQ(r.map.ModelPasswordState & 0x11, 0x11);
  EXPECT_TRUE(r.keys.keys.Empty());
}

TEST(PagerLoop, ListedPartWarnsAndAbortEnds) {
  LoopRig r(nullptr, [](RomMap& m) { m.sections[kSlotExtra].entries.push_back(Extra("RECEIPT_PART", "XXXX,PAR1")); });
  ASSERT_TRUE(r.ok);
  r.Keys({key::Enter, key::Right, key::Enter});  // connect screen, ABORT
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.Showed("Warnning! Prohibited of Data Write "));
  EXPECT_TRUE(r.keys.Showed("ABORT"));
  EXPECT_FALSE(r.keys.Showed("F10 Exit"));  // the main screen never ran
  EXPECT_TRUE(r.keys.keys.Empty());
}

TEST(PagerLoop, ListedPartWarnsAndOkGoesOn) {
  LoopRig r(nullptr, [](RomMap& m) { m.sections[kSlotExtra].entries.push_back(Extra("RECEIPT_PART", "PAR1")); });
  ASSERT_TRUE(r.ok);
  r.Keys({key::Enter, key::Enter, key::F10, key::Enter});
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.Showed("Warnning! Prohibited of Data Write "));
  EXPECT_TRUE(r.keys.keys.Empty());
}

TEST(PagerLoop, SkipConnectionWarnsOnEveryPass) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  r.session.options.skipConnection = true;
  // Warning, Next Unit (F5), warning again, Exit.
  r.Keys({key::Enter, key::F5, key::Enter, key::F10, key::Enter});
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.sim->Commands().empty());
  const auto warnings = std::count_if(r.keys.seen.begin(), r.keys.seen.end(), [](const std::string& s) {
    return s.find("Warnning! Prohibited of Data Write ") != std::string::npos;
  });
  EXPECT_EQ(warnings, 2);
  EXPECT_TRUE(r.keys.keys.Empty());
}

TEST(PagerLoop, EditFirstRunsTheMainScreenBeforeConnecting) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  r.session.options.editFirst = true;
  r.session.run.onLine = 0;
  r.Keys({key::F1, key::Enter, key::F10, key::Enter});  // Entry, connect screen, Exit
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.seen.front().find("Connect your pager") == std::string::npos);
  EXPECT_TRUE(r.keys.Showed("Connect your pager"));
  EXPECT_TRUE(r.sim->Connected());
  EXPECT_EQ(r.session.run.onLine, 1);
}

// -C4, and a device another program holds: the message, the orderly exit, and the
// device with the reason for the line after the terminal is restored.
TEST(PagerLoop, PortThatCannotOpenIsNamedAfterTheMessage) {
  const LineOpener inUse = [](int, std::string* why) -> std::unique_ptr<ByteLine> {
    *why = "in use by another program";
    return nullptr;
  };
  const struct {
    const char* name;
    int portIndex;
    bool held;
    const char* note;
  } cases[] = {
      {"-C4", 3, false, "-C4: no such serial port"},
      {"held by another program", 1, true, "/dev/ttyS1: in use by another program"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    LoopRig r;
    ASSERT_TRUE(r.ok);
    r.session.options.portIndex = tc.portIndex;
    r.session.settings.ports[1] = "/dev/ttyS1";
    r.Keys({key::Enter});
    EXPECT_EQ(tc.held ? r.Run(inUse) : r.Run(), 1);
    EXPECT_TRUE(r.keys.Showed(" Memory Empty (Rs Buffer)"));
    EXPECT_EQ(r.note, tc.note);
    // Then the devices there are (whatever this machine has), or that there are none.
    ASSERT_FALSE(r.notes.empty());
    EXPECT_TRUE(r.notes[0].rfind("serial devices present", 0) == 0 || r.notes[0].rfind("no serial devices", 0) == 0)
        << r.notes[0];
    EXPECT_FALSE(r.keys.Showed("Connect your pager"));  // nothing after the message
    EXPECT_TRUE(r.sim->Commands().empty());
    EXPECT_TRUE(r.keys.keys.Empty());
  }
}

}  // namespace
}  // namespace korv::test
