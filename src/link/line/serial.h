#pragma once
// The serial port driver: a receive ring buffer in front of a ByteLine with the
// semantics the link relies on — a fixed-size buffer that drops bytes when full,
// bytes masked to the data bits, nothing received while the port interrupt is off.
// The ring is filled whenever the link looks at the port (ServicePort), which is
// what the interrupt handler did on the original hardware.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/line/serial_trace.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace korv {

inline constexpr int kPortSlots = 3;                  // -C1..-C3
inline constexpr size_t kReceiveBufferSize = 512;     // what the link opens with
inline constexpr uint32_t kConfigureSettleMs = 1000;  // line held still after programming

// Modem-control shadow bits.
inline constexpr int kModemDtr = 0x01;
inline constexpr int kModemRts = 0x02;
inline constexpr int kModemOut2 = 0x08;

// Hands out the line behind a port slot (0..2); null with a reason when it cannot.
using LineOpener = std::function<std::unique_ptr<ByteLine>(int slot, std::string* why)>;
// The program's opener: slot n is the device path settings.ports[n] as it is now.
LineOpener DeviceLineOpener(const Settings& settings);

struct SerialPort {
  explicit SerialPort(Clock& c, LineOpener o) : clock(&c), opener(std::move(o)) {}

  Clock* clock;
  LineOpener opener;
  std::unique_ptr<ByteLine> line;  // null while closed
  int slot = -1;
  bool open = false;
  bool interruptEnabled = false;   // off: arriving bytes are discarded
  std::vector<uint8_t> buffer;     // ring of the size given at open
  size_t writeIndex = 0;
  size_t readIndex = 0;
  size_t count = 0;                // unread bytes in the ring
  size_t dropped = 0;              // bytes lost to a full ring since open
  PortSettings settings;
  int modemControl = 0;            // kModem* bits last written
  std::string device;              // what the slot names, for messages
  std::string error;               // why the last open or configure failed
  std::string lost;                // why the open line went away ("" while it is there)
  SerialTrace* trace = nullptr;    // every byte and event, when a trace was asked for
  bool secret = false;             // bytes sent now are a password's: traced masked
};

// A port event in the trace, if there is one.
void TraceEvent(SerialPort& port, std::string_view text);

// The driver's answers; the numbers are the ones they are known by.
enum class [[nodiscard]] PortOpenResult {
  Opened,       // 0
  NoSuchSlot,   // 1: slot outside 0..2
  Unavailable,  // 2: the line could not be opened (see port.error)
};
enum class [[nodiscard]] PortConfigureResult {
  Configured,       // 0
  NotOpen,          // 1
  SettingsRefused,  // 2: see port.error
};

PortOpenResult OpenPort(SerialPort& port, int slot, size_t bufferSize);
// Programs the line (DTR and RTS on) and waits kConfigureSettleMs.
PortConfigureResult ConfigurePort(SerialPort& port, const PortSettings& settings);
// Releases the line without waiting for unsent output; DTR and RTS off.
void ClosePort(SerialPort& port);
// The next received byte masked to the data bits, or none when none is waiting.
std::optional<uint8_t> GetByte(SerialPort& port);
// Sends the byte masked to the data bits; returns that value, or none when the port is
// closed or the device refused it.
std::optional<uint8_t> PutByte(SerialPort& port, uint8_t byte);
// Bit 0 DTR, bit 1 RTS; OUT2 is always kept on.
void SetModemControl(SerialPort& port, int bits);
// Unread bytes after taking in what has arrived.
size_t ReceiveCount(SerialPort& port);
// Empties the ring (and whatever the line still holds).
void FlushBuffer(SerialPort& port);
// 1: receive from now on (DTR, RTS on); 0: discard arriving bytes.
void EnablePortInterrupt(SerialPort& port, int flag);
// Moves arrived bytes into the ring, dropping what does not fit; while the interrupt
// is off they are read and discarded.
void ServicePort(SerialPort& port);
// Waits up to `ms` for input (returns early when a byte arrives).
void WaitForInput(SerialPort& port, uint32_t ms);

// Whether the line went away while open (see port.lost); it stays so until a reopen.
bool PortLost(const SerialPort& port);
// Closes a lost port and opens and configures its slot again with the settings it had.
// True when the line is back; else port.lost says why not.
bool ReopenPort(SerialPort& port);

// Data bits as the driver uses them: 5..8, anything else taken as 8 (0..4 as 5,
// the narrowest word the line can carry).
int EffectiveDataBits(int dataBits);
uint8_t DataMask(int dataBits);

}  // namespace korv
