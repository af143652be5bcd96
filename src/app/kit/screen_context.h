#pragma once
// What the main screen and the screens it runs share: the screen states, what a main
// screen returns, the list geometry and the main screen's own state.
#include <cstdint>
#include <vector>

#include "model/rommap/rommap.h"

namespace korv {

// Where the panel stands; the placement chosen last stays in force (ERMES uses it).
struct FrequencyPanel {
  int x = 41, y = 2;              // the box's top-left corner
  int rows = 12;                  // visible rows
  int dialogX = 40, dialogY = 17; // anchor of the band chooser and the input dialog
  int selected = 0;               // index of the highlighted frequency
  int first = 0;                  // index of the first visible frequency
};

// The main screen's state across calls. The numbers are the ones its keys and editors
// are known by (F4 sets 2, F9 6; FLEX is 7 after Default).
enum class ScreenState {
  PocsagMain = 0,
  FlexMain = 1,
  EditMenu = 2,
  SetDataAgain = 3,
  Exit = 4,
  NextUnit = 5,
  Default = 6,
  FlexFresh = 7,  // FLEX main after Default: the FLEX tables are derived again
  ErmesMain = 8,
};

// What MainScreen returns to the pager loop, and what a protocol's main screen returns.
enum MainResult : int {
  kMainEndProgram = 0,
  kMainNextUnit = 1,
  kMainStay = 2,          // protocol screens only: go round the state machine again
  kMainLeaveEditOnly = 3, // F1 "Entry" of an edit-only start: connect now
};

// How an editor of a list entry or a frequency ended; the numbers are the key codes the
// editors are known by.
enum class [[nodiscard]] EditEnd {
  Closed,   // 13: accepted, or closed with nothing left to change
  Escaped,  // 27: left with Esc (the editor says what it keeps)
};

inline constexpr int kMaxScreenItems = 40;
inline constexpr int kListFirstRow = 5;    // screen row of the first list row
inline constexpr int kListRows = 12;       // list rows shown

// The main screen's own state, kept by the pager loop from one pager to the next.
struct ScreenContext {
  ScreenState screenState = ScreenState::PocsagMain;
  int flexPrepared = 0;   // FLEX tables derived from the capcode entries
  int singleArea = 0;     // the area table holds one area
  int currentArea = 0;    // area shown by the POCSAG area screen
  int areaColumn = 0;     // 0 the Item cell, 1 Area Name, 2 Frequency, 3 Baud
  bool frequencyLocked = false;  // the current area has no frequency
  bool baudLocked = false;       // the current area has no baud entry
  int editSectionIndex = -1;     // section of the last EditMenu choice (state 3)
  std::vector<EntryRef> screenItems;  // address entries in screen order, at most 40
  FrequencyPanel frequencyPanel;
};

}  // namespace korv
