/*
 * Writes the serial trace as text, one timed line per byte or event. StartTrace opens a trace only
 * when the settings name a path; Sent, Received and Event then build their text, and each passes
 * it to Line, which puts the elapsed time in front. The object owns the stream from construction
 * until its destructor closes it, and it keeps a reference to the clock, which must outlive it.
 */
#include "link/serial_trace.h"

#include <cerrno>
#include <cstring>

#include "rommap/reader.h"

namespace korv {

namespace {
constexpr char kTextTraceFailed[] = "Trace not written: %s";
}  // namespace

std::unique_ptr<SerialTrace> SerialTrace::Open(const std::string& path, Clock& clock, std::string* why) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    if (why) *why = path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<SerialTrace>(out, clock);
}

SerialTrace::SerialTrace(std::FILE* out, Clock& clock) : out_(out), clock_(clock), startMs_(clock.NowMs()) {
  // Line by line, so a trace of a run that was killed still ends where the run did.
  std::setvbuf(out_, nullptr, _IOLBF, 0);
}

SerialTrace::~SerialTrace() { std::fclose(out_); }

std::string SerialTrace::ByteText(bool sent, uint8_t byte, bool secret) {
  char text[16];
  if (secret) {
    std::snprintf(text, sizeof text, "%s ** *", sent ? "TX" : "RX");
  } else {
    // Bytes outside 0x20-0x7E become a dot, so a received line feed cannot split the trace line.
    const char shown = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    std::snprintf(text, sizeof text, "%s %02X %c", sent ? "TX" : "RX", byte, shown);
  }
  return text;
}

void SerialTrace::Sent(uint8_t byte, bool secret) { Line(ByteText(true, byte, secret)); }
void SerialTrace::Received(uint8_t byte, bool secret) { Line(ByteText(false, byte, secret)); }
void SerialTrace::Event(std::string_view text) { Line("-- " + std::string(text)); }

void SerialTrace::Line(std::string_view text) {
  // A string_view need not end in a null, so its length is given as the precision.
  std::fprintf(out_, "%8llu %.*s\n", static_cast<unsigned long long>(clock_.NowMs() - startMs_),
               static_cast<int>(text.size()), text.data());
}

std::unique_ptr<SerialTrace> StartTrace(const Settings& settings, Clock& clock, MessageSink& sink) {
  if (settings.tracePath.empty()) return nullptr;
  std::string why;
  auto trace = SerialTrace::Open(settings.tracePath, clock, &why);
  if (!trace) sink.Message(kMsgOk, FormatText(kTextTraceFailed, why.c_str()));
  return trace;
}

}  // namespace korv
