#pragma once
// The link's byte layer: sending with a fixed pause after every byte, receiving with
// a time-out of 10 ms tries, and the control bytes and frames of the pager protocol.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/line/progress.h"
#include "link/line/serial.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/sink.h"

namespace korv {

struct LineSettings;

// Control bytes.
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;  // what the simulator answers when it refuses
// Identification commands and answers.
inline constexpr uint8_t kCmdCpuId = 'M';
inline constexpr uint8_t kCmdPartId = 'O';
inline constexpr uint8_t kCmdModelCode = 'A';
inline constexpr uint8_t kAnsPasswordWanted = 'J';
inline constexpr uint8_t kAnsLocked = 'K';
// Transfer and password commands.
inline constexpr uint8_t kCmdReadAll = 'D';
inline constexpr uint8_t kCmdReadPreform = 'H';
inline constexpr uint8_t kCmdReadFunction = 'F';
inline constexpr uint8_t kCmdWriteFunction = 'E';
inline constexpr uint8_t kCmdWriteUser = 'N';
inline constexpr uint8_t kCmdWritePreform = 'G';
inline constexpr uint8_t kCmdNewPassword = 'B';

inline constexpr size_t kPasswordLength = 4;
inline constexpr size_t kPasswordFrameLength = kPasswordLength + 2;  // STX, 4 bytes, ETX
inline constexpr size_t kIdLength = 4;                               // CPU and part ids
inline constexpr uint32_t kReceiveTryMs = 10;

inline constexpr std::string_view kTextAuxTimeOut = " AUX Time Out Error";
// Shown instead of waiting out a time-out when the port has gone away.
inline constexpr char kTextPortGone[] = "Serial port gone: %s";
// The port of the chosen slot cannot be opened or set up.
inline constexpr std::string_view kTextPortUnusable = " Memory Empty (Rs Buffer)";

// From the command line.
struct LinkOptions {
  int slot = 0;                // -C1..-C3 -> 0..2 (3, from -C4, cannot be opened)
  int receiveTries = 1000;     // -R<n> -> n * 100 tries of 10 ms
  uint32_t byteDelayMs = 15;   // -W<n>
  bool readerMode = false;     // -XO
};

struct PagerLink {
  PagerLink(SerialPort& p, Clock& c, MessageSink& s, const Settings& st, LinkOptions o = {})
      : port(p), clock(c), sink(s), settings(st), options(o) {}

  SerialPort& port;
  Clock& clock;
  MessageSink& sink;
  const Settings& settings;
  LinkOptions options;

  // The password buffer that SendPassword frames.
  std::array<uint8_t, kPasswordLength> password{};
  // The handshake's verdicts, held until the next handshake.
  int writePermitted = 1;
  bool partIdListed = false;

  // Pacing of a run of bytes sent back to back: byte n of the run is due at
  // start + n x byteDelayMs, so a pause that overran is made up by the next one
  // instead of adding up over a record.
  struct SendRun {
    uint64_t startMs = 0;
    uint64_t bytes = 0;
    uint64_t lastDoneMs = 0;  // when the pause after the last byte ended
    bool active = false;
  } sendRun;

  // Who watches long steps (null: nobody), and the job being metered.
  LinkProgress* progress = nullptr;
  struct Meter {
    bool active = false;  // a job is metered
    bool shown = false;   // one of its steps is with the watcher
    size_t done = 0;
    size_t total = 0;
    uint64_t startMs = 0;
    uint32_t prescribedMs = 0;
    // The receive under way: how long it has waited for its byte, and how long it
    // still waits before it gives up.
    uint32_t answerWaitedMs = 0;
    uint32_t answerLeftMs = 0;
  } meter;
};

// What a job or a step takes: the bytes it moves and its prescribed waits and line time.
struct ProgressCost {
  size_t bytes = 0;
  double ms = 0;
  ProgressCost& operator+=(const ProgressCost& other) {
    bytes += other.bytes;
    ms += other.ms;
    return *this;
  }
};

// Meters a job of several steps from construction to destruction, so the watcher hears
// the count and the time left of the whole job in each step. Nothing when the link has
// no watcher or a job is already metered.
class ProgressJob {
 public:
  ProgressJob(PagerLink& link, const ProgressCost& whole);
  ~ProgressJob();
  ProgressJob(const ProgressJob&) = delete;
  ProgressJob& operator=(const ProgressJob&) = delete;

 private:
  PagerLink& link_;
  bool owner_ = false;
};

// Shows one step to the watcher from construction to destruction. Outside a job the
// step is a job of its own: `totalBytes` bytes (0: no byte count) over `prescribedMs`
// of waits and line time. Nothing when the link has no watcher or a step is already
// shown.
class ProgressScope {
 public:
  ProgressScope(PagerLink& link, size_t totalBytes, uint32_t prescribedMs);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  PagerLink& link_;
  bool ownsJob_ = false;
  bool shows_ = false;
};

// A fixed wait of the protocol; a watched step hears of it while it runs.
void LinkWait(PagerLink& link, uint32_t ms);
// Milliseconds one character takes on the line at the port's framing.
double CharacterMs(const PortSettings& settings);

// Line settings of a ROM map as the port takes them.
PortSettings PortSettingsFrom(const LineSettings& line);

// Opens options.slot with a 512-byte buffer and configures it. OpenFailure then names
// the device and the reason of a failure.
// The numbers are the ones these answers are known by.
enum class [[nodiscard]] LinkOpenResult {
  Opened,         // 1
  NotConfigured,  // 0: opened, but the line refused the settings
  NotOpened,      // -1
};
LinkOpenResult OpenLink(PagerLink& link, const PortSettings& settings);
LinkOpenResult OpenLink(PagerLink& link, const LineSettings& line);
// One line for standard error after a failed OpenLink: "<device>: <reason>".
std::string OpenFailure(const PagerLink& link);
void CloseLink(PagerLink& link);

// PutByte, then the byte delay. A byte sent straight after another continues its run:
// it waits until the run's next due time, so the run keeps the delay per byte in total
// (to the clock's millisecond) however late single pauses end.
void SendByte(PagerLink& link, uint8_t byte);
void SendBytes(PagerLink& link, std::span<const uint8_t> bytes);
void SendBytes(PagerLink& link, std::string_view text);
// The next byte, or none after options.receiveTries empty tries (the " AUX Time Out
// Error" box has been shown then). On a port that has gone away none at once, after a
// box that says so (PortGone).
std::optional<uint8_t> ReceiveByte(PagerLink& link);
// Whether a run of bytes came in whole; the numbers are the ones it is known by.
enum class [[nodiscard]] ReceiveResult {
  Received,  // 1
  TimedOut,  // 0: at the first byte that did not come (the port gone included)
};
ReceiveResult ReceiveBytes(PagerLink& link, uint8_t* buffer, size_t n);
void FlushReceive(PagerLink& link);
// "<device>: <why>" once the port has gone away, else "".
std::string PortGone(const PagerLink& link);
void EnablePortInterrupt(PagerLink& link, int flag);
// STX, the four bytes of the password buffer, ETX.
void SendPassword(PagerLink& link);
// The password frame around four bytes (what SendPassword puts on the wire).
std::array<uint8_t, kPasswordFrameLength> PasswordFrame(std::span<const uint8_t, kPasswordLength> password);

}  // namespace korv
