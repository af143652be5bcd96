#include <gtest/gtest.h>

#include "fixtures.h"

namespace korv {
namespace {

using test::ScriptOpener;
using test::ScriptWire;

struct PortFixture : ::testing::Test {
  VirtualClock clock;
  std::shared_ptr<ScriptWire> wire = std::make_shared<ScriptWire>();
  SerialPort port{clock, ScriptOpener(wire, clock)};

  void OpenReady(int dataBits = 8) {
    ASSERT_EQ(OpenPort(port, 0, kReceiveBufferSize), PortOpenResult::Opened);
    ASSERT_EQ(ConfigurePort(port, PortSettings{9600, 1, kParityNone, dataBits}), PortConfigureResult::Configured);
    EnablePortInterrupt(port, 1);
  }
  void Arrive(std::initializer_list<uint8_t> bytes) { wire->input.insert(wire->input.end(), bytes); }
};

TEST_F(PortFixture, EmptyBufferGivesMinusOneAndChangesNothing) {
  OpenReady();
  EXPECT_EQ(GetByte(port), std::nullopt);
  EXPECT_EQ(port.count, 0u);
  EXPECT_EQ(port.readIndex, 0u);
}

TEST_F(PortFixture, The513thUnreadByteIsDropped) {
  OpenReady();
  for (int i = 0; i < 513; ++i) wire->input.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(ReceiveCount(port), 512u);
  EXPECT_EQ(port.dropped, 1u);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(GetByte(port), i & 0xFF) << i;
  EXPECT_EQ(GetByte(port), std::nullopt);
}

TEST_F(PortFixture, RingWrapsAroundInOrder) {
  OpenReady();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 300; ++i) wire->input.push_back(static_cast<uint8_t>(i + round));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(GetByte(port), (i + round) & 0xFF);
  }
  EXPECT_EQ(port.dropped, 0u);
}

TEST_F(PortFixture, BytesAreMaskedToTheDataBits) {
  struct Case {
    int dataBits;
    uint8_t in, out;
  } cases[] = {{7, 0xC1, 0x41}, {8, 0xC1, 0xC1}, {6, 0xFF, 0x3F}, {5, 0xFF, 0x1F}, {9, 0xC1, 0xC1}, {-1, 0xC1, 0xC1}, {0, 0xFF, 0x1F}};
  for (const Case& c : cases) {
    wire->output.clear();
    OpenReady(c.dataBits);
    Arrive({c.in});
    EXPECT_EQ(GetByte(port), c.out) << c.dataBits;
    EXPECT_EQ(PutByte(port, c.in), c.out) << c.dataBits;
    EXPECT_EQ(wire->output.back(), c.out) << c.dataBits;
  }
}

TEST_F(PortFixture, BytesArrivingWhileTheInterruptIsOffAreDiscarded) {
  OpenReady();
  EnablePortInterrupt(port, 0);
  Arrive({1, 2, 3});
  EXPECT_EQ(ReceiveCount(port), 0u);
  Arrive({4});
  EnablePortInterrupt(port, 1);
  Arrive({5});
  EXPECT_EQ(GetByte(port), 5);
  EXPECT_EQ(GetByte(port), std::nullopt);
}

TEST_F(PortFixture, DisablingKeepsWhatArrivedWhileEnabled) {
  OpenReady();
  Arrive({7});
  EnablePortInterrupt(port, 0);
  EXPECT_EQ(GetByte(port), 7);
}

TEST_F(PortFixture, FlushEmptiesRingAndLine) {
  OpenReady();
  Arrive({1, 2});
  ASSERT_EQ(ReceiveCount(port), 2u);
  Arrive({3});
  FlushBuffer(port);
  EXPECT_EQ(ReceiveCount(port), 0u);
  Arrive({4});
  EXPECT_EQ(GetByte(port), 4);
}

