#pragma once
// The small pop-ups of the main screen's keys: Quit, the data-file box, the increment mode
// and the edit menu.
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"

namespace korv {

struct Ui;

// " Quit ": 0 quit, 2 stay (the bar is redrawn).
MainResult QuitBox(const ScreenParts& parts, const ScreenContext& screen);
// " File SAVE/LOAD ": true when a file was saved or loaded; false when cancelled or
// failed (shown).
[[nodiscard]] bool FileBox(const ScreenParts& parts);
// " INC/DEC MODE ": true when a mode was chosen (stored in `incDecMode`, MODE1 1 or
// MODE2 2), false when escaped.
[[nodiscard]] bool IncDecModeBox(Ui& ui, int& incDecMode);
// The edit-menu titles: the chosen FunctionSection slot (2..11), or -1. `screenState`
// picks the bar drawn on Escape (bar 3 in states 2 and 3, else the POCSAG bar).
int EditMenu(const ScreenParts& parts, ScreenState screenState);

}  // namespace korv
