/*
 * Keeps a SerialPort's receive ring, settings and modem lines in step with the ByteLine behind it.
 * The working order is OpenPort, ConfigurePort, then EnablePortInterrupt, since a freshly opened
 * port discards its input. There is no background reader: ServicePort pulls bytes from the line
 * into the ring when another call asks for it, and GetByte takes them out. When a read finds
 * nothing, a write is refused or a wait ends, the line is asked whether it has gone; the reason
 * stays in port.lost until a reopen succeeds.
 */
#include "link/line/serial.h"

#include <array>
#include <cstdio>

namespace korv {

// The port paths are copied into the opener, so it does not depend on settings staying alive. A
// slot beyond the list gives null without a reason, and OpenPort then supplies its own text.
LineOpener DeviceLineOpener(const Settings& settings) {
  return [ports = settings.ports](int slot, std::string* why) -> std::unique_ptr<ByteLine> {
    if (slot < 0 || slot >= static_cast<int>(ports.size())) return nullptr;
    return OpenSerialDevice(ports[static_cast<size_t>(slot)], why);
  };
}

int EffectiveDataBits(int dataBits) {
  if (dataBits < 0 || dataBits > 8) return 8;
  return dataBits < 5 ? 5 : dataBits;
}

// Seven data bits give 0xFF >> 1 = 0x7F, five give 0x1F.
uint8_t DataMask(int dataBits) { return static_cast<uint8_t>(0xFF >> (8 - EffectiveDataBits(dataBits))); }

namespace {

void ResetRing(SerialPort& port) {
  port.writeIndex = 0;
  port.readIndex = 0;
  port.count = 0;
}

// Reads what the line holds without keeping it.
void DiscardLine(SerialPort& port) {
  // With the flag off, ServicePort reads the line empty but stores nothing. The caller's state is
  // put back afterwards, and bytes already in the ring stay there.
  const bool enabled = port.interruptEnabled;
  port.interruptEnabled = false;
  ServicePort(port);
  port.interruptEnabled = enabled;
}

// Takes note of a line that has gone away.
void NoteLoss(SerialPort& port) {
  // The first reason is kept; once a loss is noted the line is not asked again.
  if (!port.lost.empty() || !port.line) return;
  port.lost = port.line->Gone();
  if (!port.lost.empty()) TraceEvent(port, "port lost: " + port.lost);
}

const char* ParityName(int parity) {
  return parity == kParityOdd ? "odd" : parity == kParityEven ? "even" : "none";
}

void WriteModemControl(SerialPort& port) {
  if (port.line) port.line->SetModemControl((port.modemControl & kModemDtr) != 0, (port.modemControl & kModemRts) != 0);
}

}  // namespace

void TraceEvent(SerialPort& port, std::string_view text) {
  if (port.trace) port.trace->Event(text);
}

// A bad slot is refused before anything changes, so a port that is already open stays open. After
// that check the old line is closed first, and a failed open leaves the port closed. port.lost is
// cleared only on success, which ReopenPort relies on to keep the reason.
PortOpenResult OpenPort(SerialPort& port, int slot, size_t bufferSize) {
  if (slot < 0 || slot >= kPortSlots) return PortOpenResult::NoSuchSlot;
  if (port.open) ClosePort(port);
  port.error.clear();
  port.slot = slot;
  std::unique_ptr<ByteLine> line;
  if (port.opener) line = port.opener(slot, &port.error);
  if (!line) {
    if (port.error.empty()) port.error = "cannot be opened";
    TraceEvent(port, "open " + port.device + " failed: " + port.error);
    return PortOpenResult::Unavailable;
  }
  TraceEvent(port, "open " + port.device);
  port.line = std::move(line);
  port.lost.clear();
  port.buffer.assign(bufferSize, 0);
  ResetRing(port);
  port.dropped = 0;
  port.interruptEnabled = false;
  port.open = true;
  return PortOpenResult::Opened;
}

PortConfigureResult ConfigurePort(SerialPort& port, const PortSettings& settings) {
  if (!port.open) return PortConfigureResult::NotOpen;
  // The settings are stored before the line accepts them, so they remain after a refusal. The port
  // also stays open then, but the modem lines are not written and there is no settling wait.
  port.settings = settings;
  port.settings.dataBits = EffectiveDataBits(settings.dataBits);
  port.modemControl = kModemDtr | kModemRts | kModemOut2;
  std::string why;
  if (!port.line->Configure(port.settings, &why)) {
    port.error = why.empty() ? "line settings refused" : why;
    TraceEvent(port, "settings refused: " + port.error);
    return PortConfigureResult::SettingsRefused;
  }
  if (port.trace) {
    char text[96];
    std::snprintf(text, sizeof text, "line %ld bit/s, %d data bits, parity %s, %d stop bits", port.settings.bitRate,
                  port.settings.dataBits, ParityName(port.settings.parity), port.settings.stopBits == 1 ? 1 : 2);
    port.trace->Event(text);
  }
  WriteModemControl(port);
  // The line is held still for a moment so the device on the other end settles.
  port.clock->WaitMs(kConfigureSettleMs);
  return PortConfigureResult::Configured;
}

// The modem lines are dropped and the output purged while the line object still exists; reset
// comes last. The slot, settings, buffer size and loss reason survive the close.
void ClosePort(SerialPort& port) {
  if (!port.open) return;
  TraceEvent(port, "close");
  port.open = false;
  port.interruptEnabled = false;
  ResetRing(port);
  port.modemControl = kModemOut2;
  WriteModemControl(port);
  port.line->Purge();
  port.line.reset();
}

void ServicePort(SerialPort& port) {
  if (!port.open) return;
  std::array<uint8_t, 256> chunk{};
  for (;;) {
    const size_t n = port.line->Read(chunk.data(), chunk.size());
    // Nothing to read can mean a quiet line or one that has gone, so this is where a loss is
    // looked for.
    if (n == 0) return NoteLoss(port);
    if (port.trace)
      for (size_t i = 0; i < n; ++i) port.trace->Received(chunk[i]);
    if (!port.interruptEnabled && n > 0) TraceEvent(port, std::to_string(n) + " bytes discarded (not receiving)");
    if (port.interruptEnabled && !port.buffer.empty()) {
      for (size_t i = 0; i < n; ++i) {
        // A full ring keeps its oldest bytes and drops the new ones. The separate count is needed
        // because the two indices are equal both when the ring is empty and when it is full.
        if (port.count >= port.buffer.size()) {
          ++port.dropped;
          TraceEvent(port, "receive buffer full: byte dropped");
          continue;
        }
        port.buffer[port.writeIndex] = chunk[i];
        // In a ring of 512 the index after 511 is 0.
        port.writeIndex = (port.writeIndex + 1) % port.buffer.size();
        ++port.count;
      }
    }
    // With 300 bytes waiting, the first read returns 256 and the loop goes on; the second returns
    // 44 and ends it.
    if (n < chunk.size()) return;  // the line is empty; spare the extra read
  }
}

size_t ReceiveCount(SerialPort& port) {
  ServicePort(port);
  return port.count;
}

std::optional<uint8_t> GetByte(SerialPort& port) {
  if (!port.open) return std::nullopt;
  // The line is read only when the ring has run dry, so bytes come out in order of arrival.
  if (port.count == 0) ServicePort(port);
  if (port.count == 0) return std::nullopt;
  --port.count;
  const uint8_t b = port.buffer[port.readIndex];
  port.readIndex = (port.readIndex + 1) % port.buffer.size();
  // The mask is applied on the way out; the ring and the trace hold the byte as it was read. With
  // seven data bits 0xC1 is returned as 0x41.
  return static_cast<uint8_t>(b & DataMask(port.settings.dataBits));
}

std::optional<uint8_t> PutByte(SerialPort& port, uint8_t byte) {
  if (!port.open) return std::nullopt;
  const auto masked = static_cast<uint8_t>(byte & DataMask(port.settings.dataBits));
  // Traced before the write, so a refused byte still appears, followed by the event that says so.
  if (port.trace) port.trace->Sent(masked, port.secret);
  if (port.line->Write(masked)) return masked;
  TraceEvent(port, "byte not taken by the device");
  NoteLoss(port);
  return std::nullopt;
}

void SetModemControl(SerialPort& port, int bits) {
  port.modemControl = (bits & (kModemDtr | kModemRts)) | kModemOut2;
  WriteModemControl(port);
}

void FlushBuffer(SerialPort& port) {
  if (!port.open) return;
  // What the line already holds belongs to the past as much as what the ring holds.
  DiscardLine(port);
  // Counts the ring's bytes only; those just read from the line were reported by ServicePort as
  // discarded.
  if (port.count > 0) TraceEvent(port, "flush: " + std::to_string(port.count) + " unread bytes dropped");
  else TraceEvent(port, "flush");
  ResetRing(port);
}

// Switching on does not empty the ring: bytes left from an earlier receive stay readable until
// FlushBuffer.
void EnablePortInterrupt(SerialPort& port, int flag) {
  if (!port.open) return;
  if (flag) {
    // Bytes that came while nobody listened are gone, as they were on the hardware.
    DiscardLine(port);
    SetModemControl(port, kModemDtr | kModemRts);
    port.interruptEnabled = true;
    TraceEvent(port, "receive on");
  } else {
    // Must run before the flag goes off, because afterwards ServicePort would discard these bytes.
    ServicePort(port);  // keep what arrived while enabled
    port.interruptEnabled = false;
    TraceEvent(port, "receive off");
  }
}

// A closed port still waits the full time on the clock, so a caller that polls in a loop does not
// spin.
void WaitForInput(SerialPort& port, uint32_t ms) {
  if (port.open) {
    port.line->WaitReadable(ms);
    NoteLoss(port);
  } else {
    port.clock->WaitMs(ms);
  }
}

bool PortLost(const SerialPort& port) { return !port.lost.empty(); }

bool ReopenPort(SerialPort& port) {
  // Saved first because a successful OpenPort clears port.lost. If ConfigurePort then fails, the
  // old reason is put back and PortLost stays true.
  const std::string was = port.lost;
  const int slot = port.slot;
  // A port that was never opened has no buffer, so it gets the default size.
  const size_t size = port.buffer.empty() ? kReceiveBufferSize : port.buffer.size();
  const PortSettings settings = port.settings;
  ClosePort(port);
  if (OpenPort(port, slot, size) != PortOpenResult::Opened || ConfigurePort(port, settings) != PortConfigureResult::Configured) {
    if (port.lost.empty()) port.lost = was;
    return false;
  }
  // The reopened port has an empty ring and receiving is off; the caller must call
  // EnablePortInterrupt again.
  return true;
}

}  // namespace korv
