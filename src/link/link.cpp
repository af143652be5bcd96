/*
 * Opens the serial port behind a PagerLink and moves bytes over it, paced on the way out and
 * polled on the way in. OpenLink comes first; sending and receiving then work on link.port until
 * CloseLink. Everything sent ends in SendByte, which keeps its pacing state in link.sendRun, and
 * ReceiveBytes is a loop over ReceiveByte.
 */
#include "link/link.h"

#include "rommap/rommap.h"

namespace korv {

PortSettings PortSettingsFrom(const LineSettings& line) {
  PortSettings s;
  s.bitRate = line.bitRate;
  s.stopBits = line.stopBits;
  s.parity = line.parity;
  s.dataBits = line.dataBits;
  return s;
}

// Returns 1 when the port is open and configured, 0 when ConfigurePort failed and -1 when the port
// did not open. A slot without an entry in settings.ports gets a device name built from slot + 1.
int OpenLink(PagerLink& link, const PortSettings& settings) {
  const int slot = link.options.slot;
  const bool named = slot >= 0 && slot < kPortSlots && static_cast<size_t>(slot) < link.settings.ports.size();
  link.port.device = named ? link.settings.ports[static_cast<size_t>(slot)] : "-C" + std::to_string(slot + 1);
  const int r = OpenPort(link.port, slot, kReceiveBufferSize);
  if (r == 1) link.port.error = "no such serial port";
  if (r != 0) return -1;
  return ConfigurePort(link.port, settings) == 0 ? 1 : 0;
}

int OpenLink(PagerLink& link, const LineSettings& line) { return OpenLink(link, PortSettingsFrom(line)); }

std::string OpenFailure(const PagerLink& link) { return link.port.device + ": " + link.port.error; }

void CloseLink(PagerLink& link) {
  EnablePortInterrupt(link.port, 0);
  ClosePort(link.port);
}

// Waits for a due time counted from the start of the run, so clock rounding does not add up over
// many bytes. With byteDelayMs 5 and a run begun at 100, the third byte is due at 115; if the
// clock reads 112 after PutByte, the wait is 3.
int SendByte(PagerLink& link, uint8_t byte) {
  PagerLink::SendRun& run = link.sendRun;
  const uint64_t now = link.clock.NowMs();
  // Time spent by the caller in between (a receive that waited, a record delay) starts
  // a new run, so the pause after every byte is still the whole delay but for less
  // than one clock step.
  if (!run.active || now != run.lastDoneMs) {
    run.startMs = now;
    run.bytes = 0;
  }
  PutByte(link.port, byte);
  ++run.bytes;
  const uint64_t due = run.startMs + run.bytes * link.options.byteDelayMs;
  const uint64_t after = link.clock.NowMs();
  if (due > after) link.clock.WaitMs(static_cast<uint32_t>(due - after));
  run.lastDoneMs = link.clock.NowMs();
  run.active = true;
  return 1;
}

int SendBytes(PagerLink& link, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) SendByte(link, b);
  return 1;
}

int SendBytes(PagerLink& link, std::string_view text) {
  for (char c : text) SendByte(link, static_cast<uint8_t>(c));
  return 1;
}

int ReceiveByte(PagerLink& link) {
  for (int tries = 0; tries < link.options.receiveTries; ++tries) {
    if (ReceiveCount(link.port) != 0) {
      const int b = GetByte(link.port);
      if (b != -1) return b;
    }
    WaitForInput(link.port, kReceiveTryMs);
  }
  link.sink.Message(kMsgOk, kTextAuxTimeOut);
  return -1;
}

// On 0 the buffer may already hold the bytes that came in before the failure.
int ReceiveBytes(PagerLink& link, uint8_t* buffer, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int b = ReceiveByte(link);
    if (b < 0) return 0;
    buffer[i] = static_cast<uint8_t>(b);
  }
  return 1;
}

void FlushReceive(PagerLink& link) { FlushBuffer(link.port); }

void EnablePortInterrupt(PagerLink& link, int flag) { EnablePortInterrupt(link.port, flag); }

std::array<uint8_t, kPasswordFrameLength> PasswordFrame(std::span<const uint8_t, kPasswordLength> password) {
  std::array<uint8_t, kPasswordFrameLength> frame{};
  frame[0] = kStx;
  // Shifted by one because index 0 holds the STX.
  for (size_t i = 0; i < kPasswordLength; ++i) frame[i + 1] = password[i];
  frame[kPasswordFrameLength - 1] = kEtx;
  return frame;
}

int SendPassword(PagerLink& link) {
  const auto frame = PasswordFrame(link.password);
  return SendBytes(link, frame);
}

}  // namespace korv
