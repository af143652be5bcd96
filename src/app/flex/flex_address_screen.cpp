// The FLEX capcode tables and their keys.
#include "app/flex/flex_address_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/flex/flex_slot_editor.h"
#include "app/frequency/frequency_list.h"
#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "app/pocsag/address_editor.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "model/flex/flex_rules.h"
#include "model/rommap/reader.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

size_t U(int i) { return static_cast<size_t>(i); }

// A cell of the table: where the cursor paints it.
struct Cell {
  int x, width;
};

// ---- the 4-slot table ----------------------------------------------------------------
constexpr int kSlots4 = 4;
// Indexed by cursor.column, so the order here is also the order in which Left and Right walk the
// cells.
constexpr Cell kCells4[] = {{2, 13}, {39, 3}, {61, 6}};  // Item, Phase, Frame
constexpr int kFrameColumn4 = 2;
constexpr int kFrameBoxX = 58, kFrameBoxY = 4, kFrameBoxInside = 12;
constexpr int kFrameValueX = 62;
constexpr int kRowWidth4 = 42;  // columns 2..43

// ---- the 16-slot table ---------------------------------------------------------------
constexpr Cell kCells16[] = {{2, 13}, {25, 13}, {48, 3}, {56, 3}};  // Item, Address, Phase, Frame
constexpr int kRowWidth16 = 59;  // columns 2..60
constexpr int kBscBoxX = 43, kBscBoxY = 15, kBscFirstRow = 18;
constexpr Cell kBscGroupCell{46, 5}, kBscValueCell{56, 3};
constexpr int kBscValueX = 57;

// The cursor never rests on this cell; Enter on the Item cell paints it to show that the address
// is what gets edited.
constexpr Cell kAddressCell4{16, 13};
constexpr int kCapcodeX4 = 17, kCapcodeX16 = 26;
constexpr int kTypeX4 = 32, kTypeX16 = 41;
constexpr int kPhaseX4 = 39, kPhaseX16 = 48;
constexpr int kGroupX16 = 18, kFrameX16 = 56;
constexpr int kNoFunctionX = 17;

// Working view of one draw or one key press, built anew each time so that the slot list matches
// the map. It owns nothing lasting: cursor, map and tables are references, and changes made
// through them outlive it.
struct Flex {
  ScreenParts parts;
  ScreenContext& screen;
  FlexCursor& cursor;
  RomMap& map;
  FlexTables& t;
  std::vector<EntryRef> slots;

  Flex(const ScreenParts& p, ScreenContext& sc, FlexCursor& c)
      : parts(p), screen(sc), cursor(c), map(p.map), t(p.codec.flex), slots(FlexSlots(p.map)) {}

  Ui& ui() { return parts.ui; }
  bool wide() const { return map.CapcodeE != 0; }
  int count() const { return static_cast<int>(slots.size()); }
  // Slots the 4-slot screen shows.
  int rows4() const { return std::min(count(), kSlots4); }
  // Out-of-range slots count as not set, so callers may ask about a neighbour without checking the
  // bounds first.
  bool Has(int i) const { return i >= 0 && i < count() && FlexSlotSet(map, slots[U(i)]); }
  bool Partner(int i) const { return IsFlexPartner(map, t, i); }
  FunctionEntry* Entry(int i) { return i >= 0 && i < count() ? EntryAt(map, slots[U(i)]) : nullptr; }
  // Only the 16-slot table scrolls: with top at 3, slot 5 is drawn on the third list row. The
  // 4-slot table ignores top.
  int RowY(int i) const { return kListFirstRow + (wide() ? i - cursor.top : i); }

