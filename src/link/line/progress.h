#pragma once
// How the link tells whoever watches it that a long step is alive: how many bytes
// of the step have crossed the line and how long its prescribed waits still run.
// The link knows nothing of screens; the program draws a bar from these reports,
// headless users (tests, romtool) may watch or not.
#include <cstddef>
#include <cstdint>

namespace korv {

// A step is one part of a job (one area sent, one read back); the report covers the
// whole job, so the count and the time run on over its steps.
struct ProgressReport {
  size_t doneBytes = 0;   // bytes of the job that have crossed the line so far
  size_t totalBytes = 0;  // what the job moves; 0 for a job without a byte count (connecting)
  // The job's prescribed waits and line time not yet run; while an answer is late, the
  // time until its receive gives up.
  uint32_t msLeft = 0;
  uint32_t msSpent = 0;   // since the job began
};

class LinkProgress {
 public:
  virtual ~LinkProgress() = default;
  // A step of the job begins (the status window that names it is up) and ends.
  virtual void Begin(const ProgressReport& report) = 0;
  // Called after every byte and during long waits: cheap callers, so the watcher
  // decides how often it redraws.
  virtual void Update(const ProgressReport& report) = 0;
  virtual void End() = 0;
};

}  // namespace korv
