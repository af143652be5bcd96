/*
 * Lets the technician pick a row of the model table in a scrolling window and copies the result
 * into the session's run state. SelectModel keeps the chosen row and the first visible row,
 * redraws after each move and returns on Enter; ChooseModel turns the returned index into name and
 * code.
 */
#include "app/control/select_model.h"

#include <algorithm>

#include "app/kit/exit.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {

namespace {
constexpr std::string_view kModelSelect = "Model Select";
constexpr int kBoxX = 16, kBoxY = 3, kBoxW = 36, kRowCells = 34;
constexpr int kMaxVisible = 20;  // the window then ends on the last screen row
constexpr uint8_t kMoreAbove = 0x18, kMoreBelow = 0x19;  // code page 437 arrows
}  // namespace

int SelectModel(Session& s, const std::vector<ModelEntry>& models) {
  const int rows = static_cast<int>(models.size());
  // An empty table also returns 0, so the caller must check the index against the size before
  // using it.
  if (rows <= 1) return 0;
  Ui& ui = s.ui;
  ClearArea(ui, 0, 23, kScreenCols, 2, attr::Black);
  const int visible = std::min(rows, kMaxVisible);
  OpenWindow(ui, kBoxX, kBoxY, kBoxW, visible + 2, attr::Popup);
  PutText(ui, kModelSelect, 28, kBoxY, attr::Popup);

  // The loop keeps top <= c < top + visible, which keeps the highlight inside the window and top +
  // i inside the table.
  int top = 0, c = 0;
  auto draw = [&] {
    for (int i = 0; i < visible; ++i) {
      const int y = WinY(ui, i + 1);
      ClearArea(ui, WinX(ui, 1), y, kRowCells, 1, attr::List);
      PutText(ui, models[static_cast<size_t>(top + i)].name, WinX(ui, 1) + 1, y, attr::List);
    }
    PaintAttr(ui, WinX(ui, 1), WinY(ui, c - top + 1), kRowCells, attr::Normal);
    if (rows > visible && !ui.doubleByte) {
      // Marks on the right frame tell that the list goes on above or below.
      const int x = WinX(ui, kBoxW - 1);
      ui.screen.Put(x, WinY(ui, 1), top > 0 ? kMoreAbove : FrameChar(ui, FramePart::Vertical), attr::Popup);
      ui.screen.Put(x, WinY(ui, visible), top + visible < rows ? kMoreBelow : FrameChar(ui, FramePart::Vertical),
                    attr::Popup);
    }
  };
  draw();
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Up && c > 0) {
      --c;
      top = std::min(top, c);
      draw();
    } else if (k == key::Down && c < rows - 1) {
      ++c;
      // Scrolls by just enough to show the new row: with 25 models and 20 visible, moving from row
      // 19 to 20 makes top 1.
      if (c >= top + visible) top = c - visible + 1;
      draw();
    } else if (k == key::Enter) {
      CloseWindow(ui);
      return c;
    } else if (k == key::Esc) {
      // If the prompt returns, the selection goes on with the same row.
      QuitPrompt(s);
    }
  }
}

void ChooseModel(Session& s) {
  const std::vector<ModelEntry>& models = s.map.models;
  const int row = SelectModel(s, models);
  // Cleared first, so an empty table leaves no name and code 0 rather than earlier values.
  s.run.modelName.clear();
  s.run.modelCode = 0;
  if (row >= 0 && row < static_cast<int>(models.size())) {
    const ModelEntry& m = models[static_cast<size_t>(row)];
    s.run.modelName = m.name;
    s.run.modelCode = ModelCodeOf(m);
  }
  s.run.pagingSystem = s.map.pagingSystem;
}

}  // namespace korv
