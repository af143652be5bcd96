#pragma once
// A simulated pager (and, optionally, the ID-ROM read/writer in front of it) that
// speaks the link protocol byte for byte. Used in-process by tests through
// SimBench and the VirtualClock, and by the pagersim program over a pseudo-terminal.
//
// The simulator is a plain state machine: Receive() takes each byte the PC sent with
// the time it arrived, TakeDue() hands out the answer bytes that are due on the wire,
// paced at the line's character time. Time is in microseconds.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/line/serial.h"
#include "model/image/image.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace korv {

struct RomMap;

// What a fault does. Record faults pick the N-th data record the pager sends in the
// session (counted from 1), "lose" the N-th byte it receives; command faults pick a
// command by its token.
enum class FaultKind {
  kChecksum,    // "checksum":  the record carries a wrong checksum
  kDrop,        // "drop":      one character of the record is lost
  kBadChar,     // "badchar":   a data character of the record is not a hex digit
  kOutside,     // "outside":   the record's address reaches past the image
  kLose,        // "lose@N":    the N-th byte the PC sends never reaches the pager
  kSilent,      // "silent@C":  no answer to command C, and none to anything after it
  kNakForAck,   // "nak@C":     command C is answered NAK where ACK is due
  kCut,         // "cut@C":     the answer to command C stops halfway, then silence
  kGarbage,     // "garbage@C": command C is answered with an endless stream of noise
  kFlood,       // "flood@C":   command C is answered with data records that never end
  kWrongModel,  // "model[@XX]": 'A' is answered with another model code (XX hex)
};

// Command tokens for "@C": a command letter (D H F E N G B M O A), or STX, MODEL
// (the model-code byte), PASSWORD (the password frame at connection), END (the
// answer after a received area), NEWPASS (the answers to the frames after 'B'),
// AT, DIAL, ESCAPE, HANGUP (the read/writer's commands).
struct Fault {
  FaultKind kind = FaultKind::kChecksum;
  int ordinal = 1;       // record faults
  std::string command;   // command faults: the token
  int value = -1;        // kWrongModel: the code to answer, -1 for model code + 1
};

// "KIND[@N]" as on the command line; false with a reason.
bool ParseFault(std::string_view text, Fault* fault, std::string* why);

struct PagerSimConfig {
  uint8_t modelCode = 0;
  PortSettings line;              // framing; sets the character time
  long paceBitRate = 0;           // pace answers at this rate instead (0: line.bitRate)
  ImageAreas areas;               // ROM_AREA, function, user, preform as the map gives them
  std::array<uint8_t, kRomSize> memory{};  // the pager's code data at start
  bool hasPassword = false;       // the pager asks for `password` ('J')
  std::array<uint8_t, 4> password{};
  bool locked = false;            // answers the model code with 'K'
  std::array<uint8_t, 4> cpuId{{'C', 'P', 'U', '1'}};
  std::array<uint8_t, 4> partId{{'P', 'A', 'R', '1'}};
  // Which identification queries the pager knows. A model code that equals a query
  // letter the pager does not know is taken as the model code (models without the
  // model query may have 'A' as their code).
  bool cpuIdQuery = true;         // 'M'
  bool partIdQuery = true;        // 'O'
  bool modelQuery = true;         // 'A'
  bool reader = false;            // the ID-ROM read/writer's AT dialogue comes first
  uint8_t scrambleMask = 0x5A;
  std::string dialNumber = "123456";
  std::vector<Fault> faults;
};

// Fills the model code, line, areas, identification queries and an erased memory
// from a loaded map and the model's name (as the model table writes it, compared as
// the tool compares names). False with a reason when the model is not in the map or
// its code is unreadable.
bool ConfigFromMap(const RomMap& map, std::string_view modelName, PagerSimConfig* config, std::string* why);

// What a pager fresh from the factory holds: the map's defaults encoded as the tool
// writes them, the function area's checksum byte included. False with the encoder's
// message when the defaults do not encode (memory untouched then).
bool MapDefaultMemory(RomMap& map, std::array<uint8_t, kRomSize>* memory, std::string* why);

class PagerSim {
 public:
  explicit PagerSim(PagerSimConfig config);
  ~PagerSim();

  // A byte from the PC, arrived at nowUs.
  void Receive(uint8_t byte, uint64_t nowUs);
  // Moves the answer bytes due by nowUs into *out; returns how many.
  size_t TakeDue(uint64_t nowUs, std::vector<uint8_t>* out);
  // Time the next answer byte is due, or UINT64_MAX when nothing is queued.
  uint64_t NextDueUs() const;
  // Lets time pass without input (the read/writer's escape guard time runs on it).
  void Tick(uint64_t nowUs);

  const std::array<uint8_t, kRomSize>& Memory() const;
  bool HasPassword() const;
  std::array<uint8_t, 4> Password() const;
  bool Connected() const;  // model selected and password (if any) accepted
  // Whether the next byte from the PC is one of a password frame's four password bytes.
  bool NextByteIsSecret() const;
  // What the pager did and refused, one line each (for test failure output).
  const std::vector<std::string>& Log() const;
  // Commands seen, in order, as tokens (see Fault).
  const std::vector<std::string>& Commands() const;
  // Areas stored from the PC, by command letter, in order.
  const std::vector<char>& Stored() const;
  // Connection attempts begun: an STX after other bytes than STX, or after an STX the
  // pager refused (the first one counts too). STX after an STX that got no answer or
  // an ACK is the same attempt: the PC retrying, or trying whether a pager is there
  // before its connection step. A second attempt means the PC is done with what the
  // first one led to (a refusal included).
  int Attempts() const;
  // Whether anything has come from the PC yet.
  bool Touched() const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// In-process bench: the PC's end of the line as a ByteLine, driven by a VirtualClock.
// Every advance of the clock lets the simulator answer; the answer bytes appear on
// the PC's line at the time they are due. Answers due while the PC's line is closed
// or not yet configured are lost, as over a pseudo-terminal not in raw mode. The
// clock, the simulator and the bench must outlive every port opened through it.
class SimBench {
 public:
  SimBench(VirtualClock& clock, PagerSim& sim);
  ~SimBench();
  SimBench(const SimBench&) = delete;
  SimBench& operator=(const SimBench&) = delete;

  // Opener for SerialPort: every slot leads to the simulator (slots >= 3 fail).
  LineOpener Opener();
  // What the PC configured last (framing the simulator does not check).
  const PortSettings& PcSettings() const;
  // Bytes the PC sent, all of them, in order.
  const std::vector<uint8_t>& Sent() const;

  struct Wire;

 private:
  VirtualClock& clock_;
  std::shared_ptr<Wire> wire_;
};

}  // namespace korv
