#pragma once
// Shared pieces of the link tests: a scripted line for the driver, and a PC wired to
// the simulated pager on a virtual clock.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/line/link.h"
#include "link/line/records.h"
#include "link/line/serial.h"
#include "pagersim/pagersim.h"
#include "platform/clock.h"
#include "platform/sink.h"

namespace korv::test {

// A line whose input the test fills by hand; everything written is kept.
struct ScriptWire {
  std::deque<uint8_t> input;
  std::vector<uint8_t> output;
  std::vector<uint64_t> writtenAt;  // clock time of each written byte
  PortSettings configured;
  int configures = 0;
  bool refuseSettings = false;
  bool dtr = false, rts = false;
  int purges = 0;
  bool open = false;
  // Queues what the peer answers.
  void Answer(std::string_view text) { input.insert(input.end(), text.begin(), text.end()); }
  void Answer(uint8_t b) { input.push_back(b); }
  // Answers that arrive only once the PC has written `written` bytes (what a flush
  // before the command must not throw away).
  std::map<size_t, std::vector<uint8_t>> answersAfter;
};

class ScriptLine : public ByteLine {
 public:
  ScriptLine(std::shared_ptr<ScriptWire> w, Clock& c) : w_(std::move(w)), clock_(c) { w_->open = true; }
  ~ScriptLine() override { w_->open = false; }
  bool Configure(const PortSettings& s, std::string* why) override {
    if (w_->refuseSettings) {
      *why = "bit rate not supported";
      return false;
    }
    w_->configured = s;
    ++w_->configures;
    return true;
  }
  void SetModemControl(bool dtr, bool rts) override { w_->dtr = dtr, w_->rts = rts; }
  size_t Read(uint8_t* buffer, size_t n) override {
    size_t i = 0;
    for (; i < n && !w_->input.empty(); ++i) buffer[i] = w_->input.front(), w_->input.pop_front();
    return i;
  }
  bool Write(uint8_t b) override {
    w_->output.push_back(b);
    w_->writtenAt.push_back(clock_.NowMs());
    if (auto due = w_->answersAfter.find(w_->output.size()); due != w_->answersAfter.end())
      w_->input.insert(w_->input.end(), due->second.begin(), due->second.end());
    return true;
  }
  void WaitReadable(uint32_t ms) override {
    if (w_->input.empty()) clock_.WaitMs(ms);
  }
  void Purge() override { ++w_->purges; }

 private:
  std::shared_ptr<ScriptWire> w_;
  Clock& clock_;
};

inline LineOpener ScriptOpener(std::shared_ptr<ScriptWire> w, Clock& clock) {
  return [w, &clock](int, std::string*) { return std::make_unique<ScriptLine>(w, clock); };
}

// A small pager: ROM_AREA 0..0x7F, function area 0x20..0x2F, user 0x40..0x4F,
// preset messages 0x50..0x70.
inline PagerSimConfig SmallPager() {
  PagerSimConfig c;
  c.modelCode = 0x31;
  c.line = PortSettings{9600, 1, kParityNone, 8};
  c.areas.rom = {0x00, 0x7F, true};
  c.areas.function = {0x20, 0x2F, true};
  c.areas.user = {0x40, 0x4F, true};
  c.areas.preform = {0x50, 0x70, true};
  for (size_t i = 0; i < c.memory.size(); ++i) c.memory[i] = static_cast<uint8_t>(i * 7 + 3);
  c.scrambleMask = 0x5A;
  return c;
}

// Sends bytes and collects the answer until `n` bytes came or a receive timed out.
inline std::vector<int> Exchange(PagerLink& link, const std::vector<uint8_t>& send, size_t n) {
  SendBytes(link, send);
  std::vector<int> got;
  for (std::optional<uint8_t> b; got.size() < n && (b = ReceiveByte(link));) got.push_back(*b);
  return got;
}

// The PC end (port, link, sink) wired to a simulated pager.
struct SimRig {
  explicit SimRig(PagerSimConfig config, LinkOptions options = {})
      : sim(std::move(config)), bench(clock, sim), port(clock, bench.Opener()), link(port, clock, sink, settings, options) {
    settings.scrambleMask = 0x5A;
    link.options.byteDelayMs = options.byteDelayMs;
  }
  bool Open() {
    if (OpenLink(link, PortSettings{9600, 1, kParityNone, 8}) != LinkOpenResult::Opened) return false;
    EnablePortInterrupt(link, 1);
    return true;
  }
  std::vector<int> Exchange(const std::vector<uint8_t>& send, size_t n) { return test::Exchange(link, send, n); }
  // Brings the pager to the connected state (no password, model code accepted).
  bool Connect() {
    if (Exchange({kStx}, 1) != std::vector<int>{kAck}) return false;
    const std::vector<int> code = Exchange({kCmdModelCode}, 1);
    if (code.size() != 1) return false;
    return Exchange({static_cast<uint8_t>(code[0])}, 1) == std::vector<int>{kAck};
  }

  VirtualClock clock;
  PagerSim sim;
  SimBench bench;
  RecordingSink sink;
  Settings settings;
  SerialPort port;
  PagerLink link;
};

// What a read command brought back, taken apart as the tool's reader does.
struct Readback {
  std::optional<uint8_t> ack;       // first byte after the command
  std::vector<Record> records;      // good data records
  RecordReader::Result failure = RecordReader::kNeedMore;  // the first bad record, if any
  bool timedOut = false;
  bool ended = false;               // the end record arrived
};

inline Readback ReadArea(PagerLink& link, uint8_t command, size_t recordLimit = 64) {
  Readback r;
  SendByte(link, command);
  r.ack = ReceiveByte(link);
  if (r.ack != kAck) return r;
  RecordReader reader;
  while (r.records.size() < recordLimit) {
    const std::optional<uint8_t> b = ReceiveByte(link);
    if (!b) {
      r.timedOut = true;
      return r;
    }
    const RecordReader::Result res = reader.Feed(*b);
    if (res == RecordReader::kNeedMore) continue;
    if (res != RecordReader::kComplete) {
      r.failure = res;
      return r;
    }
    if (reader.record().type != kRecordData) {
      r.ended = true;
      return r;
    }
    r.records.push_back(reader.record());
  }
  return r;
}

// Sends image[first..last] as a writing command does, end record included; the
// pager's final answer.
inline std::optional<uint8_t> WriteArea(PagerLink& link, uint8_t command, const std::array<uint8_t, kRomSize>& image,
                                        int first, int last, uint8_t mask) {
  SendByte(link, command);
  if (ReceiveByte(link) != kAck) return std::nullopt;
  for (const std::string& rec : EncodeAreaRecords(image, first, last, mask)) SendBytes(link, rec);
  SendBytes(link, kEndRecord);
  return ReceiveByte(link);
}

}  // namespace korv::test
