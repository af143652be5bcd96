/*
 * Plays a pager, and if wanted a dial-up read/writer in front of it, towards a PC program, with
 * faults on request. Receive passes each byte through the read/writer to the pager's phase
 * machine; answers go into a queue with the time each byte is due, and TakeDue hands out those
 * whose time has come. Tick drives timeouts and endless answers, so it has to be called as time
 * passes, with times that never run backwards. SimBench ties such a pager to a VirtualClock and
 * offers it to the code under test as a ByteLine.
 */
#include "pagersim/pagersim.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "link/line/link.h"
#include "link/line/records.h"
#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"

namespace korv {

namespace {

constexpr uint64_t kUsPerMs = 1000;
// A frame or area that stops this long in the middle is given up.
constexpr uint64_t kStallUs = 3000 * kUsPerMs;
// A lone STX followed by this much silence is a new connection attempt.
constexpr uint64_t kLoneStxUs = 1000 * kUsPerMs;
// Silence the read/writer wants around "+++" (the PC keeps 1500 ms).
constexpr uint64_t kEscapeGuardUs = 1000 * kUsPerMs;
// Characters beyond this are dropped, and the carriage return then runs the shortened line.
constexpr size_t kAtLineLimit = 64;
// Opens each batch of noise, so that the first byte of a noise answer is the same in every run.
constexpr uint8_t kGarbageFirst = 0x5B;

// Ties a fault's name to its kind and to the way its argument is read. For "lose" the number
// counts bytes received, and for "model" it is a hexadecimal byte.
struct FaultRow {
  std::string_view name;
  FaultKind kind;
  bool takesCommand;  // "@C" names a command; otherwise "@N" is a record ordinal
};
constexpr FaultRow kFaultTable[] = {
    {"checksum", FaultKind::kChecksum, false}, {"drop", FaultKind::kDrop, false},
    {"badchar", FaultKind::kBadChar, false},   {"outside", FaultKind::kOutside, false},
    {"lose", FaultKind::kLose, false},
    {"silent", FaultKind::kSilent, true},      {"nak", FaultKind::kNakForAck, true},
    {"cut", FaultKind::kCut, true},            {"garbage", FaultKind::kGarbage, true},
    {"flood", FaultKind::kFlood, true},        {"model", FaultKind::kWrongModel, false},
};

// These must match the tokens that the State methods pass to Intercept, TakeFault and Ack;
// ParseFault refuses any other. A one-letter token is the command byte itself, as Token makes it.
constexpr std::string_view kCommandTokens[] = {"D",   "H",     "F",        "E",   "N",       "G",  "B",
                                               "M",   "O",     "A",        "STX", "MODEL",   "PASSWORD",
                                               "END", "NEWPASS", "AT",     "DIAL", "ESCAPE", "HANGUP"};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string Token(uint8_t command) { return std::string(1, static_cast<char>(command)); }

// Time for one character: a start bit, the data bits, a parity bit if used, and the stop bits,
// where anything but 1 counts as 2. Eight data bits without parity and with one stop bit make 10
// bits, at 9600 bits per second 10000000 / 9600 = 1041 us. A rate of zero or less gives 0, which
// means unpaced.
uint64_t CharTimeUs(const PortSettings& line, long rate) {
  if (rate <= 0) return 0;
  const int bits = 1 + EffectiveDataBits(line.dataBits) + (line.parity == kParityOdd || line.parity == kParityEven) +
                   (line.stopBits == 1 ? 1 : 2);
  return static_cast<uint64_t>(bits) * 1000000ULL / static_cast<uint64_t>(rate);
}

}  // namespace

// Reads "KIND" or "KIND@ARG". *fault is written only on success, and why may be null. Kind names
// must match exactly, while command names may be in either case.
bool ParseFault(std::string_view text, Fault* fault, std::string* why) {
  const size_t at = text.find('@');
  const std::string name = std::string(text.substr(0, at));
  const std::string arg = at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
  for (const FaultRow& row : kFaultTable) {
    if (row.name != name) continue;
    Fault f;
    f.kind = row.kind;
    if (row.takesCommand) {
      const std::string token = Upper(arg);
      // A missing "@C" leaves an empty token, which is not in the list, so it is refused here as
      // well.
      if (std::find(std::begin(kCommandTokens), std::end(kCommandTokens), token) == std::end(kCommandTokens)) {
        if (why) *why = "fault " + name + " needs @COMMAND (a command letter or STX, MODEL, PASSWORD, END, NEWPASS, AT, DIAL, ESCAPE, HANGUP)";
        return false;
      }
      f.command = token;
    } else if (!arg.empty()) {
      long value = 0;
      size_t used = 0;
      const bool hex = row.kind == FaultKind::kWrongModel;
      // stol throws when there are no digits or the number is too large. used = 0 then differs
      // from the length of arg, which is not empty here, so the check below refuses it. The same
      // check catches trailing text: "12x" uses 2 of 3 characters.
      try {
        value = std::stol(arg, &used, hex ? 16 : 10);
      } catch (...) {
        used = 0;
      }
      if (used != arg.size() || value < (hex ? 0 : 1) || value > (hex ? 0xFF : 100000)) {
        if (why) *why = std::string("fault ").append(name).append(": bad value '").append(arg).append("'");
        return false;
      }
      if (hex)
        f.value = static_cast<int>(value);
      else
        f.ordinal = static_cast<int>(value);
    }
    *fault = f;
    return true;
  }
  if (why) *why = "unknown fault '" + name + "'";
  return false;
}

// Fills in what the map decides: model code, line settings, areas, erased memory and the queries
// answered. Other fields keep what the caller set, and a failure leaves the whole config as it
// was.
bool ConfigFromMap(const RomMap& map, std::string_view modelName, PagerSimConfig* config, std::string* why) {
  const ModelEntry* model = nullptr;
  for (const ModelEntry& m : map.models)
    if (SameModelName(m.name, modelName) || Unquote(m.name) == modelName) {
      model = &m;
      break;
    }
  if (!model) {
    if (why) *why = "model '" + std::string(modelName) + "' is not in the map";
    return false;
  }
  long code = 0;
  // The code travels as a single byte, so a larger one could never be matched by SelectModel.
  if (!ParseIntegerLiteral(model->code, code) || code < 0 || code > 0xFF) {
    if (why) *why = "model code '" + model->code + "' is not a byte";
    return false;
  }
  config->modelCode = static_cast<uint8_t>(code);
  config->line = PortSettingsFrom(map.line);
  config->areas = AreasFromMap(map);
  // Needs the areas set on the line above, since the fill value comes from them.
  config->memory.fill(FillValue(config->areas));
  config->cpuIdQuery = HasExtraEntry(map, "EXCEPTION_CPU");
  config->partIdQuery = HasExtraEntry(map, "RECEIPT_PART");
  config->modelQuery = !map.Variant2;
  return true;
}

// Builds the memory of a pager that holds the map's defaults. It works on a copy, so *memory is
// unchanged on failure, and the last message from the failing step becomes the reason.
bool MapDefaultMemory(RomMap& map, std::array<uint8_t, kRomSize>* memory, std::string* why) {
  RecordingSink sink;
  RomImage image;
  image.rom = *memory;
  CodecTables tables;
  // As the tool's start-up leaves them: a multi-address ERMES map's batch comes from
  // its checked addresses.
  if (RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) != StartCheckResult::Passed) {
    if (why) *why = sink.messages.empty() ? "the map's defaults fail its start-up check" : sink.messages.back();
    return false;
  }
  if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != EncodeResult::Encoded) {
    if (why) *why = sink.messages.empty() ? "the map's defaults do not encode" : sink.messages.back();
    return false;
  }
  // Comes last because the checksum has to cover the encoded bytes.
  StoreFunctionAreaChecksum(image);
  *memory = image.rom;
  return true;
}

