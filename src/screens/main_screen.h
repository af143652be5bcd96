#pragma once
// The main screen: a small state machine that runs the address screen of the loaded
// protocol, the edit menu and the Set Data editor, the data files and the confirmation
// dialog, and hands back to the pager loop. Also the two-line function-key bar that
// every screen draws and the small pop-ups the main screens share.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frequency/frequency_list.h"
#include "rommap/rommap.h"
#include "platform/version.h"

namespace korv {

struct Session;
struct Ui;

// ---- state ----------------------------------------------------------------------

enum ScreenState : int {
  kStatePocsagMain = 0,
  kStateFlexMain = 1,
  kStateEditMenu = 2,
  kStateSetDataAgain = 3,
  kStateExit = 4,
  kStateNextUnit = 5,
  kStateDefault = 6,
  kStateFlexFresh = 7,  // FLEX main after Default: the FLEX tables are derived again
  kStateErmesMain = 8,
};

// What MainScreen returns to the pager loop, and what a protocol's main screen returns.
enum MainResult : int {
  kMainEndProgram = 0,
  kMainNextUnit = 1,
  kMainStay = 2,          // protocol screens only: go round the state machine again
  kMainLeaveEditOnly = 3, // F1 "Entry" of an edit-only start: connect now
};

inline constexpr int kMaxScreenItems = 40;
inline constexpr int kListFirstRow = 5;    // screen row of the first list row
inline constexpr int kListRows = 12;       // list rows shown

// The main screen's own state, kept by the pager loop from one pager to the next.
struct ScreenContext {
  int screenState = kStatePocsagMain;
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

// Runs the state machine: 0 end the program, 1 next pager, 3 leave the edit-only start.
MainResult MainScreen(Session& session, ScreenContext& screen);

// ---- title line and function-key bar ---------------------------------------------

// Row 0 of a main screen for the protocol and the map's file name.
std::string TitleLineText(int protocol, std::string_view mapFileName);
void DrawTitleLine(Session& session);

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
void FunctionKeyBar(Session& session, int bar);
// The POCSAG bar for (areas, single area) and the on-line flag.
int PocsagBar(bool areas, bool singleArea, bool onLine);
void DrawPocsagBar(Session& session, bool areas, bool singleArea);
// Bar 5 on line, 8 in an edit-only start.
int FlexErmesBar(bool onLine);
void DrawFlexErmesBar(Session& session);
// The bar the main screen of the loaded protocol shows now.
void DrawMainBar(Session& session, const ScreenContext& screen);
// Blanks rows 23 and 24 before a pop-up.
void BlankKeyBar(Ui& ui);

// ---- shared pop-ups ----------------------------------------------------------------

// "Edit Data" / "No Function" for the address entry on list slot `slot`: 13 done,
// 27 escaped.
int AddressEditChoice(Session& session, ScreenContext& screen, EntryRef item, int slot);
// " Quit ": 0 quit, 2 stay (the bar is redrawn).
MainResult QuitBox(Session& session, const ScreenContext& screen);
// " File SAVE/LOAD ": 1 done, -1 cancelled or failed.
int FileBox(Session& session);
// " INC/DEC MODE ": 1 chosen (stored in the run state), -1 escaped.
int IncDecModeBox(Session& session);
// The edit-menu titles: the chosen FunctionSection slot (2..11), or -1. `screenState`
// picks the bar drawn on Escape (bar 3 in states 2 and 3, else the POCSAG bar).
int EditMenu(Session& session, int screenState);

}  // namespace korv
