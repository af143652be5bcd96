#include "app/setdata/editor_common.h"

#include "ui/ui.h"

namespace korv {

namespace {
// The editor's area: everything below the menu bar.
void ClearEditorArea(Ui& ui) { ClearArea(ui, 1, 2, kScreenCols, kScreenRows - 1, attr::Normal); }
}  // namespace

int OpenEditorArea(Ui& ui) {
  ClearEditorArea(ui);
  ShowWaitText(ui, kTextWait);
  return CloseWindow(ui);
}

void CloseEditorArea(Ui& ui, int depth) {
  while (WindowCount(ui) > depth) CloseWindow(ui);
  ClearEditorArea(ui);
}

bool ChooseAnotherSection(SetDataContext& ctx) {
  const int chosen = ctx.host.EditMenu();
  if (chosen < 0) return false;
  ctx.editSectionIndex = chosen;
  return true;
}

void ChoiceView::Build(const FunctionEntry& e) {
  line = BuildChoiceLine(e);
  first = (line.start / kVisibleCells) * kVisibleCells;
  sel = line.start - first;
}

void ChoiceView::Draw(Ui& ui, int x, int y) const {
  std::string shown;
  const size_t from = static_cast<size_t>(first) * kChoiceCellWidth;
  if (from < line.text.size()) shown = line.text.substr(from, kEntryLineWidth);
  shown.resize(kEntryLineWidth, ' ');
  PutText(ui, shown, x, y, attr::List);
  if (line.cells > 0) PaintAttr(ui, x + 2 + kChoiceCellWidth * sel, y, 20, attr::Normal);
}

void ChoiceView::Left(Ui& ui, int x, int y) {
  if (sel > 0) --sel;
  else if (first > 0) --first;
  else return;
  Draw(ui, x, y);
}

void ChoiceView::Right(Ui& ui, int x, int y) {
  if (Cell() + 1 >= line.cells) return;
  if (sel < kVisibleCells - 1) ++sel;
  else ++first;
  Draw(ui, x, y);
}

}  // namespace korv