// ---------------------------------------------------------------------------------

struct PagerSim::State {
  // An acknowledged STX leads from kIdle to kIdentify, then through kAwaitModel and kAwaitPassword
  // where they apply to kConnected. Receiving an area and changing the password start from
  // kConnected and go back to it. A refused STX or model code leads back to kIdle, where only
  // another STX is heard.
  enum Phase { kIdle, kIdentify, kAwaitModel, kAwaitPassword, kConnected, kReceiving, kNewPassword1, kNewPassword2 };

  PagerSimConfig cfg;
  std::array<uint8_t, kRomSize> memory{};
  bool hasPassword = false;
  std::array<uint8_t, 4> password{};
  // Runs parallel to cfg.faults, so that list must not change after construction.
  std::vector<bool> faultUsed;

  // Answer bytes and the time each has fully arrived at the PC.
  std::deque<std::pair<uint64_t, uint8_t>> out;
  // When the last queued byte is due. It never goes down, which keeps `out` sorted by time.
  uint64_t lastDueUs = 0;
  uint64_t charUs = 0;
  // Once set it stays set: Queue drops everything from then on, though bytes already queued still
  // go out.
  bool silent = false;
  enum Stream { kNoStream, kGarbage, kFlood } stream = kNoStream;
  // A fixed start value, so the noise is the same in each run.
  uint32_t noise = 12345;
  int floodAddress = 0;
  size_t cutAfter = std::numeric_limits<size_t>::max();  // answer bytes still allowed

  // Read/writer.
  bool online = false;
  std::string atLine;
  // How many '+' are held back from the pager, 0 to 3.
  int pluses = 0;
  uint64_t plusesAtUs = 0;
  uint64_t lastRxUs = 0;
  // Until the first byte lastRxUs is no real time, and the silence before an escape counts as
  // given.
  bool anyRx = false;

  // Pager.
  Phase phase = kIdle;
  // The password frame being collected: STX, four bytes, ETX. Empty means that none has begun.
  std::vector<uint8_t> frame;
  std::array<uint8_t, 4> pendingPassword{};
  // Time of the pager's last byte; 0 switches the stall check off.
  uint64_t pagerRxUs = 0;
  RecordReader reader;
  uint8_t receiving = 0;
  // Records are written here first, so a refused or abandoned area never reaches `memory`.
  std::array<uint8_t, kRomSize> staging{};
  std::string refusal;  // why the area being received will be refused
  // Runs on across areas and connections, so the N of a record fault counts from the pager's
  // start.
  int recordsSent = 0;
  int bytesReceived = 0;
  int attempts = 0;
  bool otherSinceAttach = true;  // a byte other than an attaching STX since the last one
  bool attachRefused = false;    // the last attaching STX was answered with NAK
  bool attachedNow = false;      // the byte being taken attached

  std::vector<std::string> log;
  // Tokens in the order they came, including those that got no answer.
  std::vector<std::string> commands;
  std::vector<char> stored;

