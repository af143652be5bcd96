#include "model/datafile/batch_ledger.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "model/datafile/csv.h"
#include "platform/integer_literal.h"

namespace korv {

RowBook::RowBook(const std::vector<int>& rows) : waiting_(rows.begin(), rows.end()) {}

std::optional<int> RowBook::Claim() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_.empty()) return std::nullopt;
  const int row = *waiting_.begin();
  waiting_.erase(waiting_.begin());
  held_.insert(row);
  return row;
}

std::optional<int> RowBook::ClaimWait(const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!waiting_.empty()) {
      const int row = *waiting_.begin();
      waiting_.erase(waiting_.begin());
      held_.insert(row);
      return row;
    }
    if (held_.empty() || stop()) return std::nullopt;
    changed_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

void RowBook::Done(int row) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.erase(row) == 0) return;
    ++done_;
  }
  changed_.notify_all();
}

void RowBook::Return(int row) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.erase(row) == 0) return;
    waiting_.insert(row);
  }
  changed_.notify_all();
}

bool RowBook::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.empty() && held_.empty();
}

size_t RowBook::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

size_t RowBook::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_.size();
}

size_t RowBook::DoneCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

std::string UtcTimeText(int64_t unixMs) {
  const time_t seconds = static_cast<time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string BatchLogHeader() {
  CsvRecord header;
  for (std::string_view c : kBatchLogColumns) header.emplace_back(c);
  return CsvLine(header);
}

std::string BatchLogLine(const BatchLogEntry& e) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", e.seconds);
  return CsvLine({UtcTimeText(e.unixMs), e.port, std::to_string(e.row), e.oldAddresses, e.newValues, e.result, seconds,
                  e.backup});
}

std::string JoinSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string text;
  for (const auto& [name, value] : settings) {
    if (!text.empty()) text += "; ";
    text.append(name).append("=").append(value);
  }
  return text;
}

BatchLogState ReadBatchLog(std::string_view text) {
  BatchLogState state;
  state.empty = text.empty();
  if (state.empty) return state;
  state.endsInsideLine = text.back() != '\n';
  const CsvTable table = ParseCsv(text);
  if (table.status != CsvStatus::Ok) {
    state.problem = "line " + std::to_string(table.errorLine) + ": " + std::string(CsvStatusText(table.status));
    return state;
  }
  for (size_t i = 0; i < table.records.size(); ++i) {
    const CsvRecord& r = table.records[i];
    const std::string at = "line " + std::to_string(table.lines[i]) + ": ";
    if (i == 0) {
      if (CsvLine(r) != BatchLogHeader()) state.problem = at + "not the header of a batch log";
      if (!state.problem.empty()) return state;
      continue;
    }
    // A last line cut off is no entry; the caller decides what to do about it.
    if (state.endsInsideLine && i + 1 == table.records.size()) break;
    long row = 0;
    if (r.size() != kBatchLogColumnCount || !ParseDecimal(r[2], row) || row < 1) {
      state.problem = at + "not a line of a batch log";
      return state;
    }
    if (r[5] != kResultDone) continue;
    BatchLogEntry e;
    e.port = r[1];
    e.row = static_cast<int>(row);
    e.oldAddresses = r[3];
    e.newValues = r[4];
    e.result = r[5];
    e.backup = r[7];
    state.done.push_back(std::move(e));
  }
  return state;
}

}  // namespace korv
