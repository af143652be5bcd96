// What a watcher of the link hears during Read, Write-All and the handshake, and how
// the bar under the status window shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RWROM/transfers.h"
#include "control/progress_box.h"
#include "handshake/link_rig.h"
#include "transfers/map_fixture.h"
#include "ui/ui.h"
#include "ui/ui_test_support.h"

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
  WatchedRig() {
    ok = LoadTestMap(map, mapSink, {});
    PagerSimConfig config;
    std::string why;
    ok = ok && ConfigFromMap(map, "\"TESTPAGER\"", &config, &why);
    config.scrambleMask = 0x3C;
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

// Within a step the count only grows, the time left only shrinks, and the last report
// has every byte.
void ExpectSteadyToTheEnd(const RecordingProgress::Step& step) {
  ASSERT_FALSE(step.updates.empty());
  EXPECT_TRUE(step.ended);
  size_t done = 0;
  uint32_t left = step.begin.msLeft;
  for (const ProgressReport& r : step.updates) {
    EXPECT_GE(r.doneBytes, done);
    EXPECT_LE(r.msLeft, left);
    EXPECT_EQ(r.totalBytes, step.begin.totalBytes);
    done = r.doneBytes;
    left = r.msLeft;
  }
  EXPECT_EQ(step.updates.back().doneBytes, step.begin.totalBytes);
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

TEST(LinkProgress, ReadReportsBothPassesByTheBytesOfTheirRecords) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  Transfer t = r.Make();
  ASSERT_EQ(ReadAll(t), 1);
  ASSERT_EQ(r.progress.steps.size(), 2u);
  // 'D': ROM_AREA 0x00..0x7F, 8 records of 13 + 32 characters, the end record of 13,
  // the command and its ACK: 375 bytes; 374 arrive at 1.0417 ms: 390 ms.
  EXPECT_EQ(r.progress.steps[0].begin.totalBytes, 375u);
  EXPECT_EQ(r.progress.steps[0].begin.msLeft, 390u);
  // 'H': 0x50..0x70, 33 bytes in records of 16, 16 and 1: 45 + 45 + 15 + 13 + 2 = 120.
  EXPECT_EQ(r.progress.steps[1].begin.totalBytes, 120u);
  for (const auto& step : r.progress.steps) ExpectSteadyToTheEnd(step);
}

TEST(LinkProgress, WriteAllReportsEverySendAndVerification) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  Transfer t = r.Make();
  ASSERT_EQ(WriteAllData(t), 1);
  // E, F, N, G, H.
  ASSERT_EQ(r.progress.steps.size(), 5u);
  // 'E': the command, one record of 45 characters, the end record, two ACKs: 61 bytes;
  // 50 ms after the record, 200 after the command's ACK, 1000 after the end record.
  EXPECT_EQ(r.progress.steps[0].begin.totalBytes, 61u);
  EXPECT_EQ(r.progress.steps[0].begin.msLeft, 1250u);
  // 'F' reads the same 16 bytes back: 60 bytes, 59 of them arriving: 61 ms.
  EXPECT_EQ(r.progress.steps[1].begin.totalBytes, 60u);
  EXPECT_EQ(r.progress.steps[1].begin.msLeft, 61u);
  // 'G': 33 bytes, three records: 1 + 105 + 13 + 2 = 121 bytes, 3 x 50 + 1200 ms.
  EXPECT_EQ(r.progress.steps[3].begin.totalBytes, 121u);
  EXPECT_EQ(r.progress.steps[3].begin.msLeft, 1350u);
  for (const auto& step : r.progress.steps) ExpectSteadyToTheEnd(step);
}

TEST(LinkProgress, AFailedReceiveStillEndsItsStep) {
  WatchedRig r;
  ASSERT_TRUE(r.Connected());
  std::array<uint8_t, kRomSize> target{};
  // Nothing was connected for 'Q': the pager stays silent, the receive times out.
  const ImageArea area{0, 0x0F, true};
  {
    const ProgressScope watch = WatchReceive(*r.rig->link, area);
    EXPECT_EQ(ReceiveRecords(*r.rig->link, 'Q', target, area), kTransferNoAck);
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