  void Log(std::string text) { log.push_back(std::move(text)); }

  // A one-shot command fault of this kind for this token, marked used.
  bool TakeFault(FaultKind kind, const std::string& token) {
    // Only the first unused match is taken, so nak@D given twice refuses two D commands in a row.
    for (size_t i = 0; i < cfg.faults.size(); ++i) {
      const Fault& f = cfg.faults[i];
      if (!faultUsed[i] && f.kind == kind && f.command == token) {
        faultUsed[i] = true;
        return true;
      }
    }
    return false;
  }
  // Like TakeFault, but matched by number. Receive passes the count of bytes received, Damage the
  // count of records sent.
  const Fault* RecordFault(FaultKind kind, int ordinal) {
    for (size_t i = 0; i < cfg.faults.size(); ++i) {
      const Fault& f = cfg.faults[i];
      if (!faultUsed[i] && f.kind == kind && f.ordinal == ordinal) {
        faultUsed[i] = true;
        return &f;
      }
    }
    return nullptr;
  }

  void Queue(uint8_t b, uint64_t nowUs) {
    if (silent) return;
    // The byte after the last allowed one triggers this, so an answer that just fits the allowance
    // does not silence the pager yet.
    if (cutAfter == 0) {
      silent = true;
      Log("answer cut short; silent from now on");
      return;
    }
    if (cutAfter != std::numeric_limits<size_t>::max()) --cutAfter;
    // A byte follows the previous one or, on an idle line, starts now. With charUs 1000, two bytes
    // queued at 5000 on an idle line are due at 6000 and 7000.
    lastDueUs = std::max(lastDueUs, nowUs) + charUs;
    out.emplace_back(lastDueUs, b);
  }
  void Queue(std::string_view bytes, uint64_t nowUs) {
    for (char c : bytes) Queue(static_cast<uint8_t>(c), nowUs);
  }

  // What the pager sends: lost while a read/writer in front of it is off line.
  void PagerSend(uint8_t b, uint64_t nowUs) {
    if (cfg.reader && !online) return;
    Queue(b, nowUs);
  }
  void PagerSend(std::string_view bytes, uint64_t nowUs) {
    for (char c : bytes) PagerSend(static_cast<uint8_t>(c), nowUs);
  }

  // Command faults that take over the whole answer. True when the answer is handled.
  bool Intercept(const std::string& token, size_t answerLength) {
    // Recorded before any fault is looked at, so a command that is met with silence still shows up
    // in Commands.
    commands.push_back(token);
    if (silent) return true;
    if (TakeFault(FaultKind::kSilent, token)) {
      silent = true;
      Log("silent from " + token + " on");
      return true;
    }
    if (TakeFault(FaultKind::kGarbage, token)) {
      stream = kGarbage;
      Log("noise in answer to " + token);
      return true;
    }
    if (TakeFault(FaultKind::kCut, token)) {
      // The caller still builds its answer and Queue stops it halfway. A one-byte answer gives 1 /
      // 2 = 0, so nothing is sent at all.
      cutAfter = answerLength / 2;
      Log("answer to " + token + " will stop after " + std::to_string(cutAfter) + " bytes");
    }
    return false;
  }

  // ACK, or NAK where a fault asks for it.
  uint8_t Ack(const std::string& token) { return TakeFault(FaultKind::kNakForAck, token) ? kNak : kAck; }

  // -------------------------------------------------------------------------------
  // The pager

  void SendArea(uint8_t command, const ImageArea& area, uint64_t nowUs) {
    // Encoded before anything is sent because a cut needs the length of the whole answer. An
    // undefined area has no records: the PC gets ACK and the end record.
    std::vector<std::string> records;
    if (area.defined) records = EncodeAreaRecords(memory, area.first, area.last, cfg.scrambleMask);
    size_t length = 1 + kEndRecord.size();
    for (const std::string& r : records) length += r.size();
    if (Intercept(Token(command), length)) return;
    if (TakeFault(FaultKind::kFlood, Token(command))) {
      PagerSend(kAck, nowUs);
      stream = kFlood;
      // An undefined area may start below 0, which could not serve as an index into memory.
      floodAddress = std::max(0, area.first);
      Log("endless records in answer to " + Token(command));
      return;
    }
    const uint8_t ack = Ack(Token(command));
    PagerSend(ack, nowUs);
    // A NAK stands alone; records after it would be taken for the answer to the next command.
    if (ack != kAck) return;
    for (std::string& r : records) PagerSend(Damage(r), nowUs);
    PagerSend(kEndRecord, nowUs);
  }