TEST_F(PortFixture, ConfigureProgramsTheLineRaisesDtrRtsAndSettles) {
  ASSERT_EQ(OpenPort(port, 1, kReceiveBufferSize), PortOpenResult::Opened);
  const uint64_t before = clock.NowMs();
  ASSERT_EQ(ConfigurePort(port, PortSettings{4800, 2, kParityEven, 7}), PortConfigureResult::Configured);
  EXPECT_EQ(clock.NowMs() - before, kConfigureSettleMs);
  EXPECT_EQ(wire->configured.bitRate, 4800);
  EXPECT_EQ(wire->configured.stopBits, 2);
  EXPECT_EQ(wire->configured.parity, kParityEven);
  EXPECT_EQ(wire->configured.dataBits, 7);
  EXPECT_TRUE(wire->dtr && wire->rts);
  EXPECT_EQ(port.modemControl, kModemDtr | kModemRts | kModemOut2);
  ClosePort(port);
  EXPECT_FALSE(wire->dtr || wire->rts);
  EXPECT_FALSE(wire->open);
  EXPECT_EQ(wire->purges, 1);
}

TEST_F(PortFixture, SetModemControlKeepsOut2) {
  OpenReady();
  SetModemControl(port, kModemRts | 0x80);
  EXPECT_EQ(port.modemControl, kModemRts | kModemOut2);
  EXPECT_FALSE(wire->dtr);
  EXPECT_TRUE(wire->rts);
}

TEST_F(PortFixture, RefusedSettingsAreReportedWithTheReason) {
  ASSERT_EQ(OpenPort(port, 0, kReceiveBufferSize), PortOpenResult::Opened);
  wire->refuseSettings = true;
  EXPECT_EQ(ConfigurePort(port, PortSettings{12345, 1, 0, 8}), PortConfigureResult::SettingsRefused);
  EXPECT_EQ(port.error, "bit rate not supported");
}

TEST_F(PortFixture, SlotsOutsideTheTableAndClosedPortsAreRefused) {
  EXPECT_EQ(OpenPort(port, 3, kReceiveBufferSize), PortOpenResult::NoSuchSlot);
  EXPECT_EQ(OpenPort(port, -1, kReceiveBufferSize), PortOpenResult::NoSuchSlot);
  EXPECT_EQ(ConfigurePort(port, PortSettings{}), PortConfigureResult::NotOpen);
  EXPECT_EQ(GetByte(port), std::nullopt);
  EXPECT_EQ(PutByte(port, 'x'), std::nullopt);
  ClosePort(port);
  EXPECT_TRUE(wire->output.empty());
}

TEST_F(PortFixture, ThirdSlotIsAPortOfItsOwnAndReceives) {
  ASSERT_EQ(OpenPort(port, 2, kReceiveBufferSize), PortOpenResult::Opened);
  ASSERT_EQ(ConfigurePort(port, PortSettings{}), PortConfigureResult::Configured);
  EnablePortInterrupt(port, 1);
  Arrive({9});
  EXPECT_EQ(GetByte(port), 9);
}

TEST_F(PortFixture, ReopeningStartsWithAnEmptyBuffer) {
  OpenReady();
  Arrive({1, 2});
  ASSERT_EQ(ReceiveCount(port), 2u);
  ASSERT_EQ(OpenPort(port, 0, 16), PortOpenResult::Opened);
  EXPECT_EQ(port.count, 0u);
  EXPECT_EQ(port.buffer.size(), 16u);
}

TEST(Port, LineThatCannotBeOpenedGivesItsReason) {
  VirtualClock clock;
  SerialPort port(clock, [](int, std::string* why) -> std::unique_ptr<ByteLine> {
    *why = "permission denied";
    return nullptr;
  });
  EXPECT_EQ(OpenPort(port, 0, kReceiveBufferSize), PortOpenResult::Unavailable);
  EXPECT_EQ(port.error, "permission denied");
  EXPECT_FALSE(port.open);
}

TEST(Port, EffectiveDataBits) {
  const std::pair<int, int> cases[] = {{-1, 8}, {0, 5}, {4, 5}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 8}};
  for (auto [in, out] : cases) EXPECT_EQ(EffectiveDataBits(in), out) << in;
  EXPECT_EQ(DataMask(7), 0x7F);
}

}  // namespace
}  // namespace korv
