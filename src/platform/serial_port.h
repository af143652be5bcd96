#pragma once
// Byte lines: the one door through which the link reaches a serial device. The
// program uses a termios device; tests plug in an in-process peer instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

inline constexpr int kParityNone = 0;
inline constexpr int kParityOdd = 1;
inline constexpr int kParityEven = 2;

// How the line is framed: bit rate, stop bits, parity (1 odd, 2 even, other none), data bits.
struct PortSettings {
  long bitRate = 9600;
  int stopBits = 1;
  int parity = kParityNone;
  int dataBits = 8;
};

// A full-duplex byte line. Nothing here blocks for longer than asked.
class ByteLine {
 public:
  virtual ~ByteLine() = default;
  // Programs the framing; false with a reason when the device refuses it.
  virtual bool Configure(const PortSettings& settings, std::string* why) = 0;
  // DTR and RTS; a line without modem-control lines ignores this.
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  // Up to `n` bytes that have arrived, without waiting; 0 when none.
  virtual size_t Read(uint8_t* buffer, size_t n) = 0;
  // False when the byte could not be handed to the device.
  virtual bool Write(uint8_t byte) = 0;
  // Waits at most `ms` milliseconds, returning early once input is waiting.
  virtual void WaitReadable(uint32_t ms) = 0;
  // Drops what is queued in either direction.
  virtual void Purge() = 0;
  // Why the device has gone away (unplugged, hung up), or "" while it is there. A gone
  // line reads nothing, refuses every byte and waits no more.
  virtual std::string Gone() const { return {}; }
};

// Opens a serial device for this program alone: raw, non-blocking, carrier ignored,
// exclusive (TIOCEXCL and an advisory lock). Null with a reason for the technician
// ("permission denied (is the user in the dialout group?)", "in use by another
// program", ...) when it cannot be used.
std::unique_ptr<ByteLine> OpenSerialDevice(const std::string& path, std::string* why);

// The serial devices under devRoot: the links in serial/by-id (each as
// "<link> -> <device>"), then ttyS* with a UART behind it, ttyUSB* and ttyACM*, in
// natural order. A ttyS name whose <sysRoot>/class/tty/<name>/type says 0 has no UART
// and is left out; one the system says nothing of is kept.
std::vector<std::string> SerialDevicesPresent(const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys");

// Whether a device may be opened by this user and whether another program holds it.
enum class PortAccess : uint8_t {
  Free,     // opens, and nobody holds it
  Held,     // another program has it (the exclusive use or the lock OpenSerialDevice takes)
  Refused,  // cannot be opened: `why` says why
};
struct SerialPortState {
  std::string path;    // under devRoot
  std::string target;  // a serial/by-id link: the device it leads to; else empty
  PortAccess access = PortAccess::Refused;
  std::string why;     // Refused: PermissionReason, or the system's reason
};
// The devices of SerialDevicesPresent in its order, each opened and let go again to
// learn its state (nothing is sent; the device is not set up).
std::vector<SerialPortState> ScanSerialPorts(const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys");
// What the listings say when there is none.
inline constexpr std::string_view kTextNoSerialDevices =
    "no serial devices found (/dev/serial/by-id, /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*)";

// One line of the ports listing: "PATH[ -> DEVICE]: free", "...: in use by another
// program" or "...: <why>".
std::string SerialPortLine(const SerialPortState& state);
// The listing romtool ports and korvandel --list-ports print: a line per device, or
// the one line that there is none (`any` false).
struct SerialPortListing {
  std::string text;
  bool any = false;
};
SerialPortListing ListSerialPorts(const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys");

// Why the device at path refuses us: "permission denied", with who its mode lets in
// (every user, the group that owns it, or only its owner), as far as it can be found.
std::string PermissionReason(const std::string& path);

// Whether the system can run a line at this bit rate: the termios table, and on
// Linux any other rate up to 4 Mbit/s (the device may still refuse it).
bool SupportedBitRate(long bitRate);

// The controlling side of a pseudo-terminal, for a simulated device. The other end
// (PeerPath) is what the program under test opens as its serial port.
class PseudoTerminal {
 public:
  virtual ~PseudoTerminal() = default;
  virtual const std::string& PeerPath() const = 0;
  // True once the peer has switched its end to raw mode (no canonical input, no
  // echo); before that whatever is written would be echoed back and mangled.
  virtual bool PeerIsRaw() = 0;
  // The bit rate the peer set on its end (0 when unknown).
  virtual long PeerBitRate() = 0;
  virtual size_t Read(uint8_t* buffer, size_t n) = 0;
  // Bytes accepted (may be fewer than asked when the peer does not read).
  virtual size_t Write(const uint8_t* bytes, size_t n) = 0;
  virtual void WaitReadable(uint32_t ms) = 0;
};

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal(std::string* why);

}  // namespace korv