  // Applies the record faults due for the next data record sent.
  std::string Damage(std::string record) {
    // The first record is number 1. Records of a flood do not pass through here and are not
    // counted.
    const int n = ++recordsSent;
    constexpr size_t kFirstData = 9;
    // Has to come first, since it builds the record anew and would wipe out any other damage.
    if (RecordFault(FaultKind::kOutside, n)) {
      Record r;
      ParseRecord(record, &r);
      // With 16 data bytes the start is kRomSize - 15, which puts the last byte at kRomSize.
      const int address = kRomSize - r.count + 1;  // last byte one past the image
      std::vector<uint8_t> image(r.count);
      // The wire bytes are scrambled and EncodeDataRecord scrambles again, so the plain bytes are
      // restored first.
      for (size_t i = 0; i < r.count; ++i) image[i] = Scramble(r.wire[i], cfg.scrambleMask);
      record = EncodeDataRecord(static_cast<uint16_t>(address), image, cfg.scrambleMask);
      Log("record " + std::to_string(n) + " sent outside the image");
    }
    if (RecordFault(FaultKind::kChecksum, n)) {
      const size_t at = record.size() - 4;  // checksum digits before CR LF
      const long sum = HexValue(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(record.data()) + at, 2));
      char digits[3];
      // The mask keeps the result to two digits: FF becomes 00, not 100.
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>((sum + 1) & 0xFF));
      record.replace(at, 2, digits);
      Log("record " + std::to_string(n) + " sent with a wrong checksum");
    }
    if (RecordFault(FaultKind::kBadChar, n)) {
      // The first letter that is not a hexadecimal digit.
      record[kFirstData] = 'G';
      Log("record " + std::to_string(n) + " sent with a bad character");
    }
    if (RecordFault(FaultKind::kDrop, n)) {
      // Comes last because it shifts everything behind it.
      record.erase(kFirstData, 1);
      Log("record " + std::to_string(n) + " sent with a character missing");
    }
    return record;
  }

  // A wrong code is refused before the lock or the password is considered. After a refusal or a
  // locked answer the phase is kIdle, so the PC has to start again with STX.
  void SelectModel(uint8_t b, uint64_t nowUs) {
    if (Intercept("MODEL", 1)) {
      phase = kIdle;
      return;
    }
    if (b != cfg.modelCode) {
      Log("model code " + std::to_string(b) + " refused");
      PagerSend(kNak, nowUs);
      phase = kIdle;
    } else if (cfg.locked) {
      PagerSend(kAnsLocked, nowUs);
      phase = kIdle;
    } else if (hasPassword) {
      PagerSend(kAnsPasswordWanted, nowUs);
      phase = kAwaitPassword;
      frame.clear();
    } else {
      const uint8_t ack = Ack("MODEL");
      PagerSend(ack, nowUs);
      phase = ack == kAck ? kConnected : kIdle;
    }
  }

  void Attach(uint64_t nowUs) {
    frame.clear();
    attachedNow = true;
    // STX sent several times in a row counts as one attempt unless the one before was refused.
    // STX, STX, model code, STX makes 2: the second STX adds nothing, the third follows another
    // byte.
    if (otherSinceAttach || attachRefused) ++attempts;
    otherSinceAttach = false;
    attachRefused = false;
    if (Intercept("STX", 1)) {
      phase = kIdle;
      return;
    }
    const uint8_t ack = Ack("STX");
    PagerSend(ack, nowUs);
    attachRefused = ack != kAck;
    phase = ack == kAck ? kIdentify : kIdle;
  }

  void SendId(uint8_t command, const std::array<uint8_t, 4>& id, uint64_t nowUs) {
    if (Intercept(Token(command), kIdLength + 2)) return;
    PagerSend(kStx, nowUs);
    for (uint8_t b : id) PagerSend(b, nowUs);
    PagerSend(kEtx, nowUs);
  }

  void SendModelCode(uint64_t nowUs) {
    if (Intercept("A", 1)) return;
    int code = cfg.modelCode;
    // This fault is not used up; it alters each answer to the query, and the last one listed wins.
    // Without a value the code is one too high, with FF wrapping to 00. SelectModel still expects
    // the true code.
    for (const Fault& f : cfg.faults)
      if (f.kind == FaultKind::kWrongModel) code = f.value >= 0 ? f.value : (cfg.modelCode + 1) & 0xFF;
    PagerSend(static_cast<uint8_t>(code), nowUs);
  }

  // Collects STX, four bytes, ETX. True with a complete frame in `frame`.
  bool CollectFrame(uint8_t b) {
    // Bytes ahead of the STX are skipped. Inside a frame any byte is taken, even another STX,
    // because the password may contain it.
    if (frame.empty() && b != kStx) return false;
    frame.push_back(b);
    return frame.size() == kPasswordFrameLength;
  }
  // Needed because CollectFrame goes by length alone and does not look at the closing ETX.
  bool FrameWellFormed() const { return frame.size() == kPasswordFrameLength && frame.back() == kEtx; }
  bool FrameHolds(const std::array<uint8_t, 4>& p) const {
    return FrameWellFormed() && std::equal(p.begin(), p.end(), frame.begin() + 1);
  }

  void StartReceiving(uint8_t command, uint64_t nowUs) {
    const ImageArea* area = AreaFor(command);
    if (Intercept(Token(command), 1)) return;
    if (!area || !area->defined) {
      Log(Token(command) + " refused: the area is not defined");
      PagerSend(kNak, nowUs);
      return;
    }
    const uint8_t ack = Ack(Token(command));
    PagerSend(ack, nowUs);
    if (ack != kAck) return;
    phase = kReceiving;
    receiving = command;
    // Starts from the present memory, so bytes that no record covers keep their values.
    staging = memory;
    refusal.clear();
    reader.Reset();
  }

  // Null for anything but the three write commands. StartReceiving checks for that before entering
  // kReceiving, so ReceiveRecordByte can use the result directly.
  const ImageArea* AreaFor(uint8_t command) const {
    switch (command) {
      case kCmdWriteFunction: return &cfg.areas.function;
      case kCmdWriteUser: return &cfg.areas.user;
      case kCmdWritePreform: return &cfg.areas.preform;
      default: return nullptr;
    }
  }

  // Keeps the first reason only. The PC goes on sending after an error, and the refusal is
  // answered once, at the end record.
  void Refuse(std::string why) {
    if (refusal.empty()) refusal = std::move(why);
  }

  void ReceiveRecordByte(uint8_t b, uint64_t nowUs) {
    const ImageArea& area = *AreaFor(receiving);
    switch (reader.Feed(b)) {
      case RecordReader::kNeedMore:
        return;
      case RecordReader::kBadCharacter:
        Refuse("bad character in a record");
        return;
      case RecordReader::kBadChecksum:
        Refuse("record checksum wrong");
        return;
      case RecordReader::kComplete:
        break;
    }
    const Record& r = reader.record();
    if (r.type == kRecordData) {
      // Both checks come before the copy: the first keeps a record inside the area being written,
      // the second keeps the index inside staging.
      if (!r.FitsIn(area.first, area.last) || !r.FitsIn(0, kRomSize - 1)) {
        Refuse("record outside the area");
        return;
      }
      for (size_t i = 0; i < r.count; ++i) staging[r.address + i] = Scramble(r.wire[i], cfg.scrambleMask);
      return;
    }
    // Any type other than data ends the area.
    FinishReceiving(nowUs);
  }

  void FinishReceiving(uint64_t nowUs) {
    // Set first, so that each return below leaves the pager ready for the next command.
    phase = kConnected;
    if (refusal.empty() && receiving == kCmdWriteFunction) {
      RomImage check;
      check.rom = staging;
      check.areas = cfg.areas;
      // The last byte of the function area must hold the checksum worked out over the received
      // bytes.
      if (FunctionAreaChecksum(check) != staging[static_cast<size_t>(cfg.areas.function.last)])
        Refuse("function area checksum byte wrong");
    }
    // Faults come ahead of the verdict, so silent@END withholds a NAK as well as an ACK. With
    // cut@END the method goes on, and a good area is stored although its ACK is never sent.
    if (Intercept("END", 1)) return;
    if (!refusal.empty()) {
      Log(Token(receiving) + " refused: " + refusal);
      PagerSend(kNak, nowUs);
      return;
    }
    const uint8_t ack = Ack("END");
    PagerSend(ack, nowUs);
    if (ack != kAck) return;
    // The only place where received data becomes the pager's memory, and only after an ACK.
    memory = staging;
    stored.push_back(static_cast<char>(receiving));
    Log(Token(receiving) + " stored");
  }

  // Takes the new password twice. The first frame is kept in pendingPassword and answered with a
  // request for the second; only a matching second frame changes the password. Any failure returns
  // to kConnected with the old one in force.
  void NewPasswordFrame(uint8_t b, uint64_t nowUs) {
    if (!CollectFrame(b)) return;
    const bool first = phase == kNewPassword1;
    if (Intercept("NEWPASS", 1)) {
      phase = kConnected;
      frame.clear();
      return;
    }
    if (first && FrameWellFormed()) {
      std::copy(frame.begin() + 1, frame.begin() + 5, pendingPassword.begin());
      // Asked for directly and not through Ack, because the good answer to the first frame is not
      // an ACK.
      const bool refuse = TakeFault(FaultKind::kNakForAck, "NEWPASS");
      PagerSend(refuse ? kNak : kAnsPasswordWanted, nowUs);
      phase = refuse ? kConnected : kNewPassword2;
    } else if (!first && FrameHolds(pendingPassword)) {
      const uint8_t ack = Ack("NEWPASS");
      PagerSend(ack, nowUs);
      if (ack == kAck) {
        password = pendingPassword;
        // Four FF bytes stand for no password, so sending them removes it.
        hasPassword = std::any_of(password.begin(), password.end(), [](uint8_t c) { return c != 0xFF; });
        Log(hasPassword ? "new password stored" : "password cleared");
      }
      phase = kConnected;
    } else {
      Log("new password frame refused");
      PagerSend(kNak, nowUs);
      phase = kConnected;
    }
    frame.clear();
  }

  void PagerByte(uint8_t b, uint64_t nowUs) {
    // A frame or area that stalled is abandoned before this byte is looked at.
    if (pagerRxUs != 0 && nowUs - pagerRxUs > kStallUs) Stall(nowUs);
    pagerRxUs = nowUs;
    switch (phase) {
      case kIdle:
        if (b == kStx) Attach(nowUs);
        return;
      case kIdentify:
        if (b == kStx) return Attach(nowUs);
        // Where the map does not provide for the query, the byte falls through to SelectModel and
        // is judged as a model code. Once connected, the same queries are answered regardless.
        if (b == kCmdCpuId && cfg.cpuIdQuery) return SendId(b, cfg.cpuId, nowUs);
        if (b == kCmdPartId && cfg.partIdQuery) return SendId(b, cfg.partId, nowUs);
        if (b == kCmdModelCode && cfg.modelQuery) {
          SendModelCode(nowUs);
          phase = kAwaitModel;
          return;
        }
        return SelectModel(b, nowUs);
      case kAwaitModel:
        // A PC that did not like the model code starts over with STX.
        if (b == kStx && cfg.modelCode != kStx) return Attach(nowUs);
        return SelectModel(b, nowUs);
      case kAwaitPassword: {
        if (!CollectFrame(b)) return;
        if (Intercept("PASSWORD", 1)) {
          frame.clear();
          return;
        }
        const bool good = FrameHolds(password);
        frame.clear();
        const uint8_t answer = good ? Ack("PASSWORD") : kNak;
        // The phase stays kAwaitPassword, so the PC may send another frame without a new STX.
        if (!good) Log("password refused");
        PagerSend(answer, nowUs);
        if (answer == kAck) phase = kConnected;
        return;
      }
      case kConnected:
        switch (b) {
          case kStx: return Attach(nowUs);
          case kCmdCpuId: return SendId(b, cfg.cpuId, nowUs);
          case kCmdPartId: return SendId(b, cfg.partId, nowUs);
          case kCmdModelCode: return SendModelCode(nowUs);
          case kCmdReadAll: return SendArea(b, cfg.areas.rom, nowUs);
          case kCmdReadPreform: return SendArea(b, cfg.areas.preform, nowUs);
          case kCmdReadFunction: return SendArea(b, cfg.areas.function, nowUs);
          case kCmdWriteFunction:
          case kCmdWriteUser:
          case kCmdWritePreform: return StartReceiving(b, nowUs);
          case kCmdNewPassword:
            if (Intercept("B", 1)) return;
            {
              const uint8_t ack = Ack("B");
              PagerSend(ack, nowUs);
              // Both assignments depend on the ACK. The frame must be emptied, or bytes left from
              // before would count towards the new one.
              if (ack == kAck) phase = kNewPassword1, frame.clear();
            }
            return;
          default:
            Log("unknown command byte " + std::to_string(b) + " ignored");
            return;
        }
      case kReceiving:
        if (b == kStx) {  // never part of a record: the PC has started over
          Log(Token(receiving) + " abandoned by a new connection");
          phase = kConnected;
          return Attach(nowUs);
        }
        return ReceiveRecordByte(b, nowUs);
      case kNewPassword1:
      case kNewPassword2:
        return NewPasswordFrame(b, nowUs);
    }
  }

  // Nothing more came for a frame or an area in progress.
  void Stall(uint64_t nowUs) {
    if (phase == kReceiving) {
      Log(Token(receiving) + " stalled; refused");
      phase = kConnected;
      PagerSend(kNak, nowUs);
    } else if (phase == kAwaitPassword || phase == kNewPassword1 || phase == kNewPassword2) {
      // In these phases a new connection's STX is taken as the start of a frame; if nothing
      // follows it, it was an attempt to attach.
      const bool loneStx = frame.size() == 1;
      frame.clear();
      if (phase != kAwaitPassword) phase = kConnected;
      if (loneStx) Attach(nowUs);  // the PC started over
    }
    // Stops the timing until the next byte, so one stall is handled once.
    pagerRxUs = 0;
  }

  // -------------------------------------------------------------------------------
  // The read/writer

  void ReaderCommand(uint64_t nowUs) {
    const std::string line = Upper(atLine);
    atLine.clear();
    // A bare carriage return gets no answer.
    if (line.empty()) return;
    const bool dial = line.rfind("ATD", 0) == 0;
    // Whatever is neither a dial nor a hang-up command counts as AT and is answered with OK,
    // unless a fault interferes.
    const std::string token = line == "AT&F" ? "AT" : dial ? "DIAL" : line.rfind("ATH", 0) == 0 ? "HANGUP" : "AT";
    // 6 is the length of the OK answer with its line ends, so a cut lets 3 bytes through, for a
    // dial command too.
    if (Intercept(token, 6)) return;
    const bool error = TakeFault(FaultKind::kNakForAck, token);
    if (dial) {
      std::string number = line.substr(3);
      // Drops the tone or pulse letter: "ATDT123" leaves "T123" and then "123", which must equal
      // the configured number exactly.
      if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number.erase(0, 1);
      if (!error && number == cfg.dialNumber) {
        // Uses Queue because PagerSend would drop the text while the read/writer is off line.
        Queue("\r\nCONNECT\r\n", nowUs);
        online = true;
        Log("read/writer connected");
      } else {
        Queue(error ? "\r\nERROR\r\n" : "\r\nNO CARRIER\r\n", nowUs);
      }
      return;
    }
    Queue(error ? "\r\nERROR\r\n" : "\r\nOK\r\n", nowUs);
  }

  void ReaderByte(uint8_t b, uint64_t nowUs) {
    if (!online) {
      if (b == '\r')
        ReaderCommand(nowUs);
      else if (b >= 0x20 && b < 0x7F && atLine.size() < kAtLineLimit)
        atLine += static_cast<char>(b);
      return;
    }
    // "+++" after a guard time of silence is held back: it may be the escape.
    const bool guarded = pluses > 0 || !anyRx || nowUs - lastRxUs >= kEscapeGuardUs;
    if (b == '+' && guarded && pluses < 3) {
      // The second guard time is measured from the third '+'. A fourth '+' fails the test above,
      // so all four go to the pager as data.
      if (++pluses == 3) plusesAtUs = nowUs;
      return;
    }
    // The held characters were data after all and must reach the pager ahead of this byte.
    ReleasePluses(nowUs);
    PagerByte(b, nowUs);
  }

  void ReleasePluses(uint64_t nowUs) {
    const int held = pluses;
    pluses = 0;
    for (int i = 0; i < held; ++i) PagerByte('+', nowUs);
  }

  void Tick(uint64_t nowUs) {
    // Three '+' followed by a full guard time of silence make the escape; any byte in between
    // would have released them.
    if (cfg.reader && online && pluses == 3 && nowUs - plusesAtUs >= kEscapeGuardUs) {
      pluses = 0;
      online = false;
      atLine.clear();
      if (!Intercept("ESCAPE", 6)) Queue(TakeFault(FaultKind::kNakForAck, "ESCAPE") ? "\r\nERROR\r\n" : "\r\nOK\r\n", nowUs);
      Log("read/writer back in command mode");
    }
    // A connection that is merely idle never stalls: there must be an area or a frame in progress.
    // While the password is awaited the shorter limit applies, so a PC starting over is answered
    // sooner.
    if (pagerRxUs != 0 && nowUs - pagerRxUs > (phase == kAwaitPassword ? kLoneStxUs : kStallUs) &&
        (phase == kReceiving || !frame.empty()))
      Stall(nowUs);
  }

  void Stream(uint64_t nowUs) {
    // Endless answers are made as time passes, never ahead of it.
    while (!silent && stream != kNoStream && !(cfg.reader && !online) && (out.empty() || lastDueUs <= nowUs)) {
      if (stream == kGarbage) {
        for (int i = 0; i < 32; ++i) {
          // The byte is taken from bits 16 and up because the low bits of such a generator repeat
          // after a short cycle.
          noise = noise * 1103515245u + 12345u;
          const uint8_t b = i == 0 ? kGarbageFirst : static_cast<uint8_t>(noise >> 16);
          Queue(b, nowUs);
        }
      } else {
        const ImageArea& rom = cfg.areas.rom;
        const int first = rom.defined ? rom.first : 0;
        const int last = rom.defined ? rom.last : kRomSize - 1;
        // Starts over at the beginning of the image once its end is passed, which makes the flood
        // endless.
        if (floodAddress < first || floodAddress > last) floodAddress = first;
        // Shortens the last record before the end: with 5 bytes left, it carries at most 5.
        const int count = std::min(static_cast<int>(kRecordBytes), last - floodAddress + 1);
        PagerSend(EncodeDataRecord(static_cast<uint16_t>(floodAddress),
                                   std::span<const uint8_t>(memory.data() + floodAddress, static_cast<size_t>(count)),
                                   cfg.scrambleMask),
                  nowUs);
        floodAddress += count;
      }
      // Without pacing, lastDueUs never gets ahead of nowUs and the loop would not end.
      if (charUs == 0) break;  // unpaced: one batch per look is plenty
    }
  }
};