  Cell CursorCell() const {
    if (wide()) return kCells16[cursor.column];
    return kCells4[cursor.column];
  }
  // The 4-slot table has a single frame value beside its first row, so in the Frame column the
  // cursor is painted there whatever the current slot.
  int CursorY() const { return !wide() && cursor.column == kFrameColumn4 ? kListFirstRow : RowY(cursor.slot); }
  void Highlight(bool on) {
    const Cell c = CursorCell();
    PaintAttr(ui(), c.x, CursorY(), c.width, on ? attr::Normal : attr::List);
  }
  // The old cell must be unpainted before the cursor changes, because Highlight works out its
  // position from the cursor.
  void MoveTo(int column, int slot) {
    Highlight(false);
    cursor.column = column;
    cursor.slot = slot;
    Highlight(true);
  }
};

// Whether slot i shows its capcode: a short capcode outside the slot's range is taken
// away (it is no capcode this slot can hold); a long one is always shown.
bool KeepsCapcode(Flex& f, int i) {
  if (FlexCapcodeShown(f.map, f.t, i)) return true;
  FunctionEntry* e = f.Entry(i);
  // Asking whether to show a slot can therefore change the entry. Just the plain set state is
  // taken back; other flag values are left alone.
  if (e != nullptr && e->flags == kEntryAddressSet) e->flags = kEntryAddressUnset;
  return false;
}

// The display name in " %-12s" (double quotes shown as blanks), blanks after it.
void ShowSlotName(Flex& f, int i, int y, int width) {
  std::string title = f.Entry(i) != nullptr ? f.Entry(i)->display : std::string();
  std::replace(title.begin(), title.end(), '"', ' ');
  // The precision cuts a long name to 12 characters. Filling up to the row width then wipes
  // whatever the row showed before, so the name has to be written ahead of the other cells.
  std::string line = FormatText(" %-12.12s", title.c_str());
  line.resize(U(width), ' ');
  PutText(f.ui(), line, kCells4[0].x, y, attr::List);
}

// The capcode cell with the display mark after it.
void ShowCapcode(Flex& f, int i, int x, int y) {
  const FlexCapcodeCell cell = FlexCapcodeCellOf(f.map, f.t, i);
  PutText(f.ui(), cell.digits, x, y, attr::List);
  if (cell.letter != 0) PutText(f.ui(), FormatText("%c", cell.letter), x + cell.letterAt, y, attr::List);
  if (f.map.DisplayCodes) {
    // A negative display slot means the address has none, and it is then marked '-' like one whose
    // flag is off. The test must come before the index.
    const int display = DisplaySlotOfAddress(f.map, f.slots[U(i)]);
    const bool on = display >= 0 && f.map.AddressDisplayFlag[U(display)] != 0;
    PutText(f.ui(), on ? "*" : "-", x + 10, y, attr::List);
  }
}

void DrawRow4(Flex& f, int i) {
  const int y = kListFirstRow + i;
  ShowSlotName(f, i, y, kRowWidth4);
  // The partner test comes first: the second half of a long capcode shows a fixed text and never
  // goes through KeepsCapcode, which could take its address flag away.
  const bool partner = f.Partner(i);
  if (partner) PutText(f.ui(), kFlexPartnerText, kCapcodeX4, y, attr::List);
  else if (KeepsCapcode(f, i)) ShowCapcode(f, i, kCapcodeX4, y);
  else {
    PutText(f.ui(), kTextNoFunction, kNoFunctionX, y, attr::List);
    // Type and phase are left blank for an empty slot, though the tables may still hold old values
    // for it.
    return;
  }
  PutText(f.ui(), FlexTypeName(f.t.TYPE[U(i)]), kTypeX4, y, attr::List);
  PutText(f.ui(), FlexPhaseName(f.t.PHASE[U(i)]), kPhaseX4, y, attr::List);
}

