#include <gtest/gtest.h>

#include "fixtures.h"
#include "model/rommap/rommap.h"

namespace korv {
namespace {

using test::ScriptOpener;
using test::ScriptWire;

struct LinkFixture : ::testing::Test {
  VirtualClock clock;
  RecordingSink sink;
  Settings settings;
  std::shared_ptr<ScriptWire> wire = std::make_shared<ScriptWire>();
  SerialPort port{clock, ScriptOpener(wire, clock)};
  PagerLink link{port, clock, sink, settings};

  void Ready() {
    ASSERT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::Opened);
    EnablePortInterrupt(link, 1);
  }
};

TEST_F(LinkFixture, OpenLinkConfiguresTheModelsLineSettings) {
  LineSettings line;
  line.bitRate = 2400;
  line.parity = 1;
  line.dataBits = 7;
  line.stopBits = 2;
  EXPECT_EQ(OpenLink(link, line), LinkOpenResult::Opened);
  EXPECT_EQ(wire->configured.bitRate, 2400);
  EXPECT_EQ(wire->configured.parity, kParityOdd);
  EXPECT_EQ(wire->configured.dataBits, 7);
  EXPECT_EQ(wire->configured.stopBits, 2);
  EXPECT_EQ(port.buffer.size(), kReceiveBufferSize);
  EXPECT_EQ(port.device, settings.ports[0]);
}

TEST_F(LinkFixture, OpenLinkResults) {
  link.options.slot = 3;  // -C4
  EXPECT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::NotOpened);
  EXPECT_EQ(OpenFailure(link), "-C4: no such serial port");

  link.options.slot = 1;
  wire->refuseSettings = true;
  EXPECT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::NotConfigured);

  SerialPort dead(clock, [](int, std::string* why) -> std::unique_ptr<ByteLine> {
    *why = "in use by another program";
    return nullptr;
  });
  PagerLink other(dead, clock, sink, settings);
  other.options.slot = 2;
  EXPECT_EQ(OpenLink(other, PortSettings{}), LinkOpenResult::NotOpened);
  EXPECT_EQ(OpenFailure(other), settings.ports[2] + ": in use by another program");
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(LinkFixture, SendByteWaitsTheByteDelayAfterEachByte) {
  Ready();
  link.options.byteDelayMs = 15;
  const uint64_t t0 = clock.NowMs();
  SendBytes(link, std::string_view("ATD"));
  EXPECT_EQ(clock.NowMs() - t0, 45u);
  link.options.byteDelayMs = 0;
  SendByte(link, 'x');
  EXPECT_EQ(clock.NowMs() - t0, 45u);
  EXPECT_EQ(std::string(wire->output.begin(), wire->output.end()), "ATDx");
}

// A clock whose every pause ends late, as on a loaded machine.
class LateClock : public Clock {
 public:
  explicit LateClock(uint32_t late) : late_(late) {}
  uint64_t NowMs() override { return now_; }
  void WaitMs(uint32_t ms) override { now_ += ms == 0 ? 0 : ms + late_; }

 private:
  uint32_t late_;
  uint64_t now_ = 0;
};

TEST(SendPacing, LatePausesAreMadeUpWithinARunNotAddedUp) {
  constexpr uint32_t kLate = 4, kDelay = 15;
  LateClock clock(kLate);
  RecordingSink sink;
  Settings settings;
  auto wire = std::make_shared<ScriptWire>();
  SerialPort port(clock, ScriptOpener(wire, clock));
  PagerLink link(port, clock, sink, settings);
  link.options.byteDelayMs = kDelay;
  ASSERT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::Opened);

  const uint64_t t0 = clock.NowMs();
  SendBytes(link, std::string_view(":10002000"));
  ASSERT_EQ(wire->writtenAt.size(), 9u);
  for (size_t n = 0; n < wire->writtenAt.size(); ++n) {
    // Never before its due time, and never more than one late pause behind it.
    EXPECT_GE(wire->writtenAt[n] - t0, n * kDelay) << "byte " << n;
    EXPECT_LE(wire->writtenAt[n] - t0, n * kDelay + kLate) << "byte " << n;
  }
  EXPECT_GE(clock.NowMs() - t0, 9u * kDelay);
  EXPECT_LE(clock.NowMs() - t0, 9u * kDelay + kLate);

  // A pause of the caller's own ends the run: the next byte gets its whole delay.
  clock.WaitMs(50);
  SendByte(link, 'x');
  EXPECT_GE(clock.NowMs() - wire->writtenAt.back(), kDelay);
}