PagerSim::PagerSim(PagerSimConfig config) : s_(std::make_unique<State>()) {
  s_->cfg = std::move(config);
  s_->memory = s_->cfg.memory;
  s_->hasPassword = s_->cfg.hasPassword;
  s_->password = s_->cfg.password;
  s_->faultUsed.assign(s_->cfg.faults.size(), false);
  // The configured pace replaces the map's bit rate, but the character length still follows the
  // map's line settings.
  s_->charUs = CharTimeUs(s_->cfg.line, s_->cfg.paceBitRate > 0 ? s_->cfg.paceBitRate : s_->cfg.line.bitRate);
}

PagerSim::~PagerSim() = default;

void PagerSim::Receive(uint8_t byte, uint64_t nowUs) {
  // Timeouts that ended before this byte must take effect first, or an escape or a stall would be
  // missed.
  Tick(nowUs);
  // A lost byte is counted but changes nothing else; to the guard and stall times it is silence.
  if (s_->RecordFault(FaultKind::kLose, ++s_->bytesReceived)) {
    s_->Log("byte " + std::to_string(s_->bytesReceived) + " from the PC lost");
    return;
  }
  s_->attachedNow = false;
  if (s_->cfg.reader)
    s_->ReaderByte(byte, nowUs);
  else
    s_->PagerByte(byte, nowUs);
  if (!s_->attachedNow) s_->otherSinceAttach = true;
  // Updated only now because ReaderByte compares the time with that of the previous byte.
  s_->lastRxUs = nowUs;
  s_->anyRx = true;
}

