// The pager loop in-process: start-up's pager steps over the simulated pager, with the
// password and part verdicts that stop or warn before the main screen.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "app/control/main_loop.h"
#include "app/kit/exit.h"
#include "app/kit/session.h"
#include "model/backups/image_backup.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/link/transfers/map_fixture.h"
#include "tests/support/backup_names.h"
#include "tests/support/pagersim_process.h"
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
      : keys(screen), ui(screen, keys), session(ui, clock, map, image, codec) {
    session.settings.scrambleMask = 0x3C;
    session.options.sendDelayMs = 0;
    session.options.receivePolls = 300;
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
  RecordingSink mapSink;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session;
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

// The backups kept of one pager are not offered for the next: after F5 Next Unit no
// Read of the pager on the line has been kept yet.
TEST(PagerLoop, NextUnitForgetsTheLastPagersBackups) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  TempDir tmp("korv_loop");
  r.session.settings.backupDir = tmp.path.string();
  // Connect, F1 Read and OK, its "Successful"; F5 Next Unit, connect again; F10 Exit and OK.
  r.Keys({key::Enter, key::F1, key::Enter, key::Enter, key::F5, key::Enter, key::F10, key::Enter});
  r.session.run.writeBackup = "/elsewhere/TESTPAGER.written.bin";
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.keys.Empty());
  EXPECT_TRUE(r.keys.Showed("Successful"));
  EXPECT_EQ(std::count(r.sim->Commands().begin(), r.sim->Commands().end(), "STX"), 2);
  EXPECT_EQ(ListBackups(tmp.path.string()).size(), 1u);
  EXPECT_EQ(r.session.run.readBackup, "");
  EXPECT_EQ(r.session.run.writeBackup, "");
}

// Each job of the screens keeps its backups under the model's name, their kind and the
// time they were made; with the read-first setting a write keeps what the pager held
// too, unless a Read of this pager already did.
TEST(PagerLoop, EachJobKeepsItsBackupsUnderTheModelKindAndTime) {
  struct Case {
    const char* name;
    std::vector<uint16_t> job;  // after connecting
    bool readFirst;
    std::vector<std::string> kinds;  // by file name
  };
  const std::vector<uint16_t> read = {key::F1, key::Enter, key::Enter};  // Read, OK, "Successful"
  const std::vector<uint16_t> writeF = {key::F2, key::Enter, key::Enter};
  const std::vector<uint16_t> writeA = {key::F3, key::Enter, key::Enter};
  std::vector<uint16_t> readThenWrite = read;
  readThenWrite.insert(readThenWrite.end(), writeA.begin(), writeA.end());
  const Case cases[] = {
      {"Read", read, false, {"read"}},
      {"Read with the read-first setting", read, true, {"read"}},
      {"Write-Function", writeF, false, {"written"}},
      {"Write-All", writeA, false, {"written"}},
      {"Write-Function read first", writeF, true, {"read", "written"}},
      {"Write-All read first", writeA, true, {"read", "written"}},
      {"Read, then Write-All read first", readThenWrite, true, {"read", "written"}},
  };
  for (const Case& c : cases) {
    LoopRig r;
    ASSERT_TRUE(r.ok);
    TempDir tmp("korv_loop");
    r.session.settings.backupDir = tmp.path.string();
    r.session.settings.readBeforeWrite = c.readFirst;
    const std::array<uint8_t, kRomSize> held = r.sim->Memory();
    r.Keys({key::Enter});
    for (uint16_t k : c.job) r.Keys({k});
    r.Keys({key::F10, key::Enter});
    const std::string from = BackupStampAt(std::chrono::system_clock::now());
    EXPECT_EQ(r.Run(), 0) << c.name;
    const std::string to = BackupStampAt(std::chrono::system_clock::now());
    EXPECT_TRUE(r.keys.keys.Empty()) << c.name;

    const std::vector<BackupName> made = NewBackups(tmp.path);
    ASSERT_EQ(made.size(), c.kinds.size()) << c.name;
    for (size_t i = 0; i < made.size(); ++i) {
      // The fixture's model is named "TESTPAGER" with its quotes: each becomes '_'.
      EXPECT_EQ(made[i].model, "_TESTPAGER_") << c.name << ": " << made[i].file;
      EXPECT_EQ(made[i].kind, c.kinds[i]) << c.name << ": " << made[i].file;
      EXPECT_GE(made[i].stamp, from) << c.name << ": " << made[i].file;
      EXPECT_LE(made[i].stamp, to) << c.name << ": " << made[i].file;
      if (made[i].kind == "read") {
        // The map's ROM area, 0x00..0x7F, is what a read brings.
        const std::vector<uint8_t> bytes = FileBytes(tmp.path / made[i].file);
        ASSERT_EQ(bytes.size(), kRomSize) << c.name;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 0x80, held.begin())) << c.name << ": what the pager held";
      }
    }
  }
}

