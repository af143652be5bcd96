// The serial trace as the port writes it: literal lines for a short exchange on a
// scripted line, the password masked, a time-out and the port's events marked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/line/link.h"
#include "link/line/serial_trace.h"
#include "platform/files.h"
#include "tests/link/line/fixtures.h"
#include "tests/support/fifo_bound.h"
#include "tests/support/pagersim_process.h"

namespace korv::test {
namespace {

TEST(SerialTrace, ByteLines) {
  const struct {
    bool sent;
    uint8_t byte;
    bool secret;
    const char* text;
  } cases[] = {
      {true, 0x02, false, "TX 02 ."}, {false, 0x06, false, "RX 06 ."}, {true, ':', false, "TX 3A :"},
      {false, 'f', false, "RX 66 f"}, {false, 0x7F, false, "RX 7F ."}, {false, 0xFF, false, "RX FF ."},
      {true, ' ', false, "TX 20  "},  {true, '7', true, "TX ** *"},   {false, 0x41, true, "RX ** *"},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialTrace::ByteText(c.sent, c.byte, c.secret), c.text);
}

TEST(SerialTrace, AShortExchangeLineByLine) {
  TempDir dir("korv_trace");
  const std::string file = (dir.path / "line.trace").string();
  VirtualClock clock;
  clock.Advance(5000);  // times count from the trace's start
  std::string why;
  auto trace = SerialTrace::Open(file, clock, &why);
  ASSERT_TRUE(trace) << why;

  auto wire = std::make_shared<ScriptWire>();
  Settings settings;
  settings.ports[0] = "/dev/ttyUSB7";
  RecordingSink sink;
  SerialPort port(clock, ScriptOpener(wire, clock));
  port.trace = trace.get();
  LinkOptions options;
  options.byteDelayMs = 15;
  options.receiveTries = 3;
  PagerLink link(port, clock, sink, settings, options);
  ASSERT_EQ(OpenLink(link, PortSettings{9600, 2, kParityEven, 7}), LinkOpenResult::Opened);  // 1000 ms settling
  EnablePortInterrupt(link, 1);
  wire->answersAfter[1] = {kAck};
  SendByte(link, kStx);
  EXPECT_EQ(ReceiveByte(link), kAck);
  link.password = {'1', '2', '3', '4'};
  SendPassword(link);
  EXPECT_EQ(ReceiveByte(link), std::nullopt);  // three tries of 10 ms
  wire->Answer("ok");
  FlushReceive(link);
  CloseLink(link);
  trace.reset();

  const auto lines = ReadLines(file);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{
                        "       0 -- open /dev/ttyUSB7",
                        "       0 -- line 9600 bit/s, 7 data bits, parity even, 2 stop bits",
                        "    1000 -- receive on",
                        "    1000 TX 02 .",
                        "    1015 RX 06 .",
                        "    1015 TX 02 .",
                        "    1030 TX ** *",
                        "    1045 TX ** *",
                        "    1060 TX ** *",
                        "    1075 TX ** *",
                        "    1090 TX 03 .",
                        "    1135 -- time-out after 3 tries of 10 ms",
                        "    1135 RX 6F o",
                        "    1135 RX 6B k",
                        "    1135 -- 2 bytes discarded (not receiving)",
                        "    1135 -- flush",
                        "    1135 -- receive off",
                        "    1135 -- close",
                    }));
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kTextAuxTimeOut)});
}

// A record's data digits at masked image addresses, and the checksum of a record that
// held one, are written as the password's bytes are; every other character of the
// record stream, and records without a masked byte, stay readable. The same in both
// directions, each keeping its own place in its own record.
TEST(SerialTrace, PasswordBytesOfARecordAreMasked) {
  const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    class Lines : public OutputFile {
     public:
      explicit Lines(std::vector<std::string>& to) : to_(to) {}
      bool Write(std::string_view data, std::string*) override {
        to_.emplace_back(data.substr(9, data.size() - 10));  // no time, no line end
        return true;
      }

     private:
      std::vector<std::string>& to_;
    };
    VirtualClock clock;
    SerialTrace trace(std::make_unique<Lines>(out), clock);
    trace.MaskImageBytes({0x42, 0x41});
    // 4 bytes from 0x40 (wire 31 32 33 34): 0x41 and 0x42 are the password's. Sum
    // 04 + 00 + 40 + 00 + 31 + 32 + 33 + 34 = 0x10E, checksum 0x100 - 0x0E = 0xF2.
    for (char c : std::string_view(":0400400031323334F2\r\n")) trace.Sent(static_cast<uint8_t>(c));
    trace.Received(0x06);
    // The next record holds none: all of it in the clear (1 + 0x50 = 0x51, checksum 0xAF).
    for (char c : std::string_view(":0100500000AF\r\n")) trace.Sent(static_cast<uint8_t>(c));
    // The pager's record of 0x40..0x41 interleaved with bytes the PC sends.
    const std::string_view answer(":020040006162FB\r\n");  // 2 + 0x40 + 0x61 + 0x62 = 0x105
    for (size_t i = 0; i < answer.size(); ++i) {
      trace.Received(static_cast<uint8_t>(answer[i]));
      if (i == 10) trace.Sent(':');  // a byte of the other direction in the middle
    }
    return out;
  }();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "TX 3A :", "TX 30 0", "TX 34 4", "TX 30 0", "TX 30 0", "TX 34 4", "TX 30 0", "TX 30 0",
                       "TX 30 0", "TX 33 3", "TX 31 1", "TX ** *", "TX ** *", "TX ** *", "TX ** *", "TX 33 3",
                       "TX 34 4", "TX ** *", "TX ** *", "TX 0D .", "TX 0A .",
                       "RX 06 .",
                       "TX 3A :", "TX 30 0", "TX 31 1", "TX 30 0", "TX 30 0", "TX 35 5", "TX 30 0", "TX 30 0",
                       "TX 30 0", "TX 30 0", "TX 30 0", "TX 41 A", "TX 46 F", "TX 0D .", "TX 0A .",
                       "RX 3A :", "RX 30 0", "RX 32 2", "RX 30 0", "RX 30 0", "RX 34 4", "RX 30 0", "RX 30 0",
                       "RX 30 0", "RX 36 6", "RX 31 1", "TX 3A :", "RX ** *", "RX ** *", "RX ** *", "RX ** *",
                       "RX 0D .", "RX 0A .",
                   }));
}

