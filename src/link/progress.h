#pragma once
// How the link tells whoever watches it that a long step is alive: how many bytes
// of the step have crossed the line and how long its prescribed waits still run.
// The link knows nothing of screens; the program draws a bar from these reports,
// headless users (tests, romtool) may watch or not.
#include <cstddef>
#include <cstdint>

namespace korv {

struct ProgressReport {
  size_t doneBytes = 0;   // bytes of the step that have crossed the line so far
  size_t totalBytes = 0;  // what the step moves; 0 for a step without a byte count (connecting)
  uint32_t msLeft = 0;    // the step's prescribed waits and line time not yet run
};

class LinkProgress {
 public:
  virtual ~LinkProgress() = default;
  virtual void Begin(const ProgressReport& report) = 0;
  // Called after every byte and during long waits: cheap callers, so the watcher
  // decides how often it redraws.
  virtual void Update(const ProgressReport& report) = 0;
  virtual void End() = 0;
};

}  // namespace korv
