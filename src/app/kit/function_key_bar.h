#pragma once
// Row 0's title line and the two-line function-key bar every screen draws.
#include <string>
#include <string_view>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"

namespace korv {

struct Ui;

// Row 0 of a main screen for the protocol and the map's file name.
std::string TitleLineText(int protocol, std::string_view mapFileName);
void DrawTitleLine(const ScreenParts& parts);

inline constexpr int kMenuBars = 8;
inline constexpr int kMenuKeys = 10;
inline constexpr int kMenuLabelWidth = 9;
// Bar n (1..8), key F(i + 1): the label, 9 characters blank-padded (nine blanks when empty).
std::string_view MenuLabel(int bar, int keyIndex);

enum MenuBar : int {
  kBarPocsag = 1,
  kBarIncDec = 2,
  kBarSetData = 3,
  kBarPocsagAreas = 4,
  kBarFlexErmes = 5,
  kBarPocsagEditOnly = 6,
  kBarPocsagAreasEditOnly = 7,
  kBarFlexErmesEditOnly = 8,
};

// Draws bar n on rows 23 and 24 (key numbers in 0x30, or 0x70 with -M; labels 0x70).
void FunctionKeyBar(Ui& ui, int bar, bool monochrome);
void FunctionKeyBar(const ScreenParts& parts, int bar);
// The POCSAG bar for (areas, single area) and the on-line flag.
int PocsagBar(bool areas, bool singleArea, bool onLine);
void DrawPocsagBar(const ScreenParts& parts, bool areas, bool singleArea);
// Bar 5 on line, 8 in an edit-only start.
int FlexErmesBar(bool onLine);
void DrawFlexErmesBar(const ScreenParts& parts);
// Blanks rows 23 and 24 before a pop-up.
void BlankKeyBar(Ui& ui);

}  // namespace korv
