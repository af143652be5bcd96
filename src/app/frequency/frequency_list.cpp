// The frequency panel beside the address lists.
#include "app/frequency/frequency_list.h"

#include <algorithm>
#include <cstdio>

#include "app/frequency/frequency_editor.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

struct Placement {
  PanelModel model;
  int x, y, rows, dialogX, dialogY;
};
constexpr Placement kPlacements[] = {
    {PanelModel::Pocsag, 41, 2, 12, 40, 17},
    {PanelModel::FlexCapcodeE, 1, 15, 1, 2, 19},
    {PanelModel::Flex, 3, 12, 4, 2, 19},
    // Beside the ERMES box (columns 1..35, up to row 17), where a one-map run would
    // have it anyway; a FLEX placement left from an earlier map would overlap the box.
    {PanelModel::Ermes, 41, 2, 12, 40, 17},
};

// Columns of a panel row, from the box's left edge.
constexpr int kTitleCol = 1;
constexpr int kFrequencyCol = 24;
constexpr int kMarkCol = 33;
constexpr int kHighlightWidth = 21;  // columns +1 .. +21
constexpr int kFrequencyCellCol = 23;
constexpr int kFrequencyCellWidth = 13;
constexpr int kFirstRowOffset = 3;  // top border, header, separator

int RowY(const FrequencyPanel& panel, int visibleRow) { return panel.y + kFirstRowOffset + visibleRow; }

}  // namespace

void PlacePanel(FrequencyPanel& panel, PanelModel model) {
  for (const Placement& p : kPlacements) {
    if (p.model != model) continue;
    panel.x = p.x;
    panel.y = p.y;
    panel.rows = p.rows;
    panel.dialogX = p.dialogX;
    panel.dialogY = p.dialogY;
  }
}

void PlacePanelForMap(FrequencyPanel& panel, const RomMap& map) {
  if (const ProtocolScreens* row = FindScreens(map.protocol))
    PlacePanel(panel, map.CapcodeE ? row->panelCapcodeE : row->panel);
}

void DrawFrequencyRow(const ScreenParts& parts, const FrequencyPanel& panel, int slot, int row) {
  const FunctionEntry* entry = FrequencyEntry(parts.map, slot);
  if (entry == nullptr) return;
  Ui& ui = parts.ui;
  const int y = RowY(panel, row);
  char line[160];
  std::snprintf(line, sizeof line, " %-18s                ", entry->display.c_str());
  std::string text(line);
  text.resize(kPanelRowWidth, ' ');  // a long title must not run over the frame
  PutText(ui, text, panel.x + kTitleCol, y, attr::List);
  PutText(ui, FrequencyCellText(entry->value), panel.x + kFrequencyCol, y, attr::List);
  // "No function" reaches into the mark's column; a frequency that is not there has no
  // digits to show either.
  if (entry->value.empty() || entry->value[0] != 'N') ShowDisplayMark(parts, slot, panel.x + kMarkCol, y);
}

void DrawFrequencyList(const ScreenParts& parts, FrequencyPanel& panel) {
  PlacePanelForMap(panel, parts.map);
  panel.selected = 0;
  panel.first = 0;
  const int count = FrequencyCount(parts.map);
  if (count == 0) return;
  Ui& ui = parts.ui;
  const int x = panel.x;
  ColumnBox(ui, x, panel.y, {21, 13}, panel.rows);
  PutText(ui, "Item", x + 11, panel.y + 1, attr::Popup);
  PutText(ui, "Frequency", x + 25, panel.y + 1, attr::Popup);
  ClearArea(ui, x + 1, RowY(panel, 0), kPanelRowWidth, panel.rows, attr::List);
  for (int slot = 0; slot < std::min(count, panel.rows); ++slot) DrawFrequencyRow(parts, panel, slot, slot);
}

void EditFrequencies(const ScreenParts& parts, FrequencyPanel& panel) {
  Ui& ui = parts.ui;
  const int count = FrequencyCount(parts.map);
  // The keys count 12 rows; a smaller panel keeps the highlight inside its own rows.
  const int rows = std::max(1, std::min(panel.rows, kPanelScrollRows));
  auto highlight = [&](bool on) {
    PaintAttr(ui, panel.x + 1, RowY(panel, panel.selected - panel.first), kHighlightWidth,
              on ? attr::Normal : attr::List);
  };
  auto scroll = [&](bool down) {
    ScrollArea(ui, panel.x + 1, RowY(panel, 0), panel.x + kPanelRowWidth, RowY(panel, rows - 1), down ? 1 : 0);
  };
  highlight(true);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Tab) {
      highlight(false);
      return;
    }
    if (k == key::Up) {
      if (panel.selected == 0) continue;
      highlight(false);
      if (panel.selected == panel.first) {
        scroll(true);
        --panel.first;
        DrawFrequencyRow(parts, panel, panel.selected - 1, 0);
      }
      --panel.selected;
      highlight(true);
    } else if (k == key::Down) {
      if (panel.selected >= count - 1) continue;
      highlight(false);
      if (panel.selected - panel.first >= rows - 1) {
        scroll(false);
        ++panel.first;
        DrawFrequencyRow(parts, panel, panel.selected + 1, rows - 1);
      }
      ++panel.selected;
      highlight(true);
    } else if (k == key::Enter) {
      const int y = RowY(panel, panel.selected - panel.first);
      PaintAttr(ui, panel.x + kFrequencyCellCol, y, kFrequencyCellWidth, attr::Normal);
      (void)ChooseBand(parts, panel, panel.selected);  // either way the list goes on
      PaintAttr(ui, panel.x + kFrequencyCellCol, y, kFrequencyCellWidth, attr::List);
      highlight(true);
    }
  }
}

}  // namespace korv
