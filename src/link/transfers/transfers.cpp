/*
 * Moves the ROM image to and from the pager as command bytes, ACKs and records. ReceiveRecords and
 * SendArea each do one exchange; ReceivePasses and WriteArea wrap them with status texts and
 * progress, and the public operations combine those into reads, writes and comparisons. Inside, a
 * failure travels as a text with empty meaning success, until FailureWindow shows it and stores it
 * in t.failure. A write calls t.beforeSend once, before its first command, and sends t.image with
 * the areas stored in it, while a read takes its areas from the map.
 */
#include "link/transfers/transfers.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "link/line/records.h"
#include "model/backups/image_backup.h"
#include "model/codec/encode.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"

namespace korv {

namespace {

constexpr uint32_t kAfterCommandAckMs = 200;
constexpr uint32_t kAfterEndRecordMs = 1000;

constexpr std::string_view kTextReturnToIdSet = "Return to ID set screen";
constexpr std::string_view kTextNotReadFirst = "Nothing written: the pager could not be read first.";

// More data records than the image has bytes can only come from a peer that never
// stops; the transfer gives up instead of reading forever.
constexpr int kMaxDataRecords = kRomSize;

// Keeps only a view of the text, so callers pass constants that outlive the Transfer.
void FailureWindow(Transfer& t, std::string_view text) {
  t.failure = text;
  t.screens.Notice(text, kTextHitAnyKey, kTextReturnToIdSet);
}

// The failure text of a receive result other than success.
std::string_view ReceiveFailureText(TransferResult r) {
  return r == TransferResult::BadChecksum ? kTextChecksumError : kTextReadingError;
}

// A scratch image none of whose bytes equals the image's in `area`: a byte the pager
// does not send back can never pass the comparison.
std::array<uint8_t, kRomSize> VerificationScratch(const RomImage& image) {
  std::array<uint8_t, kRomSize> scratch{};
  // An expected 0x5A starts as 0xA5, so the byte matches only if the pager really sent 0x5A.
  for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = static_cast<uint8_t>(~image.rom[i]);
  return scratch;
}

bool SameBytes(const std::array<uint8_t, kRomSize>& scratch, const RomImage& image, const ImageArea& area) {
  // Both ends are included. The indexes are not checked here, so the area must lie inside the
  // image.
  for (int a = area.first; a <= area.last; ++a)
    if (scratch[static_cast<size_t>(a)] != image.rom[static_cast<size_t>(a)]) return false;
  return true;
}

// Read-backs accept records from anywhere in the image; SameBytes then compares just the area that
// was written.
const ImageArea kWholeImage{0, kRomSize - 1, true};

// Data records of an area, 16 bytes each (the last one shorter).
size_t RecordCount(const ImageArea& area) {
  const size_t n = area.defined && area.Size() > 0 ? static_cast<size_t>(area.Size()) : 0;
  // Rounds up: 33 bytes give (33 + 15) / 16 = 3 records. An undefined or empty area gives 0.
  return (n + kRecordBytes - 1) / kRecordBytes;
}

// Characters of the records that carry `area`, the end record included: every record
// has the end record's 13 characters around its data digits.
size_t RecordCharacters(const ImageArea& area) {
  const size_t n = area.defined && area.Size() > 0 ? static_cast<size_t>(area.Size()) : 0;
  // Each byte travels as two digits. For 33 bytes that is (3 + 1) * 13 + 66 = 118 characters.
  return (RecordCount(area) + 1) * kEndRecord.size() + 2 * n;
}

uint32_t Ms(double ms) { return static_cast<uint32_t>(std::lround(ms)); }

}  // namespace

ProgressCost ReceiveCost(const PagerLink& link, const ImageArea& area) {
  // The command out, its ACK and the records back.
  const size_t bytes = 2 + RecordCharacters(area);
  // Only the command is paced by byteDelayMs; the other bytes come in at line speed. The 33-byte
  // area above gives 120 bytes, so one delay and 119 character times.
  return {bytes, link.options.byteDelayMs + static_cast<double>(bytes - 1) * CharacterMs(link.port.settings)};
}

ProgressCost SendCost(const PagerLink& link, const ImageArea& area) {
  // The command and the records out, an ACK back after each.
  const size_t sent = 1 + RecordCharacters(area);
  // Every byte sent is paced, and the fixed waits of SendArea are added, so a change to those
  // waits belongs here too. For 33 bytes and a byteDelayMs of 2 this is 119 * 2 + 3 * 50 + 200 +
  // 1000 = 1588 ms.
  const double ms = static_cast<double>(sent) * link.options.byteDelayMs +
                    static_cast<double>(RecordCount(area) * kRecordDelayMs) + kAfterCommandAckMs + kAfterEndRecordMs;
  // The two extra bytes are the ACKs after the command and after the end record.
  return {sent + 2, ms};
}

// The caller has to hold the returned scope for as long as the exchange runs.
ProgressScope WatchReceive(PagerLink& link, const ImageArea& area) {
  const ProgressCost c = ReceiveCost(link, area);
  return ProgressScope(link, c.bytes, Ms(c.ms));
}

ProgressScope WatchSend(PagerLink& link, const ImageArea& area) {
  const ProgressCost c = SendCost(link, area);
  return ProgressScope(link, c.bytes, Ms(c.ms));
}

namespace {

// One area of a write: program it, then (when `verifyCommand` is not 0) read it back
// and compare. The failure text, or empty on success.
std::string_view WriteArea(Transfer& t, uint8_t command, uint8_t verifyCommand, const ImageArea& area,
                           std::string_view programmingText, std::string_view verifyingText,
                           std::string_view mismatchText) {
  MessageSink& sink = t.link.sink;
  sink.BeginWait(programmingText);
  TransferResult r;
  {
    // The inner block ends the progress step before EndWait closes the status text.
    const ProgressScope watch = WatchSend(t.link, area);
    r = SendArea(t.link, command, t.image, area.first, area.last, kRecordDelayMs);
  }
  sink.EndWait();
  // A refused command, a bad range and a missing final ACK all give the same text.
  if (r != TransferResult::Ok) return kTextCannotWrite;
  if (verifyCommand == 0) return {};

  sink.BeginWait(verifyingText);
  // Made after the send, because SendArea may have stored a new function checksum in t.image, and
  // the scratch has to differ from the bytes that really went out.
  std::array<uint8_t, kRomSize> scratch = VerificationScratch(t.image);
  {
    const ProgressScope watch = WatchReceive(t.link, area);
    r = ReceiveRecords(t.link, verifyCommand, scratch, kWholeImage);
  }
  sink.EndWait();
  if (r != TransferResult::Ok) return ReceiveFailureText(r);
  if (!SameBytes(scratch, t.image, area)) return mismatchText;
  return {};
}

// One area of a write: sent, and read back when it is verified.
ProgressCost WriteCost(const PagerLink& link, const ImageArea& area, bool verified) {
  // Must count the same exchanges as WriteArea performs, or the total of the job would not match
  // its steps.
  ProgressCost c = SendCost(link, area);
  if (verified) c += ReceiveCost(link, area);
  return c;
}

bool BeforeSend(Transfer& t) {
  // Without a hook the checksum is left to SendArea, which stores it before it encodes the
  // records.
  if (!t.beforeSend) return true;
  // The checksum byte is what SendArea puts there; the image is then exactly what goes out.
  if (t.image.areas.function.defined && t.image.areas.function.Size() > 0) StoreFunctionAreaChecksum(t.image);
  return t.beforeSend(t.image);
}

// Ends a write with exactly one notice: the failure window, or the completed box when the text is
// empty.
OperationResult Finish(Transfer& t, std::string_view failure) {
  if (!failure.empty()) {
    FailureWindow(t, failure);
    return OperationResult::Failed;
  }
  t.link.sink.Message(kMsgOk, kTextWriteCompleted);
  return OperationResult::Done;
}

}  // namespace

// Stores each data record as soon as it is checked, so after a failure the target may hold part of
// the transfer. Callers that need the old content pass a copy or a scratch image.
TransferResult ReceiveRecords(PagerLink& link, uint8_t command, std::array<uint8_t, kRomSize>& target,
                              const ImageArea& allowed) {
  SendByte(link, command);
  if (ReceiveByte(link) != kAck) return TransferResult::NoAck;

  // Clipping keeps the indexes into target within the image even if the map gives a larger range.
  ImageArea inside = ClipToImage(allowed.first, allowed.last, allowed.defined);
  RecordReader reader;
  int dataRecords = 0;
  for (;;) {
    const std::optional<uint8_t> c = ReceiveByte(link);
    if (!c) return TransferResult::BadRecord;
    // The continue fetches the next character, while the break leaves only the switch and goes on
    // to the finished record.
    switch (reader.Feed(*c)) {
      case RecordReader::kNeedMore: continue;
      case RecordReader::kBadCharacter: return TransferResult::BadRecord;
      case RecordReader::kBadChecksum: return TransferResult::BadChecksum;
      case RecordReader::kComplete: break;
    }
    const Record& rec = reader.record();
    // Any record that is not a data record ends the transfer as complete.
    if (rec.type != kRecordData) return TransferResult::Ok;
    if (++dataRecords > kMaxDataRecords) return TransferResult::BadRecord;
    // The whole record is checked before its first byte is stored. An empty record writes nothing,
    // so its address does not matter.
    if (rec.count > 0 && !rec.FitsIn(inside.first, inside.last)) return TransferResult::BadRecord;
    for (size_t i = 0; i < rec.count; ++i)
      target[rec.address + i] = Scramble(rec.wire[i], link.settings.scrambleMask);
  }
}

TransferResult SendArea(PagerLink& link, uint8_t command, RomImage& image, int first, int last, uint32_t recordDelayMs) {
  // Checked before the command goes out, so a bad range sends nothing. The last address is
  // included, which makes kRomSize - 1 the highest one allowed.
  if (first < 0 || last >= kRomSize || first > last) return TransferResult::BadRecord;
  SendByte(link, command);
  if (ReceiveByte(link) != kAck) return TransferResult::NoAck;
  LinkWait(link, kAfterCommandAckMs);

  // 'E' always carries the function area, whose last byte is its checksum.
  if (command == kCmdWriteFunction) StoreFunctionAreaChecksum(image);
  // The records themselves are not acknowledged one by one; recordDelayMs is the pause after each,
  // and the pager answers once after the end record.
  for (const std::string& rec : EncodeAreaRecords(image.rom, first, last, link.settings.scrambleMask)) {
    SendBytes(link, rec);
    LinkWait(link, recordDelayMs);
  }
  SendBytes(link, kEndRecord);
  LinkWait(link, kAfterEndRecordMs);
  return ReceiveByte(link) == kAck ? TransferResult::Ok : TransferResult::BadRecord;
}

namespace {

// Read's passes into `target`: 'D', then 'H' when the map has a preset-message area.
// The failure text, or empty.
std::string_view ReceivePasses(Transfer& t, const ImageAreas& areas, std::array<uint8_t, kRomSize>& target) {
  MessageSink& sink = t.link.sink;
  const uint8_t passes[] = {kCmdReadAll, kCmdReadPreform};
  auto records = [&](uint8_t command) -> const ImageArea& { return command == kCmdReadPreform ? areas.preform : areas.rom; };
  ProgressCost whole;
  // The same condition as in the loop below, so the total covers exactly the passes that will run.
  for (uint8_t command : passes)
    if (command != kCmdReadPreform || areas.preform.defined) whole += ReceiveCost(t.link, records(command));
  // Spans both passes, so the count goes on from the first to the second instead of starting over.
  const ProgressJob job(t.link, whole);
  for (uint8_t command : passes) {
    if (command == kCmdReadPreform && !areas.preform.defined) continue;
    sink.BeginWait(kTextReading);
    TransferResult r;
    {
      const ProgressScope watch = WatchReceive(t.link, records(command));
      // Both passes may write anywhere in the ROM area and share one target, so bytes from the
      // second replace those of the first. The preform area is used only to estimate the cost.
      r = ReceiveRecords(t.link, command, target, areas.rom);
    }
    sink.EndWait();
    if (r != TransferResult::Ok) return ReceiveFailureText(r);
  }
  return {};
}

}  // namespace

// Overwrites t.image from the start: its areas are replaced and its ROM area is cleared before the
// first command. After a failure the old content is therefore gone, and t.received is not set.
OperationResult ReceivePagerImage(Transfer& t) {
  t.image.areas = AreasFromMap(t.map);
  ClearRomArea(t.image);
  const std::string_view failure = ReceivePasses(t, t.image.areas, t.image.rom);
  if (!failure.empty()) {
    FailureWindow(t, failure);
    return OperationResult::Failed;
  }
  t.received = true;
  return OperationResult::Done;
}

OperationResult ReceiveAll(Transfer& t) {
  if (ReceivePagerImage(t) != OperationResult::Done) return OperationResult::Failed;
  t.link.sink.Message(kMsgOk, kTextSuccessful);
  return OperationResult::Done;
}

OperationResult ReadBeforeWrite(Transfer& t, const Settings& settings, std::string_view model, std::string* backup,
                                RomImage* heldOut) {
  // Reading clears the image it works on, so it gets a copy; t.image still holds what the write is
  // about to send.
  RomImage held = t.image;
  Transfer read{t.link, t.screens, t.map, held, t.codec, t.multiGroup};
  if (ReceivePagerImage(read) != OperationResult::Done) {
    // The window stored its text in the temporary Transfer. ProgramPager looks at the failure of
    // the outer one, so it is copied over.
    t.failure = read.failure;
    t.link.sink.Message(kMsgOk, kTextNotReadFirst);
    return OperationResult::Failed;
  }
  *backup = KeepBackup(settings, model, BackupKind::Read, held, t.link.sink);
  if (heldOut) *heldOut = held;
  return OperationResult::Done;
}

OperationResult ReadAll(Transfer& t) {
  if (ReceiveAll(t) != OperationResult::Done) return OperationResult::Failed;
  // t.received is already true here, so a caller can tell a failed decoding from a failed read.
  const DecodeResult decoded = DecodeReceivedImage(t.map, t.image, t.codec, t.link.sink);
  return decoded == DecodeResult::Decoded ? OperationResult::Done : OperationResult::Failed;
}

OperationResult VerifyImage(Transfer& t, const RomImage& expected, std::vector<ImageDifference>* differences) {
  const ImageAreas areas = AreasFromMap(t.map);
  // Starts as the complement of the expected image, so a byte that never arrives counts as a
  // difference.
  std::array<uint8_t, kRomSize> got = VerificationScratch(expected);
  const std::string_view failure = ReceivePasses(t, areas, got);
  if (!failure.empty()) {
    FailureWindow(t, failure);
    return OperationResult::Failed;
  }
  // Clipped because SameBytes and the loop below index the arrays without a check.
  const ImageArea rom = ClipToImage(areas.rom.first, areas.rom.last, areas.rom.defined);
  if (SameBytes(got, expected, rom)) {
    t.link.sink.Message(kMsgOk, kTextSuccessful);
    return OperationResult::Done;
  }
  // A null list ends the loop at once; the mismatch is still reported through the window.
  // Otherwise the differences are added in address order to whatever the list already holds.
  for (int a = rom.first; a <= rom.last && differences; ++a) {
    const uint8_t want = expected.rom[static_cast<size_t>(a)], held = got[static_cast<size_t>(a)];
    if (held != want) differences->push_back({a, want, held});
  }
  FailureWindow(t, kTextVerifyAll);
  return OperationResult::Failed;
}

OperationResult SendFunctionArea(Transfer& t) {
  // Runs before the area is looked at, so the hook has done its work even when the map turns out
  // to have no function area.
  if (!BeforeSend(t)) return OperationResult::Failed;
  const ImageArea& function = t.image.areas.function;
  if (!function.defined || function.Size() == 0) {
    // Shows the programming text for a moment although nothing is sent, then the window says that
    // there is no section.
    t.link.sink.BeginWait(kTextProgrammingFunction);
    t.link.sink.EndWait();
    return Finish(t, kTextNoSection);
  }
  const ProgressJob job(t.link, WriteCost(t.link, function, true));
  return Finish(t, WriteArea(t, kCmdWriteFunction, kCmdReadFunction, function, kTextProgrammingFunction,
                             kTextVerifyingFunction, kTextVerifyFunction));
}

OperationResult SendAllAreas(Transfer& t) {
  if (!BeforeSend(t)) return OperationResult::Failed;
  // The areas are written in this order. A verify command of 0 means no read-back, so the user
  // area counts as written once its end record is acknowledged. The entries refer to t.image.areas
  // and are not copies.
  const struct {
    const ImageArea& area;
    uint8_t command;
    uint8_t verify;
  } areas[] = {
      {t.image.areas.function, kCmdWriteFunction, kCmdReadFunction},
      {t.image.areas.user, kCmdWriteUser, 0},
      {t.image.areas.preform, kCmdWritePreform, kCmdReadPreform},
  };
  // Summed over the same areas as the write loop takes, and held by one job so that progress runs
  // on from area to area.
  ProgressCost whole;
  for (const auto& a : areas)
    if (a.area.defined && a.area.Size() > 0) whole += WriteCost(t.link, a.area, a.verify != 0);
  const ProgressJob job(t.link, whole);
  for (const auto& a : areas) {
    if (!a.area.defined || a.area.Size() == 0) continue;
    std::string_view failure =
        WriteArea(t, a.command, a.verify, a.area, kTextProgrammingAll, kTextVerifyingAll, kTextVerifyAll);
    // The first failure ends the write; areas sent before it stay in the pager and the later ones
    // are not sent.
    if (!failure.empty()) return Finish(t, failure);
  }
  return Finish(t, {});
}

OperationResult WriteFunctionData(Transfer& t) {
  // A refused encoding returns before the hook and without a failure window, so t.failure stays
  // empty. ProgramPager relies on that to report MapRefused.
  if (EncodeForWrite(t.map, t.image, t.codec, t.multiGroup, t.link.sink) != EncodeResult::Encoded)
    return OperationResult::Failed;
  return SendFunctionArea(t);
}

OperationResult WriteAllData(Transfer& t) {
  // Encoding comes first because the hook and the send both work on the finished image; a refusal
  // here means nothing has gone to the pager.
  if (EncodeForWrite(t.map, t.image, t.codec, t.multiGroup, t.link.sink) != EncodeResult::Encoded)
    return OperationResult::Failed;
  return SendAllAreas(t);
}

}  // namespace korv