void DrawScreen4(Flex& f) {
  Ui& ui = f.ui();
  ColumnBox(ui, 1, kListFirstRow - 3, {13, 13, 5, 8}, kSlots4);
  ColumnHeadings(ui, 3, {{6, "Item"}, {18, "Address"}, {31, "Type"}, {38, "Phase"}});

  PutText(ui, BoxLine(ui, "L" + Rep('-', kFrameBoxInside) + "R"), kFrameBoxX, kFrameBoxY, attr::Popup);
  PutText(ui, "Frame_data", kFrameBoxX + 2, kFrameBoxY, attr::Popup);
  PutText(ui, BoxLine(ui, "|" + Rep(' ', kFrameBoxInside) + "|"), kFrameBoxX, kFrameBoxY + 1, attr::Popup);
  PutText(ui, BoxLine(ui, "l" + Rep('-', kFrameBoxInside) + "r"), kFrameBoxX, kFrameBoxY + 2, attr::Popup);
  // The four slots share one frame, so a single set slot is enough to show it. With none set the
  // value means nothing and dashes stand in its place.
  bool any = false;
  for (int i = 0; i < f.rows4(); ++i) any = any || f.Has(i);
  PutText(ui, any ? FormatText("%03d", static_cast<int>(f.t.frame)) : std::string("----"), kFrameValueX,
          kFrameBoxY + 1, attr::Popup);

  for (int i = 0; i < f.rows4(); ++i) DrawRow4(f, i);
  // Colours all four rows, including those for which the map has no slot.
  for (int i = 0; i < kSlots4; ++i) PaintAttr(ui, kCells4[0].x, kListFirstRow + i, kRowWidth4, attr::List);
}

void DrawRow16(Flex& f, int i) {
  const int y = f.RowY(i);
  ShowSlotName(f, i, y, kRowWidth16);
  // An empty slot stops here, so its group, type, phase and frame stay hidden, whatever the tables
  // hold.
  if (!KeepsCapcode(f, i)) {
    PutText(f.ui(), kTextNoFunction, kNoFunctionX, y, attr::List);
    return;
  }
  PutText(f.ui(), FlexGroupName(f.t.GRP_F[U(i)]), kGroupX16, y, attr::List);
  ShowCapcode(f, i, kCapcodeX16, y);
  PutText(f.ui(), FlexTypeName(f.t.TYPE[U(i)]), kTypeX16, y, attr::List);
  PutText(f.ui(), FlexPhaseName(f.t.PHASE[U(i)]), kPhaseX16, y, attr::List);
  PutText(f.ui(), FormatText("%03d", static_cast<int>(f.t.FRAME[U(i)])), kFrameX16, y, attr::List);
}

void DrawScreen16(Flex& f) {
  Ui& ui = f.ui();
  ColumnBox(ui, 1, kListFirstRow - 3, {13, 7, 14, 5, 7, 8}, kFlexPageSlots);
  ColumnHeadings(ui, 3, {{6, "Item"}, {18, "Group"}, {27, "Address"}, {40, "Type"}, {47, "Phase"}, {55, "Frame"}});
  // Done for the full page before any text, so rows past the last slot are coloured too.
  for (int r = 0; r < kFlexPageSlots; ++r) PaintAttr(ui, kCells16[0].x, kListFirstRow + r, kRowWidth16, attr::List);
  // The slots out of view obey their ranges as well as those shown.
  for (int i = 0; i < f.count(); ++i)
    if (i < f.cursor.top || i >= f.cursor.top + kFlexPageSlots) KeepsCapcode(f, i);
  for (int i = f.cursor.top; i < f.count() && i < f.cursor.top + kFlexPageSlots; ++i) DrawRow16(f, i);

  ColumnBox(ui, kBscBoxX, kBscBoxY, {10, 5}, kFlexGroups);
  ColumnHeadings(ui, kBscBoxY + 1, {{46, "Group"}, {56, "BSC"}});
  for (int g = 0; g < kFlexGroups; ++g) {
    const int y = kBscFirstRow + g;
    PaintAttr(ui, kBscBoxX + 1, y, 16, attr::List);
    PutText(ui, FlexGroupName(static_cast<uint16_t>(g)), kBscGroupCell.x, y, attr::List);
    PutText(ui, FormatText("%01d", static_cast<int>(f.t.groupBSC[U(g)])), kBscValueX, y, attr::List);
  }
}

