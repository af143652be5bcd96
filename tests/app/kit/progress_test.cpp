// What a watcher of the link hears during Read, Write-All and the handshake, and how
// the bar under the status window shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/kit/progress_box.h"
#include "link/transfers/transfers.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/link/transfers/map_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace korv::test {
namespace {

// Every report, step by step.
class RecordingProgress : public LinkProgress {
 public:
  struct Step {
    ProgressReport begin;
    std::vector<ProgressReport> updates;
    bool ended = false;
  };
  void Begin(const ProgressReport& r) override { steps.push_back(Step{r, {}, false}); }
  void Update(const ProgressReport& r) override { steps.back().updates.push_back(r); }
  void End() override { steps.back().ended = true; }
  std::vector<Step> steps;
};

struct WatchedRig {
  explicit WatchedRig(const char* fault = nullptr) {
    ok = LoadTestMap(map, mapSink, {});
    PagerSimConfig config;
    std::string why;
    ok = ok && ConfigFromMap(map, "\"TESTPAGER\"", &config, &why);
    config.scrambleMask = 0x3C;
    if (fault) AddFault(config, fault);
    rig = std::make_unique<LinkRig>(config);
    rig->link->progress = &progress;
    ok = ok && rig->Open();
  }
  Transfer Make() { return Transfer{*rig->link, rig->screens, map, image, codec, 0}; }
  // Connected, with the handshake's reports forgotten.
  bool Connected() {
    if (!ok || !rig->Connect(TestProfile())) return false;
    progress.steps.clear();
    return true;
  }

  bool ok = false;
  RecordingSink mapSink;
  RomMap map;
  RomImage image;
  CodecTables codec;
  RecordingProgress progress;
  std::unique_ptr<LinkRig> rig;
};

// Over the steps of a job the count only grows, the time left only shrinks, every
// report has the job's total, each step starts where the one before it ended, and the
// last report of the last step has every byte.
void ExpectSteadyToTheEnd(const std::vector<RecordingProgress::Step>& steps) {
  ASSERT_FALSE(steps.empty());
  const size_t total = steps.front().begin.totalBytes;
  size_t done = 0;
  uint32_t left = steps.front().begin.msLeft;
  for (const RecordingProgress::Step& step : steps) {
    ASSERT_FALSE(step.updates.empty());
    EXPECT_TRUE(step.ended);
    EXPECT_EQ(step.begin.doneBytes, done);
    EXPECT_LE(step.begin.msLeft, left);
    EXPECT_EQ(step.begin.totalBytes, total);
    for (const ProgressReport& r : step.updates) {
      EXPECT_GE(r.doneBytes, done);
      EXPECT_LE(r.msLeft, left);
      EXPECT_EQ(r.totalBytes, total);
      done = r.doneBytes;
      left = r.msLeft;
    }
  }
  EXPECT_EQ(done, total);
}

// The rig's line runs at 9600 bit/s, 8N1: 10 bits, 1.0417 ms a character; no byte delay.
TEST(LinkProgress, HandshakeReportsItsWaitsWithoutAByteCount) {
  WatchedRig r;
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.rig->Connect(TestProfile()));
  ASSERT_EQ(r.progress.steps.size(), 1u);
  const auto& step = r.progress.steps[0];
  // 1000 + 500 settling, 2000 before the model query, 200 before the model code, and
  // three answer bytes (ACK, the model code, ACK) of 1.0417 ms: 3703 ms.
  EXPECT_EQ(step.begin.totalBytes, 0u);
  EXPECT_EQ(step.begin.msLeft, 3703u);
  EXPECT_TRUE(step.ended);
  // The long waits are heard while they run, not only at their end.
  EXPECT_GE(step.updates.size(), 30u);
}