void PagerSim::Tick(uint64_t nowUs) {
  s_->Tick(nowUs);
  s_->Stream(nowUs);
}

// Appends the bytes whose time has come and returns their number; what *out already holds is kept.
size_t PagerSim::TakeDue(uint64_t nowUs, std::vector<uint8_t>* out) {
  Tick(nowUs);
  size_t n = 0;
  while (!s_->out.empty() && s_->out.front().first <= nowUs) {
    out->push_back(s_->out.front().second);
    s_->out.pop_front();
    ++n;
  }
  return n;
}

// The maximum value means that nothing is queued. Stall and escape timeouts are not included, so a
// caller must still call Tick now and then.
uint64_t PagerSim::NextDueUs() const {
  return s_->out.empty() ? std::numeric_limits<uint64_t>::max() : s_->out.front().first;
}

const std::array<uint8_t, kRomSize>& PagerSim::Memory() const { return s_->memory; }
bool PagerSim::HasPassword() const { return s_->hasPassword; }
// Ask before passing the byte to Receive. With only the STX collected the first password byte
// comes next; the STX itself and the closing ETX are not secret.
bool PagerSim::NextByteIsSecret() const {
  const bool framing = s_->phase == State::kAwaitPassword || s_->phase == State::kNewPassword1 ||
                       s_->phase == State::kNewPassword2;
  return framing && !s_->frame.empty() && s_->frame.size() <= kPasswordLength;
}
std::array<uint8_t, 4> PagerSim::Password() const { return s_->password; }
bool PagerSim::Connected() const {
  return s_->phase == State::kConnected || s_->phase == State::kReceiving || s_->phase == State::kNewPassword1 ||
         s_->phase == State::kNewPassword2;
}
const std::vector<std::string>& PagerSim::Log() const { return s_->log; }
const std::vector<std::string>& PagerSim::Commands() const { return s_->commands; }
const std::vector<char>& PagerSim::Stored() const { return s_->stored; }
int PagerSim::Attempts() const { return s_->attempts; }
// Lost bytes count too.
bool PagerSim::Touched() const { return s_->bytesReceived > 0; }

