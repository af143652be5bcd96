// The serial trace as the port writes it: literal lines for a short exchange on a
// scripted line, the password masked, a time-out and the port's events marked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/fixtures.h"
#include "link/link.h"
#include "link/serial_trace.h"
#include "platform/files.h"
#include "support/fifo_bound.h"
#include "support/pagersim_process.h"

namespace korv::test {
namespace {

// A byte is shown as direction, two hex digits and its character, with a dot for what cannot be
// printed. A blank stands for itself, so that line ends in two blanks. For a secret byte both the
// digits and the character are starred out, as either would give it away.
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
  // Set before OpenLink so that the open and line settings are recorded. The port gets a plain
  // pointer; ownership stays with the test.
  port.trace = trace.get();
  LinkOptions options;
  options.byteDelayMs = 15;
  options.receiveTries = 3;
  PagerLink link(port, clock, sink, settings, options);
  ASSERT_EQ(OpenLink(link, PortSettings{9600, 2, kParityEven, 7}), 1);  // 1000 ms settling
  EnablePortInterrupt(link, 1);
  // Scripts an ACK as the answer to the first byte sent.
  wire->answersAfter[1] = {kAck};
  SendByte(link, kStx);
  EXPECT_EQ(ReceiveByte(link), kAck);
  link.password = {'1', '2', '3', '4'};
  SendPassword(link);
  // The ETX goes out at 1090 and its 15 ms pause ends at 1105; three tries of 10 ms then give the
  // 1135 of the time-out line.
  EXPECT_EQ(ReceiveByte(link), -1);  // three tries of 10 ms
  // Nobody asks for these two bytes, yet the trace lists both as received before it marks them
  // discarded.
  wire->Answer("ok");
  FlushReceive(link);
  CloseLink(link);
  // Ends the trace so that the file is complete before it is read back. This has to follow
  // CloseLink, which still writes its last lines through port.trace.
  trace.reset();

  const auto lines = ReadLines(file);
  ASSERT_TRUE(lines);
  // The whole file is compared, so an extra line fails as surely as a missing one. Times are
  // right-aligned in eight columns. Each sent byte moves the clock on by 15 ms, and only the
  // password's digits are starred: its STX and ETX stay readable.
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
  // The time-out is also reported to the user's sink, once; the flush and the discarded bytes add
  // no message there.
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kTextAuxTimeOut)});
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