// ---- keys ---------------------------------------------------------------------------

FlexKeyEffect Frequencies(Flex& f) {
  // Without frequencies there is nothing to edit, so the key bar and the cursor stay as they are.
  if (FrequencyCount(f.map) == 0) return FlexKeyEffect::Shown;
  f.Highlight(false);
  BlankKeyBar(f.ui());
  EditFrequencies(f.parts, f.screen.frequencyPanel);
  f.Highlight(true);
  DrawFlexErmesBar(f.parts);
  return FlexKeyEffect::Shown;
}

// The groups' BSC values: Up and Down walk the groups, Enter edits one, Tab leaves.
void BscColumn(Flex& f) {
  Ui& ui = f.ui();
  int g = 0;
  // Takes g by reference and paints the row of the current group. The old row must therefore be
  // switched off before g changes and the new one switched on after.
  auto mark = [&](Cell c, bool on) { PaintAttr(ui, c.x, kBscFirstRow + g, c.width, on ? attr::Normal : attr::List); };
  mark(kBscGroupCell, true);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Tab) {
      mark(kBscGroupCell, false);
      return;
    }
    // The walk stops at the first and last group instead of wrapping round.
    if ((k == key::Up && g > 0) || (k == key::Down && g < kFlexGroups - 1)) {
      mark(kBscGroupCell, false);
      g += k == key::Up ? -1 : 1;
      mark(kBscGroupCell, true);
    } else if (k == key::Enter) {
      mark(kBscValueCell, true);
      (void)FlexBscEntry(f.parts, g);  // either way the column stays
      mark(kBscValueCell, false);
      mark(kBscGroupCell, true);
    }
  }
}

// In the 4-slot table Tab leads to the frequencies alone. In the 16-slot table it visits the
// frequencies, if there are any, and then the BSC column, before the cursor returns to the slots.
FlexKeyEffect Tab(Flex& f) {
  if (!f.wide()) return Frequencies(f);
  f.Highlight(false);
  BlankKeyBar(f.ui());
  if (FrequencyCount(f.map) > 0) EditFrequencies(f.parts, f.screen.frequencyPanel);
  BscColumn(f);
  DrawFlexErmesBar(f.parts);
  f.Highlight(true);
  return FlexKeyEffect::Shown;
}

EditEnd EditCapcode(Flex& f) {
  BlankKeyBar(f.ui());
  const EditEnd r = AddressEditChoice(f.parts, f.screen, f.slots[U(f.cursor.slot)], f.cursor.slot, FlexCapcodeEntry);
  // Runs after a cancelled edit as well, so the follow-up work does not depend on the result.
  AfterCapcodeEdit(f.parts, f.cursor.slot);
  return r;
}

FlexKeyEffect Enter4(Flex& f) {
  const int slot = f.cursor.slot;
  switch (f.cursor.column) {
    case 0:
      // The map may have fewer than four slots; a cursor beyond them has no entry to edit.
      if (slot >= f.rows4()) return FlexKeyEffect::Shown;
      f.Highlight(false);
      PaintAttr(f.ui(), kAddressCell4.x, f.RowY(slot), kAddressCell4.width, attr::Normal);
      (void)EditCapcode(f);  // either way the frames are derived again
      // All four slots are passed, not just the edited one, because they share the one frame.
      DeriveFrame(f.map, f.t, 0, kSlots4);
      break;
    case 1:
      BlankKeyBar(f.ui());
      FlexPhaseChooser(f.parts, slot);
      break;
    default:
      BlankKeyBar(f.ui());
      FlexFrameChooser(f.parts, slot);
      break;
  }
  // The dialogs blanked the key bar and may have changed several rows, so the caller is told to
  // draw the whole screen again, even after a cancel.
  return FlexKeyEffect::Redraw;
}

