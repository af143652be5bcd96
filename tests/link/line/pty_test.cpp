// The termios line over a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <filesystem>

#include "fixtures.h"
#include "platform/serial_port.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

struct Pty : ::testing::Test {
  void SetUp() override {
    std::string why;
    pty = OpenPseudoTerminal(&why);
    ASSERT_TRUE(pty) << why;
  }
  std::unique_ptr<ByteLine> Device() {
    std::string why;
    auto line = OpenSerialDevice(pty->PeerPath(), &why);
    EXPECT_TRUE(line) << why;
    return line;
  }
  // Reads what the simulator side got, waiting a little for it.
  std::string FromDevice(size_t n) {
    std::string got;
    for (int i = 0; i < 100 && got.size() < n; ++i) {
      pty->WaitReadable(10);
      uint8_t buf[64];
      const size_t k = pty->Read(buf, sizeof buf);
      got.append(buf, buf + k);
    }
    return got;
  }
  std::unique_ptr<PseudoTerminal> pty;
};

TEST_F(Pty, RawModeAndBitRateReachTheOtherEnd) {
  auto line = Device();
  ASSERT_TRUE(line);
  EXPECT_FALSE(pty->PeerIsRaw());
  std::string why;
  ASSERT_TRUE(line->Configure(PortSettings{4800, 2, kParityEven, 7}, &why)) << why;
  EXPECT_TRUE(pty->PeerIsRaw());
  EXPECT_EQ(pty->PeerBitRate(), 4800);
  line->SetModemControl(true, true);  // no modem lines on a pseudo-terminal: ignored
}

TEST_F(Pty, BytesTravelBothWaysUnchanged) {
  auto line = Device();
  ASSERT_TRUE(line);
  std::string why;
  ASSERT_TRUE(line->Configure(PortSettings{9600, 1, kParityNone, 8}, &why)) << why;
  // Control bytes and CR/LF that a cooked terminal would eat or translate.
  const uint8_t all[] = {kStx, kEtx, kAck, 0x11, 0x13, '\r', '\n', 0x7F, 0xFF, 0x00, 0x03};
  for (uint8_t b : all) ASSERT_TRUE(line->Write(b));
  EXPECT_EQ(FromDevice(sizeof all), std::string(all, all + sizeof all));
  ASSERT_EQ(pty->Write(all, sizeof all), sizeof all);
  std::string back;
  for (int i = 0; i < 100 && back.size() < sizeof all; ++i) {
    line->WaitReadable(10);
    uint8_t buf[64];
    back.append(buf, buf + line->Read(buf, sizeof buf));
  }
  EXPECT_EQ(back, std::string(all, all + sizeof all));
}

TEST_F(Pty, SecondOpenIsRefusedAsInUse) {
  auto first = Device();
  ASSERT_TRUE(first);
  std::string why;
  EXPECT_FALSE(OpenSerialDevice(pty->PeerPath(), &why));
  EXPECT_EQ(why, "in use by another program");
  first.reset();
  EXPECT_TRUE(OpenSerialDevice(pty->PeerPath(), &why)) << why;
}

// Another program that only holds the advisory lock (no TIOCEXCL, which root would
// get past anyway) keeps the port to itself.
TEST_F(Pty, AdvisoryLockOfAnotherHolderIsRespected) {
  const int other = open(pty->PeerPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::string why;
  EXPECT_FALSE(OpenSerialDevice(pty->PeerPath(), &why));
  EXPECT_EQ(why, "in use by another program");
  close(other);
  EXPECT_TRUE(OpenSerialDevice(pty->PeerPath(), &why)) << why;
}

TEST_F(Pty, DevicesThatCannotBeUsedSayWhy) {
  std::string why;
  EXPECT_FALSE(OpenSerialDevice("/dev/korvandel-no-such-port", &why));
  EXPECT_EQ(why, "no such device");
  test::TempDir dir("korv_pty");
  const std::string file = dir.path / "not_a_tty";
  ASSERT_TRUE(std::ofstream(file));
  EXPECT_FALSE(OpenSerialDevice(file, &why));
  EXPECT_EQ(why, "not a serial device");
}

TEST_F(Pty, RatesOutsideTheTermiosTable) {
  auto line = Device();
  ASSERT_TRUE(line);
  std::string why;
  for (long rate : {0L, -9600L, 99999999L}) {
    EXPECT_FALSE(SupportedBitRate(rate)) << rate;
    EXPECT_FALSE(line->Configure(PortSettings{rate, 1, kParityNone, 8}, &why)) << rate;
    EXPECT_NE(why.find(std::to_string(rate)), std::string::npos);
  }
  EXPECT_TRUE(SupportedBitRate(110));
  EXPECT_TRUE(SupportedBitRate(115200));
  if (!SupportedBitRate(12345)) GTEST_SKIP() << "no custom bit rates on this system";
  ASSERT_TRUE(line->Configure(PortSettings{12345, 1, kParityNone, 8}, &why)) << why;
  EXPECT_EQ(pty->PeerBitRate(), 12345);
  ASSERT_TRUE(line->Configure(PortSettings{1200, 1, kParityNone, 8}, &why)) << why;
  EXPECT_EQ(pty->PeerBitRate(), 1200);
}

// A peer that has gone reads as silence: the receive times out with its message.
// The other end going away (a pulled adapter; here the pseudo-terminal's master closes)
// is seen at once: no time-out is waited out, now or later, and the reason is kept.
TEST_F(Pty, ClosedPeerIsSeenAtOnceAndStaysGone) {
  Settings settings;
  settings.ports[0] = pty->PeerPath();
  RealClock clock;
  RecordingSink sink;
  SerialPort port(clock, DeviceLineOpener(settings));
  LinkOptions options;
  options.receiveTries = 1000;  // 10 s each
  options.byteDelayMs = 15;
  PagerLink link(port, clock, sink, settings, options);
  ASSERT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::Opened);
  EnablePortInterrupt(link, 1);
  EXPECT_EQ(PortGone(link), "");
  pty.reset();  // the other end closes
  const uint64_t t0 = clock.NowMs();
  EXPECT_EQ(ReceiveByte(link), std::nullopt);
  EXPECT_EQ(ReceiveByte(link), std::nullopt);
  // Nor are byte pauses kept on a dead line: 100 of 15 ms would be 1.5 s.
  for (int i = 0; i < 100; ++i) SendByte(link, 'x');
  EXPECT_LT(clock.NowMs() - t0, 1000u);
  ASSERT_TRUE(PortLost(port));
  const std::string gone = PortGone(link);
  EXPECT_EQ(gone.rfind(settings.ports[0] + ": ", 0), 0u) << gone;
  EXPECT_NE(gone.find("(unplugged?)"), std::string::npos) << gone;
  EXPECT_EQ(sink.messages, std::vector<std::string>(2, "Serial port gone: " + gone));
  // A reopen of a device that is not back keeps the port lost with its first reason.
  EXPECT_FALSE(ReopenPort(port));
  EXPECT_EQ(PortGone(link), gone);
  CloseLink(link);
}

// Output nobody reads fills the line; writes then fail instead of hanging, and
// closing does not wait for the queue to drain.
TEST_F(Pty, StalledOutputNeverHangs) {
  auto line = Device();
  ASSERT_TRUE(line);
  std::string why;
  ASSERT_TRUE(line->Configure(PortSettings{}, &why));
  int refused = 0;
  for (int i = 0; i < 200000 && refused < 3; ++i)
    if (!line->Write('z')) ++refused;
  EXPECT_EQ(refused, 3);
  line.reset();
}

}  // namespace
}  // namespace korv