TEST_F(LinkFixture, ReceiveTimesOutAfterTheTriesWithTheMessage) {
  Ready();
  struct Case {
    int tries;
    uint64_t ms;
  } cases[] = {{1000, 10000}, {300, 3000}, {1, 10}};
  for (const Case& c : cases) {
    sink.messages.clear();
    link.options.receiveTries = c.tries;
    const uint64_t t0 = clock.NowMs();
    EXPECT_EQ(ReceiveByte(link), std::nullopt);
    EXPECT_EQ(clock.NowMs() - t0, c.ms) << c.tries;
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kTextAuxTimeOut)});
    EXPECT_EQ(sink.kinds, std::vector<int>{kMsgOk});
    sink.kinds.clear();
  }
}

TEST_F(LinkFixture, ReceiveTakesWaitingBytesAtOnce) {
  Ready();
  wire->input = {0x41, 0x42};
  const uint64_t t0 = clock.NowMs();
  uint8_t got[2] = {};
  EXPECT_EQ(ReceiveBytes(link, got, 2), ReceiveResult::Received);
  EXPECT_EQ(clock.NowMs(), t0);
  EXPECT_EQ(got[0], 0x41);
  EXPECT_EQ(got[1], 0x42);
}

TEST_F(LinkFixture, ReceiveBytesStopsAtTheFirstTimeOut) {
  Ready();
  link.options.receiveTries = 5;
  wire->input = {1};
  uint8_t got[3] = {};
  EXPECT_EQ(ReceiveBytes(link, got, 3), ReceiveResult::TimedOut);
  EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(LinkFixture, FlushReceiveForgetsWhatCame) {
  Ready();
  link.options.receiveTries = 2;
  wire->input = {1, 2, 3};
  ASSERT_EQ(ReceiveCount(port), 3u);
  FlushReceive(link);
  EXPECT_EQ(ReceiveByte(link), std::nullopt);
}

TEST_F(LinkFixture, SendPasswordFramesTheBuffer) {
  Ready();
  link.password = {'1', '2', '3', '4'};
  SendPassword(link);
  EXPECT_EQ(wire->output, (std::vector<uint8_t>{kStx, '1', '2', '3', '4', kEtx}));
  const uint8_t cleared[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(PasswordFrame(cleared), (std::array<uint8_t, 6>{kStx, 0xFF, 0xFF, 0xFF, 0xFF, kEtx}));
}

TEST_F(LinkFixture, CloseLinkReleasesTheLine) {
  Ready();
  CloseLink(link);
  EXPECT_FALSE(wire->open);
  SendByte(link, 1);  // the byte goes nowhere, the pause still holds
  EXPECT_TRUE(wire->output.empty());
}

// The simulated pager answers at the line's pace; a receive wakes when the byte is due,
// not at the end of its 10 ms try.
TEST(LinkOverSim, ReceiveWakesWhenTheAnswerArrives) {
  test::SimRig rig(test::SmallPager());
  ASSERT_TRUE(rig.Open());
  rig.link.options.byteDelayMs = 0;
  const uint64_t t0 = rig.clock.NowMs();
  EXPECT_EQ(rig.Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_LE(rig.clock.NowMs() - t0, 2u);  // one character at 9600 bit/s
  EXPECT_TRUE(rig.sink.messages.empty());
}

}  // namespace
}  // namespace korv
