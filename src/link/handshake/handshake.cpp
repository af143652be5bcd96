#include "link/handshake/handshake.h"

#include <array>
#include <cmath>
#include <optional>

#include "link/handshake/password.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/keys.h"

namespace korv {

namespace {

constexpr std::string_view kExceptionCpuKey = "EXCEPTION_CPU";
constexpr std::string_view kReceiptPartKey = "RECEIPT_PART";

// Pacing of the handshake.
constexpr uint32_t kEnableSettleMs = 1000;
constexpr uint32_t kFlushSettleMs = 500;
constexpr uint32_t kQueryPauseMs = 2000;
constexpr uint32_t kSelectPauseMs = 200;
constexpr uint32_t kDialPauseMs = 500;
constexpr uint32_t kEscapeGuardMs = 1500;
constexpr uint32_t kPassSettleMs = 500;

// The map's password state bits: a model password given, and refused by a pager.
constexpr uint16_t kModelPasswordGiven = 0x01;
constexpr uint16_t kModelPasswordRefusedBit = 0x10;

// The read/writer's dialogue.
constexpr std::string_view kAtReset = "AT&F\r";
constexpr std::string_view kAtDial = "ATD";
constexpr std::string_view kAtEscape = "+++";
constexpr std::string_view kAtHangUp = "ATH0\r";
constexpr std::string_view kAnswerOk = "\r\nOK\r\n";
constexpr std::string_view kAnswerConnect = "\r\nCONNECT\r\n";

const FunctionEntry* ExtraEntry(const RomMap& map, std::string_view key) {
  for (const FunctionEntry& e : map.sections[kSlotExtra].entries)
    if (e.key == key) return &e;
  return nullptr;
}

// STX, four id bytes, ETX after `command`; false when any of them is missing.
bool QueryId(PagerLink& link, uint8_t command, std::string* id) {
  SendByte(link, command);
  if (ReceiveByte(link) != kStx) return false;
  std::array<uint8_t, kIdLength> bytes{};
  if (ReceiveBytes(link, bytes.data(), bytes.size()) != ReceiveResult::Received) return false;
  if (ReceiveByte(link) != kEtx) return false;
  id->assign(bytes.begin(), bytes.end());
  return true;
}

// Receives exactly answer.size() bytes and compares them with it.
bool ExpectAnswer(PagerLink& link, std::string_view answer) {
  std::string got(answer.size(), '\0');
  if (ReceiveBytes(link, reinterpret_cast<uint8_t*>(got.data()), got.size()) != ReceiveResult::Received) return false;
  return got == answer;
}

ReaderResult ReaderFailed(LinkScreens& screens) {
  screens.ShowStatus(StatusScreen::ReaderNotConnected);
  screens.GetKey();
  return ReaderResult::Failed;
}

}  // namespace

PagerProfile ProfileOfModel(const RomMap& map, std::string_view modelName) {
  uint8_t code = 0;
  for (const ModelEntry& m : map.models)
    if (m.name == modelName) code = ModelCodeOf(m);
  return ProfileFromMap(map, code);
}

PagerProfile ProfileFromMap(const RomMap& map, uint8_t modelCode) {
  PagerProfile p;
  p.modelCode = modelCode;
  p.variant2 = map.Variant2;
  p.flex3 = map.Flex3;
  if (const FunctionEntry* e = ExtraEntry(map, kExceptionCpuKey)) {
    p.hasExceptionCpu = true;
    p.exceptionCpu = e->value;
  }
  if (const FunctionEntry* e = ExtraEntry(map, kReceiptPartKey)) {
    p.hasReceiptPart = true;
    p.receiptPart = e->value;
  }
  p.hasModelPassword = (map.ModelPasswordState & kModelPasswordGiven) != 0 && map.ModelPassword.size() == kPasswordLength;
  if (p.hasModelPassword) p.modelPassword = map.ModelPassword;
  return p;
}

bool IdListed(std::string_view list, std::string_view id) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (piece == id) return true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

uint32_t HandshakeMs(const PagerLink& link, const PagerProfile& p) {
  const int queries = int(p.hasExceptionCpu) + int(p.hasReceiptPart) + int(!p.variant2);
  // STX and the model code out, a byte back for each; an id frame back per id query.
  const int sent = 2 + queries;
  const int received = 2 + 6 * (int(p.hasExceptionCpu) + int(p.hasReceiptPart)) + int(!p.variant2);
  const double ms = kEnableSettleMs + kFlushSettleMs + queries * double(kQueryPauseMs) + kSelectPauseMs +
                    sent * double(link.options.byteDelayMs) + received * CharacterMs(link.port.settings);
  return static_cast<uint32_t>(std::lround(ms));
}

HandshakeResult Handshake(Connection& c) {
  PagerLink& link = c.link;
  // An adapter plugged in again gets its line back here.
  if (PortLost(link.port)) ReopenPort(link.port);
  const ProgressScope watch(link, 0, HandshakeMs(link, c.profile));
  EnablePortInterrupt(link, 1);
  LinkWait(link, kEnableSettleMs);
  FlushReceive(link);
  LinkWait(link, kFlushSettleMs);

  SendByte(link, kStx);
  if (ReceiveByte(link) != kAck) return HandshakeResult::NoAnswer;

  link.writePermitted = 1;
  if (c.profile.hasExceptionCpu) {
    LinkWait(link, kQueryPauseMs);
    std::string cpu;
    if (QueryId(link, kCmdCpuId, &cpu) && IdListed(c.profile.exceptionCpu, cpu)) link.writePermitted = 0;
  }

  link.partIdListed = false;
  if (c.profile.hasReceiptPart) {
    LinkWait(link, kQueryPauseMs);
    std::string part;
    link.partIdListed = QueryId(link, kCmdPartId, &part) && IdListed(c.profile.receiptPart, part);
  }

  if (!c.profile.variant2) {
    LinkWait(link, kQueryPauseMs);
    SendByte(link, kCmdModelCode);
    if (ReceiveByte(link) != c.profile.modelCode) return HandshakeResult::Refused;
  }

  LinkWait(link, kSelectPauseMs);
  SendByte(link, c.profile.modelCode);
  const std::optional<uint8_t> answer = ReceiveByte(link);
  if (!answer) return HandshakeResult::Refused;
  switch (*answer) {
    case kAck: return HandshakeResult::Open;
    case kAnsPasswordWanted: return HandshakeResult::PasswordWanted;
    case kAnsLocked: return HandshakeResult::Locked;
    default: return HandshakeResult::Refused;
  }
}

HandshakeResult ConnectAttempt(Connection& c) {
  c.screens.CloseTop();
  c.screens.ShowStatus(StatusScreen::ConnectPager);
  if (c.screens.GetKey() == key::Esc) c.screens.QuitPrompt();

  if (c.link.options.readerMode && ModemDial(c.link, c.screens) == ReaderResult::Failed) {
    // Only the read/writer's screen stays up until the next attempt.
    c.screens.CloseTop();
    c.screens.CloseTop();
    c.screens.ShowStatus(StatusScreen::ReaderNotConnected);
    return HandshakeResult::ReaderFailed;
  }

  const HandshakeResult r = Handshake(c);
  if (r != HandshakeResult::PasswordWanted) c.screens.CloseTop();
  static constexpr struct {
    HandshakeResult result;
    StatusScreen screen;
  } kFailureScreens[] = {
      {HandshakeResult::Locked, StatusScreen::LockedUp},
      {HandshakeResult::NoAnswer, StatusScreen::NotConnected},
      {HandshakeResult::Refused, StatusScreen::NoAccess},
  };
  for (const auto& row : kFailureScreens) {
    if (row.result != r) continue;
    c.screens.ShowStatus(row.screen);
    c.screens.GetKey();
  }
  return r;
}

void ShowNotPermitted(LinkScreens& screens) {
  screens.Notice("This Pager is not permitted to", "write Rom code data.", kTextHitAnyKey);
}

void PrepareConnection(PagerLink& link) {
  EnablePortInterrupt(link, 1);
  link.clock.WaitMs(kPassSettleMs);
  FlushReceive(link);
}

HandshakeResult ConnectOnce(Connection& c) {
  const HandshakeResult r = ConnectAttempt(c);
  return r == HandshakeResult::PasswordWanted ? EnterPassword(c) : r;
}

void ConnectionOpened(Connection& c) {
  if (c.link.writePermitted == 0) ShowNotPermitted(c.screens);
  c.screens.ClearScreen();
}

void ConnectLoop(Connection& c) {
  while (ConnectOnce(c) != HandshakeResult::Open) {
  }
  ConnectionOpened(c);
}

bool ModelPasswordRefused(RomMap& map, const Connection& c) {
  if (c.modelPasswordRefused) map.ModelPasswordState |= kModelPasswordRefusedBit;
  const uint16_t refused = kModelPasswordGiven | kModelPasswordRefusedBit;
  return (map.ModelPasswordState & refused) == refused;
}

ReaderResult ModemDial(PagerLink& link, LinkScreens& screens) {
  FlushReceive(link);
  SendBytes(link, kAtReset);
  if (!ExpectAnswer(link, kAnswerOk)) return ReaderFailed(screens);
  std::string dial(kAtDial);
  dial += link.settings.dialNumber;
  dial += '\r';
  SendBytes(link, dial);
  link.clock.WaitMs(kDialPauseMs);
  if (!ExpectAnswer(link, kAnswerConnect)) return ReaderFailed(screens);
  return ReaderResult::Answered;
}

ReaderResult ModemHangUp(PagerLink& link, LinkScreens& screens) {
  FlushReceive(link);
  link.clock.WaitMs(kEscapeGuardMs);
  // What arrived during the guard time (the rest of an answer cut short by a failed
  // transfer) is not the answer to the escape.
  FlushReceive(link);
  SendBytes(link, kAtEscape);
  link.clock.WaitMs(kEscapeGuardMs);
  if (!ExpectAnswer(link, kAnswerOk)) return ReaderFailed(screens);
  SendBytes(link, kAtHangUp);
  if (!ExpectAnswer(link, kAnswerOk)) return ReaderFailed(screens);
  return ReaderResult::Answered;
}

}  // namespace korv
