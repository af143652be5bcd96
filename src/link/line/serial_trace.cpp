/*
 * Writes sent and received bytes and port events to a file as timed lines, hiding secret bytes.
 * Sent and Received run each byte through a RecordReader of their own direction to learn whether
 * it is a digit of a masked image address, then pass the text to Line, the one place that writes.
 * The first failed write stops the trace for good, while the link's work goes on.
 */
#include "link/line/serial_trace.h"

#include <algorithm>
#include <cstdio>

#include "model/rommap/reader.h"

namespace korv {

namespace {
constexpr char kTextTraceFailed[] = "Trace not written: %s";
}  // namespace

std::unique_ptr<SerialTrace> SerialTrace::Open(const std::string& path, Clock& clock, std::string* why) {
  std::unique_ptr<OutputFile> out = CreateOutputFile(path, why);
  if (!out) return nullptr;
  return std::make_unique<SerialTrace>(std::move(out), clock);
}

SerialTrace::SerialTrace(std::unique_ptr<OutputFile> out, Clock& clock)
    : out_(std::move(out)), clock_(clock), startMs_(clock.NowMs()) {}

void SerialTrace::MaskImageBytes(std::vector<uint16_t> addresses) {
  // MaskedInRecord looks addresses up with binary_search, which needs them sorted.
  std::sort(addresses.begin(), addresses.end());
  masked_ = std::move(addresses);
}

std::string SerialTrace::ByteText(bool sent, uint8_t byte, bool secret) {
  char text[16];
  if (secret) {
    std::snprintf(text, sizeof text, "%s ** *", sent ? "TX" : "RX");
  } else {
    const char shown = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    std::snprintf(text, sizeof text, "%s %02X %c", sent ? "TX" : "RX", byte, shown);
  }
  return text;
}

// The reader's place must be read before Feed, since it then names the field this byte belongs to;
// afterwards it would name the next one. With address 0x0012 masked, a record of 16 bytes at
// 0x0010 has both digits of its third data byte hidden, and both checksum digits.
bool SerialTrace::MaskedInRecord(RecordPlace& place, uint8_t byte) {
  RecordReader& reader = place.reader;
  // A new record starts here, so the mark left by the previous one is cleared.
  if (reader.stage() == RecordReader::kMark) place.holdsSecret = false;
  const int address = reader.NextDataAddress();
  const bool secretByte = address >= 0 && std::binary_search(masked_.begin(), masked_.end(), address);
  place.holdsSecret = place.holdsSecret || secretByte;
  const bool masked = secretByte || (place.holdsSecret && reader.stage() == RecordReader::kChecksum);
  reader.Feed(byte);
  return masked;
}

void SerialTrace::Sent(uint8_t byte, bool secret) {
  // Runs even when the caller already says secret, so that the reader sees every byte and stays in
  // step with the records.
  const bool masked = MaskedInRecord(sent_, byte);
  Line(ByteText(true, byte, secret || masked));
}

void SerialTrace::Received(uint8_t byte, bool secret) {
  const bool masked = MaskedInRecord(received_, byte);
  Line(ByteText(false, byte, secret || masked));
}

void SerialTrace::Event(std::string_view text) { Line("-- " + std::string(text)); }

void SerialTrace::Line(std::string_view text) {
  if (lost_) return;
  // A line at a time, so a trace of a run that was killed still ends where the run did.
  const std::string line = FormatText("%8llu %.*s\n", static_cast<unsigned long long>(clock_.NowMs() - startMs_),
                                      static_cast<int>(text.size()), text.data());
  std::string why;
  if (out_->Write(line, &why)) return;
  // Set before the notice goes out, so an event traced from inside it returns at once instead of
  // failing again.
  lost_ = true;
  if (onLost_) onLost_(FormatText(kTextTraceFailed, why.c_str()));
}

std::unique_ptr<SerialTrace> StartTrace(const Settings& settings, Clock& clock, MessageSink& sink,
                                        SerialTrace::LostNotice onLost) {
  if (settings.tracePath.empty()) return nullptr;
  std::string why;
  auto trace = SerialTrace::Open(settings.tracePath, clock, &why);
  if (!trace) {
    sink.Message(kMsgOk, FormatText(kTextTraceFailed, why.c_str()));
    return nullptr;
  }
  // The notice is attached only after a successful start; a failed start has already been told
  // through the sink.
  trace->OnLost(std::move(onLost));
  return trace;
}

}  // namespace korv