FlexKeyEffect Enter16(Flex& f) {
  const int slot = f.cursor.slot;
  if (slot >= f.count()) return FlexKeyEffect::Shown;
  switch (f.cursor.column) {
    case 0: {
      f.Highlight(false);
      // A set slot shows its group name at column 18, five cells wide. An empty one has "No
      // Function" from column 17 instead, so the wider cell is painted to cover that text.
      const Cell group = f.Has(slot) ? Cell{kGroupX16, 5} : Cell{kNoFunctionX, 13};
      PaintAttr(f.ui(), group.x, f.RowY(slot), group.width, attr::Normal);
      BlankKeyBar(f.ui());
      FlexGroupChooser(f.parts, f.screen, slot);
      break;
    }
    case 1:
      if (EditCapcode(f) != EditEnd::Escaped) {
        // The range is half open, so slot to slot + 1 means this slot alone. The frame is stored
        // only if the slot still holds a capcode, since an edit can also end with the slot empty.
        const int frame = DeriveFrame(f.map, f.t, slot, slot + 1);
        if (f.Has(slot)) f.t.FRAME[U(slot)] = static_cast<uint16_t>(frame);
      }
      break;
    case 2:
      BlankKeyBar(f.ui());
      FlexPhaseChooser(f.parts, slot);
      break;
    default: {
      BlankKeyBar(f.ui());
      // Only a completed entry is passed on to the group; after a cancel no other slot is touched.
      if (FlexFrameEntry(f.parts, slot) != EditEnd::Closed) break;
      // A group shares one frame; Multi slots each keep their own.
      const uint16_t group = f.t.GRP_F[U(slot)];
      // Example for the copy below: with slots 0, 3 and 5 set and in group 1, a new frame on slot
      // 3 is written to 0 and 5 as well. Unset slots of the group keep their old value.
      if (group == 2) break;
      for (int j = 0; j < f.count(); ++j)
        if (j != slot && f.t.GRP_F[U(j)] == group && f.Has(j)) f.t.FRAME[U(j)] = f.t.FRAME[U(slot)];
      break;
    }
  }
  return FlexKeyEffect::Redraw;
}

FlexKeyEffect LeftRight4(Flex& f, bool right) {
  const int c = f.cursor.column;
  const bool has = f.Has(f.cursor.slot);
  int next = c;
  // Right from Item needs a capcode to reach Phase, and from Phase it goes on to Frame. Left from
  // Frame skips Phase when the slot has no capcode and lands on Item. At either end next equals c
  // and nothing moves.
  if (right) next = c == 0 ? (has ? 1 : 0) : 2;
  else next = c == 2 ? (has ? 1 : 0) : 0;
  if (next != c) f.MoveTo(next, f.cursor.slot);
  return FlexKeyEffect::Shown;
}

FlexKeyEffect LeftRight16(Flex& f, bool right) {
  const int next = f.cursor.column + (right ? 1 : -1);
  if (next < 0 || next > 3) return FlexKeyEffect::Shown;
  // Left always leads back towards the Item cell: a slot that lost its capcode in a
  // dialog does not keep the cursor in its cells.
  if (right && !f.Has(f.cursor.slot)) return FlexKeyEffect::Shown;
  f.MoveTo(next, f.cursor.slot);
  return FlexKeyEffect::Shown;
}

FlexKeyEffect UpDown4(Flex& f, bool down) {
  const int slot = f.cursor.slot;
  const int step = down ? 1 : -1;
  int next = -1;
  if (f.cursor.column == 0) {
    next = slot + step;
    // Example: slots 0 and 1 hold a long pair, with 1 as the partner. Down from 0 goes to 2, and
    // Up from 2 first gives 1, then 0, so the cursor never stops on the partner row.
    if (down && f.Partner(slot + 1)) next = slot + 2;  // a long pair is one row
    if (!down && f.Partner(next)) next = slot - 2;
  } else if (f.cursor.column == 1) {
    // Looks for the nearest slot with a phase of its own, passing over empty slots and partners.
    // Three steps are enough to cross a table of four.
    for (int d = 1; d <= 3; ++d) {
      const int j = slot + step * d;
      if (j < 0 || j >= f.rows4()) break;
      if (!f.Partner(j) && f.Has(j)) {
        next = j;
        break;
      }
    }
  }
  // next is still -1 when no slot was found or the cursor is in the Frame column, which has one
  // value and no rows to walk.
  if (next >= 0 && next < f.rows4()) f.MoveTo(f.cursor.column, next);
  return FlexKeyEffect::Shown;
}