// ---------------------------------------------------------------------------------

struct SimBench::Wire {
  VirtualClock* clock = nullptr;
  // Neither this nor the clock is owned; both must live as long as the bench or a line uses them.
  PagerSim* sim = nullptr;
  std::function<void(uint64_t)> chained;  // the clock's hook before the bench took it
  std::deque<uint8_t> toPc;
  std::vector<uint8_t> sent;
  std::vector<uint8_t> due;
  PortSettings pcSettings;
  bool lineOpen = false;
  bool configured = false;

  static constexpr size_t kQueueLimit = 65536;  // what a kernel would hold for a reader

  void Pump(uint64_t nowMs) {
    due.clear();
    // Taken even when no line is open, so a program that opens it later does not find old answers.
    sim->TakeDue(nowMs * kUsPerMs, &due);
    if (!lineOpen || !configured) return;  // nobody listening: the answers are lost
    for (uint8_t b : due)
      if (toPc.size() < kQueueLimit) toPc.push_back(b);
  }
};

namespace {

// The PC's end of the wire. Creating it occupies the line, and destroying it frees the line and
// drops unread bytes, as closing a port would.
class BenchLine : public ByteLine {
 public:
  explicit BenchLine(std::shared_ptr<SimBench::Wire> w) : w_(std::move(w)) { w_->lineOpen = true; }
  ~BenchLine() override {
    w_->lineOpen = false;
    w_->configured = false;
    w_->toPc.clear();
  }
  bool Configure(const PortSettings& settings, std::string*) override {
    w_->pcSettings = settings;
    w_->configured = true;
    return true;
  }
  void SetModemControl(bool, bool) override {}
  size_t Read(uint8_t* buffer, size_t n) override {
    w_->Pump(w_->clock->NowMs());
    size_t i = 0;
    for (; i < n && !w_->toPc.empty(); ++i) {
      buffer[i] = w_->toPc.front();
      w_->toPc.pop_front();
    }
    return i;
  }
  bool Write(uint8_t byte) override {
    w_->sent.push_back(byte);
    // Reaches the pager at once at the present virtual time; only the answers are paced.
    w_->sim->Receive(byte, w_->clock->NowMs() * kUsPerMs);
    return true;
  }
  void WaitReadable(uint32_t ms) override {
    w_->Pump(w_->clock->NowMs());
    if (!w_->toPc.empty()) return;
    // Wake when the next answer byte is due, as poll would.
    uint32_t step = ms;
    const uint64_t next = w_->sim->NextDueUs();
    if (w_->configured && next != std::numeric_limits<uint64_t>::max()) {
      const uint64_t nowMs = w_->clock->NowMs();
      // Rounded up: a byte due at 2500 us gives 3 ms. Waking at 2 ms would find nothing.
      const uint64_t dueMs = (next + kUsPerMs - 1) / kUsPerMs;
      if (dueMs > nowMs && dueMs - nowMs < step) step = static_cast<uint32_t>(dueMs - nowMs);
    }
    // Advancing the clock runs the hook set by SimBench, which moves due bytes into toPc.
    w_->clock->WaitMs(step);
  }
  // Drops only what has arrived; bytes the pager still has queued come later.
  void Purge() override { w_->toPc.clear(); }

