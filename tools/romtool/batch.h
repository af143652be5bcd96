#pragma once
// romtool batch: a plan of pagers programmed over one or more ports at once. Each port
// has a worker of its own (a thread) that waits for a pager, reads and keeps what it
// holds, writes the next row of the plan that no port has taken over the base, lets
// the write's own read-back check it, logs it, and waits until the pager is taken
// off. What the ports share: the book of rows, the log and the board that shows them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "model/datafile/batch_ledger.h"
#include "model/datafile/batch_plan.h"
#include "pager_link.h"
#include "platform/append_file.h"
#include "platform/clock.h"

namespace korv::romtool {

// What a port is doing, as its line on the board says it.
// Gone: the port's device went away (its line then gives the reason).
enum class PortPhase : uint8_t { Opening, Waiting, WaitingForRow, Reading, Writing, Verifying, TakeOff, Finished, Stopped, Gone };
std::string_view PortPhaseText(PortPhase phase);

// The ports' lines: on a terminal one line per port redrawn in place (port, phase, row,
// done and failed pagers, pagers per hour) with events printed above them; otherwise
// one plain line per change. Safe from every port's thread.
class BatchBoard {
 public:
  BatchBoard(std::vector<std::string> devices, bool terminal, Clock& clock);
  // `why`: the reason the system gave, for Gone.
  void SetPhase(size_t port, PortPhase phase, int row = 0, std::string_view why = {});
  void SetPercent(size_t port, int percent);  // of the pager's transfers; -1 none
  void Counted(size_t port, bool done);
  // A line of its own for what happened on a port (a pager done or failed).
  void Event(size_t port, const std::string& text);
  // A line that is no port's (the first Ctrl-C, a notice).
  void Say(const std::string& text);
  // Redraws the lines on a terminal; nothing otherwise. Called a few times a second.
  void Draw();
  // The lines once more, for good (a terminal), before the summary.
  void Finish();

  // The line of a port as a terminal shows it.
  std::string Line(size_t port) const;

 private:
  struct Port {
    std::string device;
    PortPhase phase = PortPhase::Opening;
    std::string why;
    int row = 0;
    int percent = -1;
    int done = 0;
    int failed = 0;
    uint64_t startMs = 0;
  };
  void Erase();
  void DrawLocked();
  std::string LineLocked(size_t port) const;
  static std::string PhaseShown(const Port& p);
  std::vector<Port> ports_;
  const bool terminal_;
  Clock& clock_;
  mutable std::mutex mutex_;
  bool drawn_ = false;
};

// Thrown out of a port's link waits by the second Ctrl-C: the pager is given up at once.
struct PagerCutOff {};

// A real clock whose waits end the job with PagerCutOff once a second stop signal has
// come (checked every 10 ms), while armed.
class StoppableClock : public Clock {
 public:
  uint64_t NowMs() override { return real_.NowMs(); }
  void WaitMs(uint32_t ms) override;
  void Disarm() { armed_ = false; }

 private:
  RealClock real_;
  bool armed_ = true;
};

// What every port of a batch works from. The model and the planned pagers are only
// read once the ports run; the book, the log and the board take care of themselves.
struct BatchJob {
  PagerArgs link;             // the LINK options and the password file
  std::string password;       // from the password file ("" none)
  const Settings* settings = nullptr;
  const LoadedModel* model = nullptr;           // the map and the base, checked
  const std::vector<PlannedPager>* pagers = nullptr;  // one per row
  RowBook* book = nullptr;
  AppendFile* log = nullptr;
  BatchBoard* board = nullptr;
  std::atomic<int> failedPagers{0};
  std::atomic<bool> logFailed{false};
};

// One port's worker.
class PortWorker {
 public:
  PortWorker(BatchJob& job, size_t index, std::string device);
  ~PortWorker();
  // In the port's own thread: the port opened with the map's line settings, then
  // pagers served until the plan is done or a stop says so. False with the reason when
  // the port cannot be opened.
  bool Serve(std::string* why);
  // Serve has returned.
  bool Finished() const { return finished_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> finished_{false};
};

}  // namespace korv::romtool
