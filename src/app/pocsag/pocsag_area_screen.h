#pragma once
// POCSAG models with service areas: the addresses of the current area with a line of
// its name, frequency and baud rate, the editor of those three values, the area chooser
// and the overview of every area's addresses.
#include <string>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"

namespace korv {

// Area line cells on row 5: (first column, width) by AreaColumn 1..3.
inline constexpr int kAreaLineRow = 5;
struct AreaCell {
  int x, width;
};
inline constexpr AreaCell kAreaCells[4] = {{2, 13}, {37, 21}, {59, 10}, {71, 6}};

// The three texts of an area. `overview` gives the overview's form of the name (a name
// entry whose flag word is 1 shows the fixed name there).
std::string AreaNameText(const RomMap& map, const AreaRecord& area, bool overview = false);
std::string AreaFrequencyText(const RomMap& map, const AreaRecord& area);
std::string AreaBaudText(const RomMap& map, const AreaRecord& area);

// Draws the area screen for `area`: the number of its address entries.
int PocsagAreaScreen(const ScreenParts& parts, ScreenContext& screen, int area);
// Edits column 1 (name), 2 (frequency) or 3 (baud) of `area`.
void AreaColumnEditor(const ScreenParts& parts, ScreenContext& screen, int area, int column);
// " Area Change ": the chosen area index, or `area` when escaped.
int AreaChangeBox(const ScreenParts& parts, int area);
// Every area's addresses at once; returns on End.
void AreaOverview(const ScreenParts& parts);

}  // namespace korv
