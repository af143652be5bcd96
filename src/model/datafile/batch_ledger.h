#pragma once
// The book of a batch over a plan of pagers: which rows are still to be programmed,
// which a port has taken and which are done, shared by every port; and the log the
// batch keeps, one CSV line per pager, from which a later run resumes.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// Rows are numbered from 1, the plan's first row under its header.
class RowBook {
 public:
  explicit RowBook(const std::vector<int>& rows);

  // The lowest row no port holds and none has done; none when there is none now.
  std::optional<int> Claim();
  // Claim, waiting while rows held by other ports may still come back. None once no
  // row is left to come, or when stop() (asked every tenth of a second) says so.
  std::optional<int> ClaimWait(const std::function<bool()>& stop);
  // The row taken by Claim is done, or goes back to be taken again.
  void Done(int row);
  void Return(int row);

  // Nothing waits and nothing is held.
  bool Finished() const;
  size_t Waiting() const;
  size_t Held() const;
  size_t DoneCount() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> waiting_;
  std::set<int> held_;
  size_t done_ = 0;
};

// The log's columns, in order, as its header line names them.
inline constexpr std::string_view kBatchLogColumns[] = {"time",       "port",   "row",    "old addresses",
                                                        "new values", "result", "seconds", "backup"};
inline constexpr size_t kBatchLogColumnCount = std::size(kBatchLogColumns);
// The result of a pager that holds its row, verified.
inline constexpr std::string_view kResultDone = "done";
// The result of a pager cut off by a second Ctrl-C (or an end signal).
inline constexpr std::string_view kResultInterrupted = "interrupted";

struct BatchLogEntry {
  int64_t unixMs = 0;       // when the pager was finished with
  std::string port;         // the device
  int row = 0;
  std::string oldAddresses;  // what the pager held, "NAME=VALUE" joined by "; "
  std::string newValues;     // the row's cells, the same way
  std::string result;        // kResultDone, kResultInterrupted, or the failure's own text
  double seconds = 0;        // from the connection step to the verification's end
  std::string backup;        // what the pager held before it was written ("" none kept)
};

// "2026-12-01T09:30:05Z".
std::string UtcTimeText(int64_t unixMs);
// The header line and an entry's line, each a whole CSV record with its CR LF.
std::string BatchLogHeader();
std::string BatchLogLine(const BatchLogEntry& entry);
// Name=value pairs as the log's value columns hold them.
std::string JoinSettings(const std::vector<std::pair<std::string, std::string>>& settings);

// What a log holds for a run that resumes from it.
struct BatchLogState {
  bool empty = true;                 // nothing at all yet (the header is to be written)
  std::vector<BatchLogEntry> done;   // the entries whose result is done, in log order
  // Why the log cannot be taken up ("" when it can): another header, a line that is
  // not one of ours.
  std::string problem;
  bool endsInsideLine = false;  // the last line has no line end (a run killed while writing)
};
BatchLogState ReadBatchLog(std::string_view text);

}  // namespace korv