// The trace through the port, as the link drives it: a Read's records arrive masked.
TEST(SerialTrace, ThePortTracesAReceivedRecordMasked) {
  TempDir dir("korv_trace");
  const std::string file = (dir.path / "read.trace").string();
  VirtualClock clock;
  std::string why;
  auto trace = SerialTrace::Open(file, clock, &why);
  ASSERT_TRUE(trace) << why;
  trace->MaskImageBytes({0x10});
  auto wire = std::make_shared<ScriptWire>();
  Settings settings;
  RecordingSink sink;
  SerialPort port(clock, ScriptOpener(wire, clock));
  port.trace = trace.get();
  LinkOptions options;
  options.byteDelayMs = 0;
  PagerLink link(port, clock, sink, settings, options);
  ASSERT_EQ(OpenLink(link, PortSettings{9600, 1, kParityNone, 8}), LinkOpenResult::Opened);
  EnablePortInterrupt(link, 1);
  wire->Answer(":0100100000EF\r\n");
  for (int i = 0; i < 15; ++i) EXPECT_NE(ReceiveByte(link), std::nullopt);
  CloseLink(link);
  trace.reset();
  const auto lines = ReadLines(file);
  ASSERT_TRUE(lines);
  std::vector<std::string> received;
  for (const std::string& l : *lines)
    if (l.find(" RX ") != std::string::npos) received.push_back(l.substr(l.find(" RX ") + 1));
  EXPECT_EQ(received, (std::vector<std::string>{"RX 3A :", "RX 30 0", "RX 31 1", "RX 30 0", "RX 30 0", "RX 31 1",
                                                "RX 30 0", "RX 30 0", "RX 30 0", "RX ** *", "RX ** *", "RX ** *",
                                                "RX ** *", "RX 0D .", "RX 0A ."}));
}

// A trace the system stops taking (a full disk) is said once, with the system's
// reason, and nothing more is tried; the job goes on.
TEST(SerialTrace, AWriteErrorIsSaidOnceAndTheTraceStops) {
  struct Failing : OutputFile {
    explicit Failing(int& w) : writes(w) {}
    bool Write(std::string_view, std::string* error) override {
      if (++writes <= 2) return true;
      *error = "/var/log/line.trace: No space left on device";
      return false;
    }
    int& writes;
  };
  int writes = 0;
  VirtualClock clock;
  SerialTrace trace(std::make_unique<Failing>(writes), clock);
  std::vector<std::string> said;
  trace.OnLost([&](const std::string& text) { said.push_back(text); });
  trace.Event("open /dev/ttyUSB0");
  trace.Sent(0x02);
  EXPECT_TRUE(said.empty());
  for (int i = 0; i < 10; ++i) trace.Received(0x06);
  trace.Event("close");
  EXPECT_EQ(said, std::vector<std::string>{"Trace not written: /var/log/line.trace: No space left on device"});
  EXPECT_EQ(writes, 3);
}

// KORVANDEL_TRACE naming what cannot be a trace: said through the sink with the reason
// at once (a FIFO is not waited on), and the job goes on without a trace.
TEST(SerialTrace, ATraceThatCannotStartIsSaidWithItsReason) {
  TempDir dir("korv_trace");
  const Fifo fifo(dir.path / "pipe.trace");
  ASSERT_TRUE(fifo.made);
  std::ofstream(dir.path / "victim") << "precious";
  std::filesystem::create_symlink(dir.path / "victim", dir.path / "link.trace");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo.path, "is a FIFO, not a regular file"},
      {(dir.path / "link.trace").string(), "is a symbolic link, not a regular file"},
      {"/dev/full", "is a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Settings settings;
    settings.tracePath = c.path;
    VirtualClock clock;
    RecordingSink sink;
    const auto started =
        WithinBound(fifo, [&] { return StartTrace(settings, clock, sink, [](const std::string&) {}) != nullptr; });
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(*started);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Trace not written: " + c.path + ": " + c.reason});
  }
  EXPECT_EQ(*ReadWholeFile((dir.path / "victim").string()), "precious");
}

}  // namespace
}  // namespace korv::test