// A pager that never answers STX: once the answer is late the time left is the time
// until the receive gives up, counting down to 0, and the bar fills by the time run.
TEST(LinkProgress, ASilentPagerShowsTheTimeOutCountingDown) {
  WatchedRig r("silent@STX");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.rig->Connect(TestProfile()));
  ASSERT_EQ(r.progress.steps.size(), 1u);
  const auto& step = r.progress.steps[0];
  EXPECT_TRUE(step.ended);
  // STX goes out after 1000 + 500 ms of settling; the rig gives up after 300 tries of
  // 10 ms: at 4500 ms. The answer counts as late after 500 ms of silence, at 2000 ms.
  constexpr uint32_t kStxMs = 1500, kGivesUpMs = kStxMs + 3000, kLateMs = kStxMs + 500;
  uint32_t left = UINT32_MAX;
  int late = 0;
  std::string bar;
  for (const ProgressReport& u : step.updates) {
    if (u.msSpent < kLateMs) {
      EXPECT_EQ(u.msSpent + u.msLeft, 3703u) << u.msSpent;  // the handshake's own time
      continue;
    }
    ++late;
    EXPECT_EQ(u.msSpent + u.msLeft, kGivesUpMs) << u.msSpent;
    EXPECT_LE(u.msLeft, left);
    left = u.msLeft;
    const std::string line = ProgressBox::Line(u, true);
    const auto filled = [](const std::string& l) { return std::count(l.begin(), l.begin() + 24, '#'); };
    if (!bar.empty()) {
      EXPECT_GE(filled(line), filled(bar)) << line;  // the filled part never shrinks
    }
    bar = line;
  }
  EXPECT_GE(late, 200);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(bar.substr(0, 24), std::string(24, '#'));
  EXPECT_NE(bar.find("Connecting to the pager  0:00 left"), std::string::npos) << bar;
  EXPECT_EQ(r.rig->AuxTimeOuts(), 1);
}

TEST(LinkProgress, ReadReportsBothPassesAsOneJob) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  Transfer t = r.Make();
  ASSERT_EQ(ReadAll(t), OperationResult::Done);
  ASSERT_EQ(r.progress.steps.size(), 2u);
  // 'D': ROM_AREA 0x00..0x7F, 8 records of 13 + 32 characters, the end record of 13,
  // the command and its ACK: 375 bytes. 'H': 0x50..0x70, 33 bytes in records of 16, 16
  // and 1: 45 + 45 + 15 + 13 + 2 = 120. All but the two commands arrive at 1.0417 ms:
  // 493 x 1.0417 = 514 ms.
  EXPECT_EQ(r.progress.steps[0].begin.totalBytes, 495u);
  EXPECT_EQ(r.progress.steps[0].begin.msLeft, 514u);
  ExpectSteadyToTheEnd(r.progress.steps);
  // The second pass goes on from the first one's 375 bytes.
  EXPECT_EQ(r.progress.steps[1].begin.doneBytes, 375u);
}

TEST(LinkProgress, WriteAllReportsEverySendAndVerificationAsOneJob) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  Transfer t = r.Make();
  ASSERT_EQ(WriteAllData(t), OperationResult::Done);
  // E, F, N, G, H.
  ASSERT_EQ(r.progress.steps.size(), 5u);
  // 'E' (0x20..0x2F): the command, one record of 45 characters, the end record, two
  // ACKs: 61 bytes; 50 ms after the record, 200 after the command's ACK, 1000 after the
  // end record: 1250 ms. 'F' reads the same 16 bytes back: 60 bytes, 59 of them
  // arriving: 61.46 ms. 'N' (0x40..0x4F) as 'E': 61 bytes, 1250 ms. 'G' (0x50..0x70):
  // 1 + 105 + 13 + 2 = 121 bytes, 3 x 50 + 1200 = 1350 ms. 'H' reads it back: 120 bytes,
  // 119 arriving: 123.96 ms. The job: 423 bytes, 4035 ms.
  EXPECT_EQ(r.progress.steps[0].begin.totalBytes, 423u);
  EXPECT_EQ(r.progress.steps[0].begin.msLeft, 4035u);
  ExpectSteadyToTheEnd(r.progress.steps);
  const size_t startsAt[] = {0, 61, 121, 182, 303};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.progress.steps[i].begin.doneBytes, startsAt[i]) << "step " << i;
}

TEST(LinkProgress, WriteFunctionIsItsSendAndItsVerification) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  Transfer t = r.Make();
  ASSERT_EQ(WriteFunctionData(t), OperationResult::Done);
  ASSERT_EQ(r.progress.steps.size(), 2u);
  // 'E' and 'F' as in Write-All: 61 + 60 bytes, 1250 + 61.46 ms.
  EXPECT_EQ(r.progress.steps[0].begin.totalBytes, 121u);
  EXPECT_EQ(r.progress.steps[0].begin.msLeft, 1311u);
  ExpectSteadyToTheEnd(r.progress.steps);
}

