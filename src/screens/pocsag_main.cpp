// The POCSAG main screen: the address list (or the area screen) and its keys.
#include <algorithm>

#include "control/confirm.h"
#include "control/session.h"
#include "frequency/frequency_list.h"
#include "link/link.h"
#include "screens/address_editor.h"
#include "screens/peer_seams.h"
#include "screens/pocsag_address_screen.h"
#include "screens/pocsag_area_screen.h"
#include "ui/ui.h"

namespace korv {
namespace {

// One run of the screen: what the key handlers share.
struct PocsagRun {
  Session& session;
  ScreenContext& screen;
  int row = 0;          // current list row
  int entries = 0;      // address entries of the screen (all, not only those shown)
  bool areas = false;   // AreaMode
};

// What a key asks of the loop.
struct Outcome {
  enum Kind { Continue, Redraw, Leave } kind = Continue;
  // Read by the loop only when kind is Leave; Continue and Redraw carry it unused.
  int result = kMainStay;
};
// A handler that returns this must itself restore whatever it painted over, since the loop then
// draws nothing before the next key.
constexpr Outcome kContinue{};
constexpr Outcome kRedraw{Outcome::Redraw, kMainStay};
Outcome Leave(int result) { return Outcome{Outcome::Leave, result}; }
// Ends this run rather than looping, so the next call starts with a new PocsagRun and the cursor
// back on row 0.
Outcome Stay(PocsagRun& r) {
  r.screen.screenState = kStatePocsagMain;
  return Leave(kMainStay);
}

bool OnLine(const PocsagRun& r) { return r.session.run.onLine != 0; }
// Without a link the answer is true, so a refusal can come only from a link whose writePermitted
// is 0.
bool MayWrite(const PocsagRun& r) { return r.session.link == nullptr || r.session.link->writePermitted != 0; }
void DrawBar(PocsagRun& r) { DrawPocsagBar(r.session, r.areas, r.screen.singleArea != 0); }
// Rows the cursor may stand on: zero for an empty list, and capped at kListRows because entries
// also counts those not shown.
int VisibleRows(const PocsagRun& r) { return std::min(r.entries, kListRows); }

// Offline, the key performs no read: it sets onLine and leaves with kMainLeaveEditOnly. Only when
// already online does it go through ConfirmOperation.
Outcome Read(PocsagRun& r) {
  if (!OnLine(r)) {
    r.session.run.onLine = 1;
    return Leave(kMainLeaveEditOnly);
  }
  ConfirmOperation(r.session, kOpRead, r.screen.screenState);
  return Stay(r);
}

// Ignored offline. Online, a refused write and a confirmed one both end in Stay, so the screen is
// left either way.
Outcome Write(PocsagRun& r, int op) {
  if (!OnLine(r)) return kContinue;
  if (!MayWrite(r)) ShowWriteNotPermitted(r.session);
  else ConfirmOperation(r.session, op, r.screen.screenState);
  return Stay(r);
}
Outcome WriteFunction(PocsagRun& r) { return Write(r, kOpWriteFunction); }
Outcome WriteAll(PocsagRun& r) { return Write(r, kOpWriteAll); }

Outcome Edit(PocsagRun& r) {
  r.screen.screenState = kStateEditMenu;
  return Leave(kMainStay);
}

// In modem mode the reader is hung up before leaving, while this run still holds the session.
Outcome NextUnit(PocsagRun& r) {
  if (!OnLine(r)) return kContinue;
  if (r.session.options.modemMode) HangUpReader(r.session);
  return Leave(kMainNextUnit);
}

Outcome Option(PocsagRun& r) {
  BlankKeyBar(r.session.ui);
  IncDecModeBox(r.session);
  DrawBar(r);
  return kContinue;
}

// Works only with several areas selectable. Escape returns the current area, the same as choosing
// it again, so just the key bar is redrawn; another index needs a full redraw because the address
// list belongs to the area.
Outcome AreaChange(PocsagRun& r) {
  if (!r.areas || r.screen.singleArea) return kContinue;
  const int chosen = AreaChangeBox(r.session, r.screen.currentArea);
  if (chosen != r.screen.currentArea) {
    r.screen.currentArea = chosen;
    return kRedraw;
  }
  DrawBar(r);
  return kContinue;
}

Outcome File(PocsagRun& r) {
  BlankKeyBar(r.session.ui);
  FileBox(r.session);
  return Stay(r);
}

Outcome Default(PocsagRun& r) {
  r.screen.screenState = kStateDefault;
  return Leave(kMainStay);
}

Outcome Exit(PocsagRun& r) {
  BlankKeyBar(r.session.ui);
  return Leave(QuitBox(r.session, r.screen));
}

// Ignored in area mode and when the map has no frequencies. The row cursor is taken off while the
// panel has the keys and put back afterwards, as kContinue repaints nothing.
Outcome Frequencies(PocsagRun& r) {
  if (r.areas || FrequencyCount(*r.session.map) == 0) return kContinue;
  ShowRowCursor(r.session.ui, r.row, false);
  BlankKeyBar(r.session.ui);
  EditFrequencies(r.session, r.screen.frequencyPanel);
  DrawBar(r);
  ShowRowCursor(r.session.ui, r.row, true);
  return kContinue;
}

// Callers pass here only with areaColumn 1 to 3. Column 1, for example, paints 21 cells from x 37.
void ShowAreaCursor(PocsagRun& r, bool on) {
  const AreaCell cell = kAreaCells[r.screen.areaColumn];
  PaintAttr(r.session.ui, cell.x, kAreaLineRow, cell.width, on ? attr::Normal : attr::List);
}

// Column 0 means the cursor is in the address list, so Enter edits that address; columns 1 to 3
// edit a value of the area line.
Outcome EnterKey(PocsagRun& r) {
  Ui& ui = r.session.ui;
  const int column = r.screen.areaColumn;
  if (r.areas && column != 0) {
    // Frequency and baud can each be locked, the name cannot. On a locked column Enter merely
    // redraws the key bar.
    const bool locked = (column == 2 && r.screen.frequencyLocked) || (column == 3 && r.screen.baudLocked);
    if (!locked) {
      BlankKeyBar(ui);
      AreaColumnEditor(r.session, r.screen, r.screen.currentArea, column);
    }
    DrawBar(r);
    return kContinue;
  }
  // The row indexes screenItems below, so this also covers an empty list, where row is still 0.
  if (r.row >= static_cast<int>(r.screen.screenItems.size())) return kContinue;
  ShowRowCursor(ui, r.row, false);
  PaintAttr(ui, kAddressCellX, kListFirstRow + r.row, kItemCellWidth, attr::Normal);
  AddressEditChoice(r.session, r.screen, r.screen.screenItems[static_cast<size_t>(r.row)], r.row);
  return kRedraw;
}

// Frozen while an area cell is selected. With 5 visible rows, Down on row 4 gives 5 and is
// ignored; there is no wrapping.
Outcome UpDown(PocsagRun& r, int delta) {
  if (r.screen.areaColumn != 0) return kContinue;
  const int next = r.row + delta;
  if (next < 0 || next >= VisibleRows(r)) return kContinue;
  ShowRowCursor(r.session.ui, r.row, false);
  r.row = next;
  ShowRowCursor(r.session.ui, r.row, true);
  return kContinue;
}
Outcome Up(PocsagRun& r) { return UpDown(r, -1); }
Outcome Down(PocsagRun& r) { return UpDown(r, +1); }

// Moves between the list (column 0) and the three area cells, stopping at both ends. The old
// cursor must be erased before areaColumn changes, because ShowAreaCursor looks up its cell from
// that field.
Outcome LeftRight(PocsagRun& r, int delta) {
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
Outcome Left(PocsagRun& r) { return LeftRight(r, -1); }
Outcome Right(PocsagRun& r) { return LeftRight(r, +1); }

Outcome Overview(PocsagRun& r) {
  if (!r.areas) return kContinue;
  AreaOverview(r.session);
  return kRedraw;
}

struct KeyRow {
  uint16_t key;
  Outcome (*handle)(PocsagRun&);
};
// Keys not in this table are ignored by the loop.
constexpr KeyRow kPocsagKeys[] = {
    {key::F1, Read},         {key::F2, WriteFunction}, {key::F3, WriteAll},   {key::F4, Edit},
    {key::F5, NextUnit},     {key::F6, Option},        {key::F7, AreaChange}, {key::F8, File},
    {key::F9, Default},      {key::F10, Exit},         {key::Tab, Frequencies}, {key::Enter, EnterKey},
    {key::Up, Up},           {key::Down, Down},        {key::Left, Left},     {key::Right, Right},
    {key::End, Overview},
};

// Rebuilds the screen from the map. It may run after the area or the entries changed, so every
// position kept from before is checked again here.
void FullRedraw(PocsagRun& r) {
  Session& s = r.session;
  if (s.link != nullptr) FlushReceive(*s.link);
  CloseAllWindows(s.ui);
  ClearArea(s.ui, 0, 0, kScreenCols, kScreenRows, attr::Black);
  // Emptied first so that Enter cannot index items left from the previous drawing.
  r.screen.screenItems.clear();
  if (r.areas) {
    const int areas = static_cast<int>(s.map->AreaTable.size());
    // An index past the end of the area table falls back to the first area.
    if (r.screen.currentArea >= areas) r.screen.currentArea = 0;
    r.entries = PocsagAreaScreen(s, r.screen, r.screen.currentArea);
  } else {
    r.entries = PocsagAddressScreen(s, r.screen);
  }
  // Row 7 with 5 visible rows becomes 4; with none it becomes 0.
  if (r.row >= VisibleRows(r)) r.row = std::max(0, VisibleRows(r) - 1);
  // The row cursor is shown next, so the area column must return to 0 to keep a single cursor on
  // screen.
  r.screen.areaColumn = 0;
  ShowRowCursor(s.ui, r.row, true);
}

}  // namespace

int PocsagMainScreen(Session& session, ScreenContext& screen) {
  PocsagRun run{session, screen};
  // Read once per run; a change of AreaMode takes effect at the next call.
  run.areas = session.map->AreaMode != 0;
  screen.singleArea = 0;
  bool redraw = true;
  for (;;) {
    if (redraw) FullRedraw(run);
    redraw = false;
    const uint16_t k = GetKey(session.ui);
    const auto row = std::find_if(std::begin(kPocsagKeys), std::end(kPocsagKeys),
                                  [k](const KeyRow& r) { return r.key == k; });
    if (row == std::end(kPocsagKeys)) continue;
    const Outcome outcome = row->handle(run);
    if (outcome.kind == Outcome::Leave) return outcome.result;
    redraw = outcome.kind == Outcome::Redraw;
  }
}

}  // namespace korv
