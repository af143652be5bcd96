// The title line and the two-line function-key bar.
#include <cstdio>

#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "model/protocols/protocols.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/version.h"
#include "ui/ui.h"

namespace korv {
namespace {

// Bar n (1..8) x key F1..F10; empty cells are nine blanks.
constexpr char kBlank[] = "         ";
using BarLabels = std::array<std::string_view, kMenuKeys>;
// Rows follow the MenuBar numbers, so a new bar needs its row in the same place. Bars 6, 7 and 8
// are the edit-only forms of 1, 4 and 5: Entry stands in for Read, and the write keys and Next
// Unit are blank.
constexpr std::array<BarLabels, kMenuBars> kMenuLabelTable{{
    {"Read     ", "Write-F  ", "Write-All", "Edit     ", "Next Unit", "Option   ", kBlank, "File     ",
     "Default  ", "Exit     "},
    {kBlank, kBlank, kBlank, kBlank, kBlank, "Inc      ", "Dec      ", kBlank, kBlank, kBlank},
    {kBlank, kBlank, kBlank, "Edit     ", kBlank, kBlank, kBlank, kBlank, "Default  ", "FirstMenu"},
    {"Read     ", "Write-F  ", "Write-All", "Edit     ", "Next Unit", "Option   ", "Area-Chg ", "File     ",
     "Default  ", "Exit     "},
    {"Read     ", "Write-F  ", "Write-All", "Edit     ", "Next Unit", kBlank, kBlank, "File     ", "Default  ",
     "Exit     "},
    {"Entry    ", kBlank, kBlank, "Edit     ", kBlank, "Option   ", kBlank, "File     ", "Default  ",
     "Exit     "},
    {"Entry    ", kBlank, kBlank, "Edit     ", kBlank, "Option   ", "Area-Chg ", "File     ", "Default  ",
     "Exit     "},
    {"Entry    ", kBlank, kBlank, "Edit     ", kBlank, kBlank, kBlank, "File     ", "Default  ", "Exit     "},
}};

}  // namespace

std::string_view MenuLabel(int bar, int keyIndex) {
  // Bars count from 1 but keys from 0. Anything out of range reads as an empty cell, so an unknown
  // bar number draws the key numbers with blank labels.
  if (bar < 1 || bar > kMenuBars || keyIndex < 0 || keyIndex >= kMenuKeys) return kBlank;
  return kMenuLabelTable[static_cast<size_t>(bar - 1)][static_cast<size_t>(keyIndex)];
}

void FunctionKeyBar(Ui& ui, int bar, bool monochrome) {
  const uint8_t keyAttr = monochrome ? attr::List : attr::Popup;
  for (int i = 0; i < kMenuKeys; ++i) {
    // Five keys to a row, 15 columns each: F7 has i = 6, so it lands on row 24 at column 16 with
    // its label at column 21.
    const int row = i < 5 ? 23 : 24;
    const int col = (i % 5) * 15 + 1;
    char number[8];
    // Always five characters, as the number is padded to two, which is why the label starts at col
    // + 5.
    std::snprintf(number, sizeof number, " F%-2d ", i + 1);
    PutText(ui, number, col, row, keyAttr);
    std::string label(MenuLabel(bar, i));
    // Five for the number, nine for the label and this blank fill the 15 columns, so a new bar
    // fully covers the one before it.
    label.push_back(' ');
    PutText(ui, label, col + 5, row, attr::List);
  }
}

void FunctionKeyBar(const ScreenParts& parts, int bar) { FunctionKeyBar(parts.ui, bar, parts.options.menuMonochrome); }

// The area key is offered only when there are areas and more than a single one is in use; areas
// with singleArea set get the plain bar. The signature matches the bar column of the protocol
// table, which stores this function.
int PocsagBar(bool areas, bool singleArea, bool onLine) {
  if (areas && !singleArea) return onLine ? kBarPocsagAreas : kBarPocsagAreasEditOnly;
  return onLine ? kBarPocsag : kBarPocsagEditOnly;
}

void DrawPocsagBar(const ScreenParts& parts, bool areas, bool singleArea) {
  FunctionKeyBar(parts, PocsagBar(areas, singleArea, parts.run.onLine != 0));
}

int FlexErmesBar(bool onLine) { return onLine ? kBarFlexErmes : kBarFlexErmesEditOnly; }

void DrawFlexErmesBar(const ScreenParts& parts) { FunctionKeyBar(parts, FlexErmesBar(parts.run.onLine != 0)); }

// Nothing here brings the bar back; a caller that returns to the same screen has to draw it again.
void BlankKeyBar(Ui& ui) { ClearArea(ui, 0, 23, 80, 2, attr::Black); }

std::string TitleLineText(int protocol, std::string_view mapFileName) {
  const char* format = RulesOf(static_cast<uint16_t>(protocol)).titleFormat;
  // A protocol without a title still gets a full row of blanks, which wipes an earlier title.
  if (format == nullptr) return std::string(kScreenCols, ' ');
  char line[160];
  const std::string name(mapFileName);
  // Every title format has to take two strings, the version first and then the file name.
  std::snprintf(line, sizeof line, format, std::string(kVersionText).c_str(), name.c_str());
  std::string text(line);
  // A long file name is cut at the screen's edge; a short title is not padded.
  if (text.size() > static_cast<size_t>(kScreenCols)) text.resize(kScreenCols);
  return text;
}

void DrawTitleLine(const ScreenParts& parts) {
  const PathParts path = SplitPath(parts.run.romMapPath);
  const std::string name = ScreenText(path.name + path.ext, parts.ui.doubleByte);
  const int protocol = static_cast<int>(parts.map.protocol);
  PutText(parts.ui, TitleLineText(protocol, name), 0, 0, attr::List);
}

}  // namespace korv
