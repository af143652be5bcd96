#pragma once
// The FLEX main screen's own part: the capcode table of a 4-slot model (one frame for
// all slots) or of a 16-slot [CAPCODE_E] model (two pages of eight slots with group,
// per-slot frame and the groups' BSC box), its preparation from the capcode entries,
// and the Tab, Enter and cursor keys. The function keys belong to the main screen.
#include <cstdint>

#include "app/kit/screen_parts.h"

namespace korv {

struct ScreenContext;

// Where the cursor stands during one run of the FLEX main screen.
struct FlexCursor {
  int column = 0;  // 4-slot: 0 Item, 1 Phase, 2 Frame; 16-slot: 0 Item, 1 Address, 2 Phase, 3 Frame
  int slot = 0;    // the slot of the cursor's row
  int top = 0;     // 16-slot: the slot on the first list row
};

inline constexpr int kFlexPageSlots = 8;

// On entry while the tables are not prepared (start-up, after Default): prepares them
// from the capcode entries and marks them prepared.
void EnterFlexMainScreen(const ScreenParts& parts, ScreenContext& screen);

// The whole screen (title, table, frequency panel, key bar) with the cursor's cell
// highlighted: the number of capcode entries.
int DrawFlexMainScreen(const ScreenParts& parts, ScreenContext& screen, FlexCursor& cursor);

// What a key did: the screen stays as it is, or wants a full redraw.
enum class FlexKeyEffect : uint8_t { Shown, Redraw };
// Tab, Enter and the cursor keys; other keys change nothing.
FlexKeyEffect FlexMainKey(const ScreenParts& parts, ScreenContext& screen, FlexCursor& cursor, uint16_t key);

}  // namespace korv
