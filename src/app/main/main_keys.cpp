// The main screens of the three protocols: one full redraw cycle each, the keys they
// answer (one table with a column per protocol) and each protocol's row of them.
#include "app/main/main_keys.h"

#include <algorithm>

#include "app/ermes/ermes_address_editor.h"
#include "app/ermes/ermes_address_screen.h"
#include "app/files/save_dialog.h"
#include "app/flex/flex_address_screen.h"
#include "app/flex/flex_slot_editor.h"
#include "app/frequency/frequency_list.h"
#include "app/kit/confirm.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/session.h"
#include "app/kit/status_screens.h"
#include "app/kit/unwritten.h"
#include "app/main/edit_dialogs.h"
#include "app/pocsag/address_editor.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "app/pocsag/pocsag_area_screen.h"
#include "model/rommap/protocol_traits.h"
#include "link/line/link.h"
#include "ui/ui.h"

namespace korv {
namespace {

struct ProtocolMain;

// One run of a main screen: what the key handlers share.
struct MainRun {
  Session& session;
  ScreenContext& screen;
  const ProtocolMain& main;  // the protocol's row
  ScreenState ownState; // the state the screen's keys return to (0, 1 or 8)
  int row = 0;          // current list row
  int entries = 0;      // address entries of the screen (all, not only those shown)
  bool areas = false;   // POCSAG AreaMode
  uint16_t key = 0;     // the key being answered
  FlexCursor flex;      // the FLEX table's cursor
};

// What a key asks of the loop.
struct Outcome {
  enum Kind { Continue, Redraw, Leave } kind = Continue;
  MainResult result = kMainStay;
};
constexpr Outcome kContinue{};
constexpr Outcome kRedraw{Outcome::Redraw, kMainStay};
Outcome Leave(MainResult result) { return Outcome{Outcome::Leave, result}; }
Outcome Stay(MainRun& r, ScreenState state) {
  r.screen.screenState = state;
  return Leave(kMainStay);
}

bool OnLine(const MainRun& r) { return r.session.run.onLine != 0; }
bool MayWrite(const MainRun& r) { return r.session.link == nullptr || r.session.link->writePermitted != 0; }
RomMap& Map(MainRun& r) { return r.session.map; }
void DrawBar(MainRun& r) { DrawMainBar(r.session, r.screen); }
// Rows the cursor reaches: the rows drawn that hold an address entry.
int VisibleRows(const MainRun& r);

// FLEX keys that forget the letters typed before the capcodes.
void ClearCapcodeLetters(MainRun& r) {
  r.session.codec.flex.CapcodeLetter.fill(0);
}

// ---- the keys ---------------------------------------------------------------------

Outcome Read(MainRun& r) {
  if (!OnLine(r)) {
    r.session.run.onLine = 1;
    return Leave(kMainLeaveEditOnly);
  }
  (void)ConfirmOperation(r.session, kOpRead, r.screen.screenState);  // either way the screen stays
  return Stay(r, r.ownState);
}
Outcome FlexRead(MainRun& r) {
  if (OnLine(r)) ClearCapcodeLetters(r);
  return Read(r);
}

Outcome Write(MainRun& r, ConfirmOp op) {
  if (!OnLine(r)) return kContinue;
  if (!MayWrite(r)) {
    ShowWriteNotPermitted(r.session);
  } else {
    GroupBscIntoSlots(r.session);
    (void)ConfirmOperation(r.session, op, r.screen.screenState);  // either way the screen stays
  }
  return Stay(r, r.ownState);
}
Outcome WriteFunction(MainRun& r) { return Write(r, kOpWriteFunction); }
Outcome WriteAll(MainRun& r) { return Write(r, kOpWriteAll); }

Outcome Edit(MainRun& r) { return Stay(r, ScreenState::EditMenu); }

Outcome NextUnit(MainRun& r) {
  if (!OnLine(r)) return kContinue;
  NoticeUnwrittenValues(r.session);
  if (r.session.options.modemMode) HangUpReader(r.session);
  return Leave(kMainNextUnit);
}
Outcome FlexNextUnit(MainRun& r) {
  if (!OnLine(r)) return kContinue;
  NoticeUnwrittenValues(r.session);
  return Leave(kMainNextUnit);
}

Outcome Option(MainRun& r) {
  BlankKeyBar(r.session.ui);
  (void)IncDecModeBox(r.session.ui, r.session.run.incDecMode);  // either way the screen stays
  DrawBar(r);
  return kContinue;
}

Outcome AreaChange(MainRun& r) {
  if (!r.areas || r.screen.singleArea) return kContinue;
  const int chosen = AreaChangeBox(r.session, r.screen.currentArea);
  if (chosen != r.screen.currentArea) {
    r.screen.currentArea = chosen;
    return kRedraw;
  }
  DrawBar(r);
  return kContinue;
}

Outcome File(MainRun& r) {
  BlankKeyBar(r.session.ui);
  (void)FileBox(r.session);  // a failure has been shown
  return Stay(r, r.ownState);
}
Outcome FlexFile(MainRun& r) {
  ClearCapcodeLetters(r);
  return File(r);
}

Outcome Default(MainRun& r) { return Stay(r, ScreenState::Default); }
Outcome FlexDefault(MainRun& r) {
  ClearCapcodeLetters(r);
  return Default(r);
}

Outcome Exit(MainRun& r) {
  BlankKeyBar(r.session.ui);
  NoticeUnwrittenValues(r.session);
  return Leave(QuitBox(r.session, r.screen));
}

Outcome Frequencies(MainRun& r) {
  if (r.areas || FrequencyCount(Map(r)) == 0) return kContinue;
  ShowRowCursor(r.session.ui, r.row, false);
  BlankKeyBar(r.session.ui);
  EditFrequencies(r.session, r.screen.frequencyPanel);
  DrawBar(r);
  ShowRowCursor(r.session.ui, r.row, true);
  return kContinue;
}

void ShowAreaCursor(MainRun& r, bool on) {
  const AreaCell cell = kAreaCells[r.screen.areaColumn];
  PaintAttr(r.session.ui, cell.x, kAreaLineRow, cell.width, on ? attr::Normal : attr::List);
}

Outcome EnterKey(MainRun& r) {
  Ui& ui = r.session.ui;
  const int column = r.screen.areaColumn;
  if (r.areas && column != 0) {
    const bool locked = (column == 2 && r.screen.frequencyLocked) || (column == 3 && r.screen.baudLocked);
    if (!locked) {
      BlankKeyBar(ui);
      AreaColumnEditor(r.session, r.screen, r.screen.currentArea, column);
    }
    DrawBar(r);
    return kContinue;
  }
  if (r.row >= static_cast<int>(r.screen.screenItems.size())) return kContinue;
  ShowRowCursor(ui, r.row, false);
  PaintAttr(ui, kAddressCellX, kListFirstRow + r.row, kItemCellWidth, attr::Normal);
  (void)AddressEditChoice(r.session, r.screen, r.screen.screenItems[static_cast<size_t>(r.row)], r.row,
                          RunProtocolAddressEditor);  // either way the screen is drawn again
  return kRedraw;
}

Outcome UpDown(MainRun& r, int delta) {
  if (r.screen.areaColumn != 0) return kContinue;
  const int next = r.row + delta;
  if (next < 0 || next >= VisibleRows(r)) return kContinue;
  ShowRowCursor(r.session.ui, r.row, false);
  r.row = next;
  ShowRowCursor(r.session.ui, r.row, true);
  return kContinue;
}
Outcome Up(MainRun& r) { return UpDown(r, -1); }
Outcome Down(MainRun& r) { return UpDown(r, +1); }

Outcome LeftRight(MainRun& r, int delta) {
  if (!r.areas) return kContinue;
  const int column = r.screen.areaColumn;
  const int next = column + delta;
  if (next < 0 || next > 3) return kContinue;
  if (column == 0) ShowRowCursor(r.session.ui, r.row, false);
  else ShowAreaCursor(r, false);
  r.screen.areaColumn = next;
  if (next == 0) ShowRowCursor(r.session.ui, r.row, true);
  else ShowAreaCursor(r, true);
  return kContinue;
}
Outcome Left(MainRun& r) { return LeftRight(r, -1); }
Outcome Right(MainRun& r) { return LeftRight(r, +1); }

Outcome Overview(MainRun& r) {
  if (!r.areas) return kContinue;
  AreaOverview(r.session);
  return kRedraw;
}
Outcome RedrawAll(MainRun&) { return kRedraw; }

// The FLEX table answers its own list keys.
Outcome FlexListKey(MainRun& r) {
  return FlexMainKey(r.session, r.screen, r.flex, r.key) == FlexKeyEffect::Redraw ? kRedraw : kContinue;
}

using Handler = Outcome (*)(MainRun&);
// The keys of the main screens; null: the protocol ignores the key. The FLEX column
// hands its list keys (Tab, Enter, arrows) to the FLEX capcode tables.
struct KeyRow {
  uint16_t key;
  Handler pocsag, flex, ermes;
};
constexpr KeyRow kMainKeys[] = {
    {key::F1, Read, FlexRead, Read},
    {key::F2, WriteFunction, WriteFunction, WriteFunction},
    {key::F3, WriteAll, WriteAll, WriteAll},
    {key::F4, Edit, Edit, Edit},
    {key::F5, NextUnit, FlexNextUnit, NextUnit},
    {key::F6, Option, nullptr, nullptr},
    {key::F7, AreaChange, nullptr, nullptr},
    {key::F8, File, FlexFile, File},
    {key::F9, Default, FlexDefault, Default},
    {key::F10, Exit, Exit, Exit},
    {key::Tab, Frequencies, FlexListKey, Frequencies},
    {key::Enter, EnterKey, FlexListKey, EnterKey},
    {key::Up, Up, FlexListKey, Up},
    {key::Down, Down, FlexListKey, Down},
    {key::Left, Left, FlexListKey, nullptr},
    {key::Right, Right, FlexListKey, nullptr},
    {key::End, Overview, nullptr, RedrawAll},
};

// The list's rows with the row cursor kept on one of them.
void ShowListCursor(MainRun& r) {
  if (r.row >= VisibleRows(r)) r.row = std::max(0, VisibleRows(r) - 1);
  r.screen.areaColumn = 0;
  ShowRowCursor(r.session.ui, r.row, true);
}

void DrawPocsagList(MainRun& r) {
  Session& s = r.session;
  if (r.areas) {
    const int areas = static_cast<int>(s.map.AreaTable.size());
    if (r.screen.currentArea >= areas) r.screen.currentArea = 0;
    r.entries = PocsagAreaScreen(s, r.screen, r.screen.currentArea);
  } else {
    r.entries = PocsagAddressScreen(s, r.screen);
  }
  ShowListCursor(r);
}

void DrawErmesList(MainRun& r) {
  r.entries = ErmesAddressScreen(r.session, r.screen);
  ShowListCursor(r);
}

// The FLEX tables keep their own cursor.
void DrawFlexList(MainRun& r) { r.entries = DrawFlexMainScreen(r.session, r.screen, r.flex); }

int ListRows(const RomMap&) { return kListRows; }

// What each protocol's main screen is: its state, what it draws, the keys it answers,
// the rows its cursor walks and its address editor.
struct ProtocolMain {
  uint16_t protocol;           // ProtocolKind
  ScreenState ownState;
  bool areaScreens;            // the map's areas as screens of their own (POCSAG)
  void (*enter)(const ScreenParts& parts, ScreenContext& screen);  // on entering the screen; null: nothing
  void (*draw)(MainRun& r);
  Handler KeyRow::*keys;       // its column of kMainKeys
  int (*listRows)(const RomMap& map);
  AddressEditorFn addressEditor;
};

constexpr ProtocolMain kProtocolMains[] = {
    {kPocsag, ScreenState::PocsagMain, true, nullptr, DrawPocsagList, &KeyRow::pocsag, ListRows, AddressEditor},
    {kFlex, ScreenState::FlexMain, false, EnterFlexMainScreen, DrawFlexList, &KeyRow::flex, ListRows,
     FlexCapcodeEntry},
    {kErmes, ScreenState::ErmesMain, false, nullptr, DrawErmesList, &KeyRow::ermes, ErmesListRows,
     ErmesAddressEditor},
};

int VisibleRows(const MainRun& r) { return std::min(r.entries, r.main.listRows(r.session.map)); }

void FullRedraw(MainRun& r) {
  Session& s = r.session;
  if (s.link != nullptr) FlushReceive(*s.link);
  CloseAllWindows(s.ui);
  ClearArea(s.ui, 0, 0, kScreenCols, kScreenRows, attr::Black);
  r.screen.screenItems.clear();
  r.main.draw(r);
}

// The row of the screen with state `ownState`; a state of no protocol runs the POCSAG one.
const ProtocolMain& MainOfState(ScreenState ownState) {
  for (const ProtocolMain& row : kProtocolMains)
    if (row.ownState == ownState) return row;
  return kProtocolMains[0];
}

}  // namespace

uint16_t ProtocolOfMainScreen(ScreenState ownState) {
  for (const ProtocolMain& row : kProtocolMains)
    if (row.ownState == ownState) return row.protocol;
  return kProtocolNone;
}

EditEnd RunProtocolAddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef item, bool wasSet,
                                 int slot) {
  const ProtocolMain* row = RowOfProtocol(kProtocolMains, parts.map.protocol);
  return row != nullptr ? row->addressEditor(parts, screen, item, wasSet, slot) : EditEnd::Escaped;
}

MainResult ProtocolMainScreen(Session& session, ScreenContext& screen, ScreenState ownState) {
  const ProtocolMain& main = MainOfState(ownState);
  MainRun run{session, screen, main, ownState};
  run.areas = main.areaScreens && session.map.AreaMode;
  if (main.areaScreens) screen.singleArea = 0;
  if (main.enter != nullptr) main.enter(session, screen);
  bool redraw = true;
  for (;;) {
    if (redraw) FullRedraw(run);
    redraw = false;
    const uint16_t k = GetKey(session.ui);
    const auto row =
        std::find_if(std::begin(kMainKeys), std::end(kMainKeys), [k](const KeyRow& r) { return r.key == k; });
    if (row == std::end(kMainKeys)) continue;
    const Handler handle = (*row).*main.keys;
    if (handle == nullptr) continue;
    run.key = k;
    const Outcome outcome = handle(run);
    if (outcome.kind == Outcome::Leave) return outcome.result;
    redraw = outcome.kind == Outcome::Redraw;
  }
}

}  // namespace korv
