#pragma once
// The bar under the window of a long link step: bytes done of the whole job's total
// (or, connecting, the time run of the time the job may take) and the time its
// prescribed waits still take. Sits in a window of its own directly
// under the topmost window (the status window of a transfer, the connect screen),
// so the windows and texts above it stay as they are.
#include <cstdint>
#include <string>

#include "link/line/progress.h"

namespace korv {

class Clock;
struct Ui;

class ProgressBox : public LinkProgress {
 public:
  ProgressBox(Ui& ui, Clock& clock) : ui_(ui), clock_(clock) {}

  void Begin(const ProgressReport& report) override;
  void Update(const ProgressReport& report) override;
  void End() override;

  // The text of the bar's row for a report (bar cells included).
  static std::string Line(const ProgressReport& report, bool doubleByte);

 private:
  void Draw(const ProgressReport& report);

  Ui& ui_;
  Clock& clock_;
  int windows_ = 0;  // the window count with the box open; 0 while closed
  int x_ = 0, y_ = 0;
  uint64_t shownMs_ = 0;
  std::string shown_;
};

}  // namespace korv
