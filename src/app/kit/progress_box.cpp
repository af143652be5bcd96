#include "app/kit/progress_box.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "ui/ui.h"

namespace korv {

namespace {

constexpr int kBoxW = 64, kBoxH = 3;
constexpr int kBarCells = 24;
// Redrawn at most this often: the terminal copy costs time the line does not have.
constexpr uint64_t kRedrawMs = 100;
constexpr const char* kTextBytes = "%4zu of %4zu bytes %2u:%02u left";
constexpr const char* kTextConnecting = "Connecting to the pager %2u:%02u left";

constexpr uint8_t kFullCell = 0xDB, kEmptyCell = 0xB0;  // code page 437 block and shade
constexpr uint8_t kFullCellDouble = '#', kEmptyCellDouble = '.';

}  // namespace

std::string ProgressBox::Line(const ProgressReport& r, bool doubleByte) {
  const unsigned seconds = (r.msLeft + 999) / 1000;
  // By the bytes moved; a job without a byte count (connecting) by the time it has run.
  int filled = 0;
  if (r.totalBytes > 0) {
    filled = static_cast<int>(std::min(r.doneBytes, r.totalBytes) * kBarCells / r.totalBytes);
  } else if (const uint64_t whole = uint64_t{r.msSpent} + r.msLeft; whole > 0) {
    filled = static_cast<int>(uint64_t{r.msSpent} * kBarCells / whole);
  }
  std::string line(static_cast<size_t>(filled), static_cast<char>(doubleByte ? kFullCellDouble : kFullCell));
  line.append(static_cast<size_t>(kBarCells - filled), static_cast<char>(doubleByte ? kEmptyCellDouble : kEmptyCell));
  char text[80];
  if (r.totalBytes > 0)
    std::snprintf(text, sizeof text, kTextBytes, r.doneBytes, r.totalBytes, seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, kTextConnecting, seconds / 60, seconds % 60);
  return line + "  " + text;
}

void ProgressBox::Begin(const ProgressReport& report) {
  if (windows_ != 0) return;
  // Directly under the topmost window, kept above the function-key row.
  int y = 16;
  if (!ui_.windows.empty()) y = ui_.windows.back().bottom + 1;
  y_ = std::clamp(y, 0, kScreenRows - 1 - kBoxH);
  x_ = (kScreenCols - kBoxW) / 2;
  OpenWindow(ui_, x_, y_, kBoxW, kBoxH, attr::Popup);
  windows_ = WindowCount(ui_);
  shown_.clear();
  Draw(report);
}

void ProgressBox::Update(const ProgressReport& report) {
  // A message box over the bar (a time-out) owns the screen until it closes.
  if (windows_ == 0 || WindowCount(ui_) != windows_) return;
  if (clock_.NowMs() - shownMs_ < kRedrawMs) return;
  Draw(report);
}

void ProgressBox::End() {
  if (windows_ == 0) return;
  if (WindowCount(ui_) == windows_) CloseWindow(ui_);
  windows_ = 0;
}

void ProgressBox::Draw(const ProgressReport& report) {
  shownMs_ = clock_.NowMs();
  const std::string line = Line(report, ui_.doubleByte);
  if (line == shown_) return;
  shown_ = line;
  PutText(ui_, line, x_ + 2, y_ + 1, attr::Popup);
  Present(ui_);
}

}  // namespace korv