FlexKeyEffect UpDown16(Flex& f, bool down) {
  const int next = f.cursor.slot + (down ? 1 : -1);
  if (next < 0 || next >= f.count()) return FlexKeyEffect::Shown;
  // Outside the Item column an empty neighbour blocks the move; it is not skipped as in the 4-slot
  // table.
  if (f.cursor.column != 0 && !f.Has(next)) return FlexKeyEffect::Shown;
  // The highlight goes off before a scroll, or its colour would move along with the old row.
  f.Highlight(false);
  const int row = f.cursor.slot - f.cursor.top;
  if ((down && row == kFlexPageSlots - 1) || (!down && row == 0)) {
    ScrollArea(f.ui(), 3, kListFirstRow, 60, kListFirstRow + kFlexPageSlots - 1, down ? 0 : 1);
    // top has to change before RowY(next) is used, so that the new slot falls on the row the
    // scroll left free. Only that row is drawn; the others were moved on the screen.
    f.cursor.top += down ? 1 : -1;
    PaintAttr(f.ui(), kCells16[0].x, f.RowY(next), kRowWidth16, attr::List);
    DrawRow16(f, next);
  }
  f.cursor.slot = next;
  f.Highlight(true);
  return FlexKeyEffect::Shown;
}

}  // namespace

void EnterFlexMainScreen(const ScreenParts& parts, ScreenContext& screen) {
  // Runs once per screen context. Later calls leave the tables alone, so values edited since then
  // are not overwritten by those of the entries.
  if (screen.flexPrepared != 0) return;
  screen.flexPrepared = 1;
  PrepareFlexTables(parts.map, parts.codec.flex, parts.sink);
  TakeFlexEntryValues(parts.map, parts.codec.flex);
}

int DrawFlexMainScreen(const ScreenParts& parts, ScreenContext& screen, FlexCursor& cursor) {
  Flex f(parts, screen, cursor);
  screen.screenItems = f.slots;
  DrawTitleLine(parts);
  if (f.wide()) {
    // Keeps the last page full where possible, and gives 0 when all slots fit on one page.
    cursor.top = std::clamp(cursor.top, 0, std::max(0, f.count() - kFlexPageSlots));
    DrawScreen16(f);
  } else {
    DrawScreen4(f);
  }
  DrawFrequencyList(parts, screen.frequencyPanel);
  DrawFlexErmesBar(parts);
  // Comes last, because drawing the rows paints them in the list colour and would wipe out the
  // cursor.
  f.Highlight(true);
  return f.count();
}

FlexKeyEffect FlexMainKey(const ScreenParts& parts, ScreenContext& screen, FlexCursor& cursor, uint16_t k) {
  // The key handlers index the slot list with cursor.slot, which an empty list could not satisfy.
  if (FlexSlots(parts.map).empty()) return FlexKeyEffect::Shown;
  Flex f(parts, screen, cursor);
  const bool wide = f.wide();
  switch (k) {
    case key::Tab: return Tab(f);
    case key::Enter: return wide ? Enter16(f) : Enter4(f);
    case key::Left:
    case key::Right: return wide ? LeftRight16(f, k == key::Right) : LeftRight4(f, k == key::Right);
    case key::Up:
    case key::Down: return wide ? UpDown16(f, k == key::Down) : UpDown4(f, k == key::Down);
    default: return FlexKeyEffect::Shown;
  }
}

}  // namespace korv
