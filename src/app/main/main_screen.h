#pragma once
// The main screen: a small state machine that runs the address screen of the loaded
// protocol, the edit menu and the Set Data editor, the data files and the confirmation
// dialog, and hands back to the pager loop; and the small pop-ups of its keys.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "model/rommap/rommap.h"
#include "platform/version.h"

namespace korv {

struct Session;
struct Ui;

// Runs the state machine: 0 end the program, 1 next pager, 3 leave the edit-only start.
MainResult MainScreen(Session& session, ScreenContext& screen);

// ---- the pop-ups of its keys -------------------------------------------------------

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
