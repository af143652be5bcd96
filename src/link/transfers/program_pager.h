#pragma once
// One pager programmed over ONE connection step: what it holds read and kept as a
// backup, the image written, and the write's own verification, with no second
// handshake in between. romtool write runs it once; a plan of pagers runs it per pager
// on each port.
//
//   [[nodiscard]] ProgramResult ProgramPager(PagerJob& job, ProgramOutcome* outcome = nullptr);
//   std::string_view ProgramResultText(ProgramResult result);
//   bool MayHoldNewData(ProgramResult result);
//
// Before the call: job.link opened with the map's line settings (OpenLink). The job
// runs the connection step (read/writer dial and hang-up included), refuses a pager
// that may not be written, then Write-All or Write-Function; every window the link
// and the transfers open goes to job.screens and job.link.sink as it does for the
// screens. A job.screens without a technician throws ConnectionEnded from QuitPrompt
// (the password field's Esc); the job takes that as a refused password.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/line/link.h"
#include "link/line/link_screens.h"
#include "model/codec/decode.h"
#include "model/image/image.h"
#include "platform/settings.h"

namespace korv {

struct RomMap;

// How a job ended. Each has one text (ProgramResultText): the design's status screen,
// box or failure window that tells it.
enum class [[nodiscard]] ProgramResult : uint8_t {
  Done,                  // "ROM Write completed"
  NoAnswer,              // the pager did not answer the connection step
  Refused,               // it refused the access or the model
  Locked,                // it is locked up
  ReaderFailed,          // the ID-ROM read/writer did not connect
  PasswordRefused,       // it wants a password and refused the one given (or none was)
  ModelPasswordRefused,  // "PASSWORD CHECK ERROR !"
  NotPermitted,          // its CPU is on the map's EXCEPTION_CPU list
  ProhibitedPart,        // its part is on the map's RECEIPT_PART list
  ReadFailed,            // the read of what it holds failed: nothing written
  ReadChecksum,          // the same, by a record's checksum
  MapRefused,            // the map refused the values as the image was built: nothing sent
  NoSection,             // Write-Function of a map without FUNCTION_AREA: nothing sent
  WriteFailed,           // an area was not taken
  VerifyReadFailed,      // written, but the read-back failed
  VerifyChecksum,        // written, but the read-back's checksum failed
  FunctionMismatch,      // Write-Function's read-back differs from what was sent
  VerifyMismatch,        // Write-All's read-back differs from what was sent
};

std::string_view ProgramResultText(ProgramResult result);
// Whether the pager may hold some of the new data: the write had begun.
bool MayHoldNewData(ProgramResult result);

struct ProgramOutcome {
  std::string heldBackup;  // the backup of what the pager held ("" none kept)
  std::string sentBackup;  // the backup of the image sent ("" none kept)
  RomImage held;           // what the pager held, once it has been read (read == true)
  bool read = false;
  bool sending = false;    // the write had passed its last check before its first byte
};

struct PagerJob {
  PagerLink& link;
  LinkScreens& screens;
  RomMap& map;
  RomImage& image;          // the image to write (a write leaves it as it was sent)
  CodecTables& codec;
  std::string_view model;   // the model's name in the map: handshake code and backups' names
  const Settings& settings; // where the backups go
  bool encode = true;       // build the image from the values first (as the screens' write); false: send it as it stands
  bool functionOnly = false;  // Write-Function instead of Write-All
  bool readFirst = true;    // read and keep what the pager holds before the write
  // Called once the backups are kept, just before the write's first byte (a caller's
  // notice for an interrupted write); null: nothing.
  std::function<void(const ProgramOutcome&)> beforeFirstByte;
};

ProgramResult ProgramPager(PagerJob& job, ProgramOutcome* outcome = nullptr);

}  // namespace korv
