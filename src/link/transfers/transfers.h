#pragma once
// Moving the code-data image between the tool and a connected pager: Read (fetch and
// decode), Write-Function and Write-All (rebuild, send, read back and compare).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/line/link.h"
#include "link/line/link_screens.h"
#include "model/codec/decode.h"
#include "model/image/image.h"
#include "platform/settings.h"

namespace korv {

struct RomMap;

inline constexpr uint32_t kRecordDelayMs = 50;

// The status texts of the transfers (a headless watcher tells the steps apart by them).
inline constexpr std::string_view kTextReading = "Reading all data from Pager.";
inline constexpr std::string_view kTextProgrammingFunction = "Programming the function data to Pager";
inline constexpr std::string_view kTextVerifyingFunction = "Verifying the function data written into Pager";
inline constexpr std::string_view kTextProgrammingAll = "Programming all data to Pager";
inline constexpr std::string_view kTextVerifyingAll = "Verifying the all data written into Pager";
// The failure window's first lines, and the box after a write that went through.
inline constexpr std::string_view kTextChecksumError = "FAILED !! Check sum error";
inline constexpr std::string_view kTextReadingError = "FAILED !! Reading data error";
inline constexpr std::string_view kTextCannotWrite = "FAILED !! Cannot write code data";
inline constexpr std::string_view kTextNoSection = "There Is No Section";
inline constexpr std::string_view kTextVerifyFunction = "Data Verify Error !!";
inline constexpr std::string_view kTextVerifyAll = "FAILED !! Data Verify error";
inline constexpr std::string_view kTextWriteCompleted = "ROM Write completed";

// How one exchange of records ended; the numbers are the ones these answers are known by.
enum class [[nodiscard]] TransferResult {
  Ok,           // 1
  NoAck,        // -1: the command was not acknowledged
  BadRecord,    // -2: a bad or missing character, a record outside the allowed range,
                //     a time-out, or (sending) no ACK after the end record
  BadChecksum,  // -3
};

// Sends `command` and takes the pager's records into `target` until the end record.
// Every data byte must land inside `allowed` (clipped to the image); one that does not
// ends the transfer as a bad record.
TransferResult ReceiveRecords(PagerLink& link, uint8_t command, std::array<uint8_t, kRomSize>& target,
                              const ImageArea& allowed);
// Sends `command`, then image[first..last] as records with `recordDelayMs` after each,
// then the end record. For 'E' the function area's last byte becomes its checksum first.
// BadRecord also for a range outside the image, when nothing is sent. 'E' sends
// image.areas.function.
TransferResult SendArea(PagerLink& link, uint8_t command, RomImage& image, int first, int last,
                        uint32_t recordDelayMs);

// What one receive (the command, its ACK and the records of `area`) or one send of
// `area` takes, and the step that shows it on the link's progress watcher (inside a job,
// the job's count and time go on).
ProgressCost ReceiveCost(const PagerLink& link, const ImageArea& area);
ProgressCost SendCost(const PagerLink& link, const ImageArea& area);
ProgressScope WatchReceive(PagerLink& link, const ImageArea& area);
ProgressScope WatchSend(PagerLink& link, const ImageArea& area);

// What the operations work on.
struct Transfer {
  PagerLink& link;
  LinkScreens& screens;  // the failure window
  RomMap& map;
  RomImage& image;
  CodecTables& codec;
  int multiGroup = 0;    // MultiGroupEnabled() of the map (POCSAG address encoding)
  // Called with the image exactly as a write is about to send it (function checksum
  // byte included), before the first command of the write goes out; null: nothing.
  // False ends the write as Failed with nothing sent (the reason has been shown).
  std::function<bool(const RomImage&)> beforeSend;
  // Set by ReadAll once every pass has come in whole (decoding may still fail).
  bool received = false;
  // The failure window's text of the last operation that failed ("" none).
  std::string_view failure;
};

// How an operation ended; a failure has been shown.
enum class [[nodiscard]] OperationResult {
  Done,    // 1
  Failed,  // 0
};

OperationResult ReadAll(Transfer& t);
OperationResult WriteFunctionData(Transfer& t);
OperationResult WriteAllData(Transfer& t);

// The halves of the operations above, for callers that hold the image themselves.
// ReceiveAll: Read's passes into t.image (areas from the map, ROM_AREA filled first)
// up to "Successful", without decoding. SendFunctionArea / SendAllAreas: a write of
// t.image as it stands (nothing encoded), verified, up to "ROM Write completed".
OperationResult ReceiveAll(Transfer& t);
OperationResult SendFunctionArea(Transfer& t);
OperationResult SendAllAreas(Transfer& t);

// ReceiveAll without "Successful": the passes in whole, or Failed after the failure window.
OperationResult ReceivePagerImage(Transfer& t);

// What a write can take first (from beforeSend) so that the pager's old content is
// never lost: Read's passes into a copy (t.image stays as it is), kept as a Read backup
// whose path goes to *backup ("" when it could not be kept, which the sink has been
// told), and to *held when given. Failed when the read failed (t.failure says why):
// after the failure window the sink is told that nothing was written, and the write
// must not go ahead.
OperationResult ReadBeforeWrite(Transfer& t, const Settings& settings, std::string_view model, std::string* backup,
                                RomImage* held = nullptr);

// A byte of ROM_AREA the pager holds otherwise than expected.
struct ImageDifference {
  int address;
  uint8_t expected;
  uint8_t pager;
};

// Reads the pager's image as Read does, without touching t.image, and compares its
// ROM_AREA with `expected`. Done when every byte is the same; Failed after the failure
// window ("FAILED !! Data Verify error" for a difference, listed in *differences).
OperationResult VerifyImage(Transfer& t, const RomImage& expected, std::vector<ImageDifference>* differences);

// Runs an operation (a callable over the Transfer) with the port listening for its
// length, as every transfer runs.
template <typename Operation>
OperationResult WithPortEnabled(Transfer& t, Operation&& operation) {
  EnablePortInterrupt(t.link, 1);
  const OperationResult r = operation(t);
  EnablePortInterrupt(t.link, 0);
  return r;
}

}  // namespace korv