 private:
  std::shared_ptr<SimBench::Wire> w_;
};

}  // namespace

SimBench::SimBench(VirtualClock& clock, PagerSim& sim) : clock_(clock), wire_(std::make_shared<Wire>()) {
  wire_->clock = &clock;
  wire_->sim = &sim;
  wire_->chained = clock.onAdvance;
  // The hook holds a bare pointer to the Wire, which is valid because the destructor takes the
  // hook off before the bench lets go of it.
  clock.onAdvance = [w = wire_.get()](uint64_t now) {
    w->sim->Tick(now * kUsPerMs);
    w->Pump(now);
    if (w->chained) w->chained(now);
  };
}

// Puts back the hook found at construction, so benches sharing a clock must be destroyed in
// reverse order.
SimBench::~SimBench() { clock_.onAdvance = wire_->chained; }

LineOpener SimBench::Opener() {
  // Shares the Wire, so the opener and its lines do not depend on the bench to keep it alive.
  return [w = wire_](int slot, std::string* why) -> std::unique_ptr<ByteLine> {
    if (slot < 0 || slot >= kPortSlots) {
      if (why) *why = "no such port";
      return nullptr;
    }
    // Only one line may be open at a time; it has to be destroyed before the next open succeeds.
    if (w->lineOpen) {
      if (why) *why = "in use by another program";
      return nullptr;
    }
    return std::make_unique<BenchLine>(w);
  };
}

const PortSettings& SimBench::PcSettings() const { return wire_->pcSettings; }
// Everything the PC wrote, including bytes that a fault made the pager lose.
const std::vector<uint8_t>& SimBench::Sent() const { return wire_->sent; }

}  // namespace korv
