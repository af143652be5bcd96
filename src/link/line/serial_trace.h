#pragma once
// The serial trace: every byte that crosses the line, one line each, with the time
// since the trace began, its direction, hex and printable character, and the port's
// events (open, settings, receive on and off, flushes, time-outs, loss) between them.
// Password bytes are written as "**": the handshake's, and in the transfer records the
// digits of the image bytes the trace is told to mask. Used by the program
// (KORVANDEL_TRACE) and by pagersim (--trace); off unless asked for, and then only the
// writing costs.
//
//       2503 TX 02 .
//       2510 RX 06 .
//       2711 TX 3A :
//      12511 -- time-out after 10000 ms
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/line/records.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/sink.h"

namespace korv {

class SerialTrace {
 public:
  // Told once, with the text to show, when the trace cannot be written any more.
  using LostNotice = std::function<void(const std::string& text)>;

  // Starts a trace into path (emptied; a new file is 0600, a symbolic link is not
  // followed, anything but a regular file of this user's is refused); null with the
  // system's reason.
  static std::unique_ptr<SerialTrace> Open(const std::string& path, Clock& clock, std::string* why);
  SerialTrace(std::unique_ptr<OutputFile> out, Clock& clock);
  SerialTrace(const SerialTrace&) = delete;
  SerialTrace& operator=(const SerialTrace&) = delete;

  void OnLost(LostNotice notice) { onLost_ = std::move(notice); }
  // The image addresses whose bytes are secret (the password items). A data byte of a
  // record at one of them is written as "**" for each of its two digits, and so is
  // that record's checksum (it would give their sum away), in either direction.
  void MaskImageBytes(std::vector<uint16_t> addresses);

  void Sent(uint8_t byte, bool secret = false);
  void Received(uint8_t byte, bool secret = false);
  void Event(std::string_view text);

  // The line for one byte ("TX" sent, "RX" received), without the time.
  static std::string ByteText(bool sent, uint8_t byte, bool secret);

 private:
  // Where a direction's bytes stand in the record they may belong to.
  struct RecordPlace {
    RecordReader reader;
    bool holdsSecret = false;  // a masked data byte has passed in this record
  };
  bool MaskedInRecord(RecordPlace& place, uint8_t byte);
  void Line(std::string_view text);

  std::unique_ptr<OutputFile> out_;
  Clock& clock_;
  uint64_t startMs_;
  std::vector<uint16_t> masked_;  // sorted
  RecordPlace sent_, received_;
  LostNotice onLost_;
  bool lost_ = false;
};

// The trace the settings ask for (KORVANDEL_TRACE), null when none is; one that cannot
// be started is told through the sink and the job goes on without it. A trace that
// fails later (a full disk) is told once through onLost and stops.
std::unique_ptr<SerialTrace> StartTrace(const Settings& settings, Clock& clock, MessageSink& sink,
                                        SerialTrace::LostNotice onLost);

}  // namespace korv