TEST(LinkProgress, AFailedReceiveStillEndsItsStep) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  std::array<uint8_t, kRomSize> target{};
  // Nothing was connected for 'Q': the pager stays silent, the receive times out.
  const ImageArea area{0, 0x0F, true};
  {
    const ProgressScope watch = WatchReceive(*r.rig->link, area);
    EXPECT_EQ(ReceiveRecords(*r.rig->link, 'Q', target, area), TransferResult::NoAck);
  }
  ASSERT_EQ(r.progress.steps.size(), 1u);
  EXPECT_TRUE(r.progress.steps[0].ended);
  // The command went out; nothing came back.
  EXPECT_EQ(r.progress.steps[0].updates.front().doneBytes, 1u);
  EXPECT_EQ(r.progress.steps[0].updates.back().doneBytes, 1u);
  EXPECT_EQ(r.progress.steps[0].updates.back().msLeft, 0u);
}

// ---- the bar ------------------------------------------------------------------------

TEST(ProgressBox, LineShowsBarBytesAndTimeLeft) {
  const std::string full(1, '\xDB'), empty(1, '\xB0');
  auto cells = [&](int f) {
    std::string s;
    for (int i = 0; i < 24; ++i) s += i < f ? full : empty;
    return s;
  };
  const struct {
    ProgressReport report;
    std::string line;
  } cases[] = {
      {{0, 375, 390}, cells(0) + "     0 of  375 bytes  0:01 left"},
      {{125, 375, 1}, cells(8) + "   125 of  375 bytes  0:01 left"},
      {{375, 375, 0}, cells(24) + "   375 of  375 bytes  0:00 left"},
      {{61, 1234, 75001}, cells(1) + "    61 of 1234 bytes  1:16 left"},
      {{0, 0, 3703}, cells(0) + "  Connecting to the pager  0:04 left"},
      // Connecting, the bar shows the time run of the whole: 1500 of 6000 ms is 6 cells.
      {{0, 0, 4500, 1500}, cells(6) + "  Connecting to the pager  0:05 left"},
      {{0, 0, 1, 11499}, cells(23) + "  Connecting to the pager  0:01 left"},
      {{0, 0, 0, 11500}, cells(24) + "  Connecting to the pager  0:00 left"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.line);
    EXPECT_EQ(ProgressBox::Line(tc.report, false), tc.line);
  }
  EXPECT_EQ(ProgressBox::Line({12, 24, 0}, true).substr(0, 24), std::string(12, '#') + std::string(12, '.'));
}

TEST(ProgressBox, SitsUnderTheStatusWindowAndRestoresWhatItCovered) {
  UiFixture f;
  f.Pattern();
  const CellScreen before = f.screen;
  VirtualClock clock;
  ProgressBox box(f.ui, clock);
  ShowWaitText(f.ui, "Reading all data from Pager.");  // rows 11..15
  box.Begin({0, 375, 390});
  EXPECT_EQ(WindowCount(f.ui), 2);
  EXPECT_EQ(f.ui.windows.back().top, 16);
  EXPECT_EQ(f.ui.windows.back().left, 8);
  EXPECT_EQ(f.ui.windows.back().right, 71);
  EXPECT_NE(f.screen.Row(17).find("    0 of  375 bytes"), std::string::npos) << f.screen.Row(17);
  // The status window's text stays as it was.
  EXPECT_NE(f.screen.Row(13).find("Reading all data from Pager."), std::string::npos);

  // Within 100 ms nothing is redrawn; after that the count moves.
  clock.Advance(50);
  box.Update({100, 375, 340});
  EXPECT_NE(f.screen.Row(17).find("    0 of  375"), std::string::npos);
  clock.Advance(50);
  box.Update({120, 375, 290});
  EXPECT_NE(f.screen.Row(17).find("  120 of  375"), std::string::npos) << f.screen.Row(17);

  box.End();
  EXPECT_EQ(WindowCount(f.ui), 1);
  CloseWindow(f.ui);
  EXPECT_EQ(f.screen.cells, before.cells);
}

TEST(ProgressBox, AMessageBoxOverTheBarIsNotDrawnOver) {
  UiFixture f;
  VirtualClock clock;
  ProgressBox box(f.ui, clock);
  ShowWaitText(f.ui, "Programming all data to Pager");
  box.Begin({0, 61, 1250});
  OpenWindow(f.ui, 10, 16, 60, 5, attr::Message);  // a box over the bar
  const CellScreen covered = f.screen;
  clock.Advance(500);
  box.Update({30, 61, 750});
  EXPECT_EQ(f.screen.cells, covered.cells);
  box.End();  // not its window on top: left to its owner
  EXPECT_EQ(WindowCount(f.ui), 3);
}

}  // namespace
}  // namespace korv::test