// KORVANDEL_READ_BEFORE_WRITE=1: a Read of one pager does not stand for the next; the
// next one is read before its first write.
TEST(PagerLoop, ReadBeforeWriteReadsEachNewPager) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  TempDir tmp("korv_loop");
  r.session.settings.backupDir = tmp.path.string();
  r.session.settings.readBeforeWrite = true;
  r.Keys({key::Enter,                          // connect
          key::F1, key::Enter, key::Enter,     // Read, OK, "Successful"
          key::F3, key::Enter, key::Enter,     // Write-All, OK, "ROM Write completed"
          key::F5, key::Enter,                 // Next Unit, connect
          key::F3, key::Enter, key::Enter,     // Write-All, OK, "ROM Write completed"
          key::F10, key::Enter});
  EXPECT_EQ(r.Run(), 0);
  EXPECT_TRUE(r.keys.keys.Empty());
  const std::vector<std::string>& commands = r.sim->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "E"), 2);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "D"), 2);
  // The second D is the second pager's, before its write.
  const auto secondStx = std::find(std::find(commands.begin(), commands.end(), "STX") + 1, commands.end(), "STX");
  const auto d = std::find(secondStx, commands.end(), "D");
  EXPECT_LT(d, std::find(secondStx, commands.end(), "E"));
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

// -E with a device that is not there yet: the edit-only screen runs without the port;
// F1 Entry opens it, and a failure then is shown and leads back to the edits as they
// were; F1 again, once the device is there, connects.
TEST(PagerLoop, EditFirstOpensThePortWhenLeftAndAFailureKeepsTheEdits) {
  LoopRig r;
  ASSERT_TRUE(r.ok);
  r.session.options.editFirst = true;
  r.session.run.onLine = 0;
  r.session.settings.ports[0] = "/dev/ttyUSB7";
  int opens = 0;
  const LineOpener sim = r.bench->Opener();
  const LineOpener plugsInLate = [&](int slot, std::string* why) -> std::unique_ptr<ByteLine> {
    if (++opens == 1) {
      *why = "no such device";
      return nullptr;
    }
    return sim(slot, why);
  };
  // Entry, the two boxes, Entry again, the connect screen, Exit.
  r.Keys({key::F1, key::Enter, key::Enter, key::F1, key::Enter, key::F10, key::Enter});
  EXPECT_EQ(r.Run(plugsInLate), 0);
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(r.sim->Connected());
  EXPECT_TRUE(r.keys.keys.Empty());

  // Screens seen at each key: the edit-only screen, the message, the device and its
  // reason, the edit-only screen again (as it was), then the connection.
  ASSERT_GE(r.keys.seen.size(), 5u);
  const std::vector<std::string>& seen = r.keys.seen;
  EXPECT_NE(seen[0].find("Entry"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[0].find("Memory Empty"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find(" Memory Empty (Rs Buffer)"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("/dev/ttyUSB7: no such device"), std::string::npos) << seen[2];
  EXPECT_EQ(seen[3], seen[0]);
  EXPECT_NE(seen[4].find("Connect your pager"), std::string::npos) << seen[4];
  EXPECT_EQ(r.session.run.onLine, 1);
}

// Left with F10 before the port was ever opened, an edit-only start ends at once: even
// with -XO there is no line to hang up, so nothing waits for an answer.
TEST(PagerLoop, EditFirstEndedBeforeThePortOpensHangsUpNothing) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "-XO" : "pager");
    LoopRig r;
    ASSERT_TRUE(r.ok);
    r.session.options.editFirst = true;
    r.session.options.modemMode = reader;
    r.session.run.onLine = 0;
    int opens = 0;
    const LineOpener counted = [&](int, std::string*) -> std::unique_ptr<ByteLine> {
      ++opens;
      return nullptr;
    };
    const uint64_t start = r.clock.NowMs();
    r.Keys({key::F10, key::Enter});
    EXPECT_EQ(r.Run(counted), 0);
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(r.keys.Showed("Time Out"));
    EXPECT_LT(r.clock.NowMs() - start, 1000u);
    EXPECT_TRUE(r.keys.keys.Empty());
  }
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
