/*
 * Runs one whole programming job on an open link: connect and check, optionally read and back up
 * the old content, write and verify, then hang up the reader if it was dialled. ProgramPager
 * drives this and hands the write to one of four transfer operations, whose beforeSend hook does
 * the reading and the backups. The transfers report a failure only as a text, which WriteFailure
 * turns into a ProgramResult. kResults then gives each result its text and tells whether the pager
 * may hold new data.
 */
#include "link/transfers/program_pager.h"

#include "link/handshake/handshake.h"
#include "link/transfers/transfers.h"
#include "model/backups/image_backup.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"

namespace korv {

namespace {

constexpr std::string_view kTextNotPermitted = "This Pager is not permitted to write Rom code data.";
constexpr std::string_view kTextPasswordError = "Password Error !!";
constexpr std::string_view kTextMapRefused = "Nothing written: the map refuses the values.";

struct ResultRow {
  ProgramResult result;
  std::string_view text;  // empty: the status screen's own lines
  StatusScreen screen;
  bool newData;           // the write had begun
};

// Every ProgramResult has a row here. A new enumerator needs one too, since RowOf falls back to
// the first row, which is Done.
constexpr ResultRow kResults[] = {
    {ProgramResult::Done, kTextWriteCompleted, StatusScreen::ConnectPager, true},
    {ProgramResult::NoAnswer, {}, StatusScreen::NotConnected, false},
    {ProgramResult::Refused, {}, StatusScreen::NoAccess, false},
    {ProgramResult::Locked, {}, StatusScreen::LockedUp, false},
    {ProgramResult::ReaderFailed, {}, StatusScreen::ReaderNotConnected, false},
    {ProgramResult::PasswordRefused, kTextPasswordError, StatusScreen::ConnectPager, false},
    {ProgramResult::ModelPasswordRefused, kTextPasswordCheckError, StatusScreen::ConnectPager, false},
    {ProgramResult::NotPermitted, kTextNotPermitted, StatusScreen::ConnectPager, false},
    {ProgramResult::ProhibitedPart, kTextProhibitedWrite, StatusScreen::ConnectPager, false},
    {ProgramResult::ReadFailed, kTextReadingError, StatusScreen::ConnectPager, false},
    {ProgramResult::ReadChecksum, kTextChecksumError, StatusScreen::ConnectPager, false},
    {ProgramResult::MapRefused, kTextMapRefused, StatusScreen::ConnectPager, false},
    {ProgramResult::NoSection, kTextNoSection, StatusScreen::ConnectPager, false},
    {ProgramResult::WriteFailed, kTextCannotWrite, StatusScreen::ConnectPager, true},
    {ProgramResult::VerifyReadFailed, kTextReadingError, StatusScreen::ConnectPager, true},
    {ProgramResult::VerifyChecksum, kTextChecksumError, StatusScreen::ConnectPager, true},
    {ProgramResult::FunctionMismatch, kTextVerifyFunction, StatusScreen::ConnectPager, true},
    {ProgramResult::VerifyMismatch, kTextVerifyAll, StatusScreen::ConnectPager, true},
};

const ResultRow& RowOf(ProgramResult result) {
  for (const ResultRow& row : kResults)
    if (row.result == result) return row;
  return kResults[0];
}

// A failed write, by its failure window's text; the read-first phase and the write's
// own phase share texts.
ProgramResult WriteFailure(std::string_view failure, bool readFirstFailed) {
  // Reading and checksum texts can come from the read before the write or from the read-back after
  // it, so the text alone cannot tell whether data was written. The flag decides: the checksum
  // text gives ReadChecksum when the first read failed, but VerifyChecksum otherwise.
  if (readFirstFailed) return failure == kTextChecksumError ? ProgramResult::ReadChecksum : ProgramResult::ReadFailed;
  static constexpr struct {
    std::string_view text;
    ProgramResult result;
  } kWriteFailures[] = {
      {kTextNoSection, ProgramResult::NoSection},
      {kTextCannotWrite, ProgramResult::WriteFailed},
      {kTextReadingError, ProgramResult::VerifyReadFailed},
      {kTextChecksumError, ProgramResult::VerifyChecksum},
      {kTextVerifyFunction, ProgramResult::FunctionMismatch},
      {kTextVerifyAll, ProgramResult::VerifyMismatch},
  };
  for (const auto& row : kWriteFailures)
    if (row.text == failure) return row.result;
  return ProgramResult::MapRefused;  // no window: the image could not be built
}

// Called only for results other than Open; those without a case of their own count as Refused.
ProgramResult ConnectionFailure(HandshakeResult r) {
  switch (r) {
    case HandshakeResult::NoAnswer: return ProgramResult::NoAnswer;
    case HandshakeResult::Locked: return ProgramResult::Locked;
    case HandshakeResult::ReaderFailed: return ProgramResult::ReaderFailed;
    case HandshakeResult::PasswordWanted: return ProgramResult::PasswordRefused;
    default: return ProgramResult::Refused;
  }
}

// The connection step as the program's loop runs one attempt, and the checks before a
// write. Done when the pager may be written.
ProgramResult Connect(PagerJob& job, bool* dialled) {
  const PagerProfile profile = ProfileOfModel(job.map, job.model);
  Connection c{job.link, job.screens, profile};
  PrepareConnection(job.link);
  HandshakeResult r = HandshakeResult::Refused;
  try {
    r = ConnectOnce(c);
  } catch (const ConnectionEnded&) {
    // Only the password field leads here: the pager is still waiting for a password.
    r = HandshakeResult::PasswordWanted;
  }
  // Reached after a normal return and after ConnectionEnded alike, so the port is quiet whichever
  // way the attempt ended.
  EnablePortInterrupt(job.link, 0);
  *dialled = job.link.options.readerMode && r != HandshakeResult::ReaderFailed;
  // *dialled is set before any return, so ProgramPager hangs up the reader also when the
  // connection or one of the checks below fails.
  if (r != HandshakeResult::Open) return ConnectionFailure(r);

  ConnectionOpened(c);
  if (ModelPasswordRefused(job.map, c)) {
    job.link.sink.Message(kMsgOk, kTextPasswordCheckError);
    return ProgramResult::ModelPasswordRefused;
  }
  if (job.link.partIdListed) {
    job.link.sink.Message(kMsgOk, kTextProhibitedWrite);
    return ProgramResult::ProhibitedPart;
  }
  if (job.link.writePermitted == 0) return ProgramResult::NotPermitted;
  return ProgramResult::Done;
}

}  // namespace

std::string_view ProgramResultText(ProgramResult result) {
  const ResultRow& row = RowOf(result);
  // An empty text marks the rows that are told by a status screen instead.
  if (!row.text.empty()) return row.text;
  // The status screens' sentences, made once.
  static const std::string kScreens[] = {
      StatusScreenText(StatusScreen::ConnectPager), StatusScreenText(StatusScreen::NotConnected),
      StatusScreenText(StatusScreen::NoAccess), StatusScreenText(StatusScreen::LockedUp),
      StatusScreenText(StatusScreen::ReaderNotConnected)};
  // The screen's numeric value is the index, so kScreens must list the screens in the order of
  // StatusScreen. The strings are static, which keeps the returned view valid after the call.
  return kScreens[static_cast<size_t>(row.screen)];
}

bool MayHoldNewData(ProgramResult result) { return RowOf(result).newData; }

ProgramResult ProgramPager(PagerJob& job, ProgramOutcome* outcome) {
  ProgramOutcome local;
  // The steps below write to o without testing for null; a caller that passes no outcome gets a
  // throwaway one.
  ProgramOutcome& o = outcome ? *outcome : local;
  // Clears what an earlier job left in the caller's object, so a job that fails to connect does
  // not show old backups.
  o = ProgramOutcome{};
  bool dialled = false;
  ProgramResult result = Connect(job, &dialled);

  if (result == ProgramResult::Done) {
    Transfer t{job.link, job.screens, job.map, job.image, job.codec, MultiGroupEnabled(job.map)};
    bool readFirstFailed = false;
    // Runs inside the chosen operation, after any encoding and before the first write command. The
    // order matters: the old content is read while the pager still has it, then the outgoing image
    // is kept, and beforeFirstByte sees an outcome with both backup paths filled in. Returning
    // false stops the write.
    t.beforeSend = [&](const RomImage& image) {
      if (job.readFirst) {
        if (ReadBeforeWrite(t, job.settings, job.model, &o.heldBackup, &o.held) != OperationResult::Done) {
          readFirstFailed = true;
          return false;
        }
        o.read = true;
      }
      o.sentBackup = KeepBackup(job.settings, job.model, BackupKind::Written, image, job.link.sink);
      o.sending = true;
      if (job.beforeFirstByte) job.beforeFirstByte(o);
      return true;
    };
    using Operation = OperationResult (*)(Transfer&);
    // The Write functions build the image from the values and then call the matching Send
    // function, so the hook runs once on either path. With encode false and functionOnly true, for
    // example, SendFunctionArea sends job.image as it stands.
    const Operation op = job.encode ? (job.functionOnly ? WriteFunctionData : WriteAllData)
                                    : (job.functionOnly ? SendFunctionArea : SendAllAreas);
    // readFirstFailed was set by the hook through its reference capture, so it is read only after
    // the operation has returned.
    if (WithPortEnabled(t, op) != OperationResult::Done) result = WriteFailure(t.failure, readFirstFailed);
  }

  if (dialled) {
    // WithPortEnabled and Connect both leave the port interrupt off, so it is turned on again for
    // the hang-up. The result of the hang-up does not change the result of the job.
    EnablePortInterrupt(job.link, 1);
    (void)ModemHangUp(job.link, job.screens);  // a failure has shown its own screen
    EnablePortInterrupt(job.link, 0);
  }
  return result;
}

}  // namespace korv
