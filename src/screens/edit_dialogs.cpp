// The small pop-ups the main screens share: the address edit choice, Quit, File,
// INC/DEC MODE and the edit menu.
#include <string>

#include "RWROM/decode.h"
#include "RWROM/forget_address.h"
#include "RWROM/pocsag_addresses.h"
#include "control/session.h"
#include "datafile/save_dialog.h"
#include "flex/flex_rules.h"
#include "flex/flex_slot_editor.h"
#include "screens/address_editor.h"
#include "screens/ermes_address_editor.h"
#include "screens/main_screen.h"
#include "screens/pocsag_address_screen.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

// The Quit, File and INC/DEC MODE boxes share one geometry: a window at (7, 19), 18 wide,
// with two 6-cell choices at window column + 2 and + 10.
constexpr int kSmallBoxX = 7, kSmallBoxY = 19, kSmallBoxWidth = 18;

// Draws the box through OpenChoiceBox and returns the choice of ChooseTwo: 0 for the left cell, 1
// for the right, negative when neither was taken. The cells start at columns 7 + 2 = 9 and 7 + 10
// = 17 on row 20. The window is still open on return, so each caller closes it before acting on
// the answer.
int SmallChoiceBox(Ui& ui, std::string_view title, std::string_view line, int initial) {
  OpenChoiceBox(ui, kSmallBoxX, kSmallBoxY, kSmallBoxWidth, title, line);
  return ChooseTwo(ui, TwoChoice{kSmallBoxX + 2, kSmallBoxX + 10, kSmallBoxY + 1, 6}, initial);
}

// Start value of a fresh address by its type.
std::string FreshAddressText(const RomMap& map, const FunctionEntry& item) {
  // The digit count follows the entry type: seven zeros plus the letter A for ADDRESSMA, eleven
  // zeros for a capcode. A plain address gets eight zeros when ErmesAddressForm is above 1,
  // because those forms are shown in eight decimal digits, and seven otherwise. Other types keep
  // the text they have.
  switch (item.type) {
    case kTypeAddressMa: return "0000000A";
    case kTypeAddress: return map.ErmesAddressForm > 1 ? "00000000" : "0000000";
    case kTypeCapcode: return "00000000000";
    default: return item.value;
  }
}

// Picks the editor by the map's protocol. The editors share one result convention, kEditClosed or
// kEditEscaped; a map of another protocol counts as escaped, which sends AddressEditChoice back to
// its two choices.
int RunProtocolAddressEditor(Session& session, ScreenContext& screen, EntryRef item, bool wasSet, int slot) {
  if (session.map->protocol == kPocsag) return AddressEditor(session, screen, item, wasSet, slot);
  if (session.map->protocol == kErmes) return ErmesAddressEditor(session, screen, item, wasSet, slot);
  if (session.map->protocol == kFlex) return FlexCapcodeEntry(session, screen, item, wasSet, slot);
  return kEditEscaped;
}

}  // namespace

int AddressEditChoice(Session& session, ScreenContext& screen, EntryRef itemRef, int slot) {
  Ui& ui = session.ui;
  RomMap& map = *session.map;
  FunctionEntry* item = EntryAt(map, itemRef);
  if (item == nullptr) return kEditEscaped;

  int windowRow = 17;
  if (map.protocol == kFlex) windowRow = map.CapcodeE ? 14 : 11;
  BlankKeyBar(ui);
  const bool editOnly = map.protocol == kErmes && slot == 0;  // the first ERMES address cannot be cleared
  if (editOnly) {
    OpenWindow(ui, 3, windowRow, 15, 3, attr::Popup);
    PutText(ui, "  Edit Data  ", 4, windowRow + 1, attr::List);
  } else {
    OpenWindow(ui, 3, windowRow, 28, 3, attr::Popup);
    PutText(ui, "  Edit Data   No Function ", 4, windowRow + 1, attr::List);
  }
  const TwoChoice cells{5, 18, windowRow + 1, 11};
  const bool wasSet = AddressSet(*item);

  for (;;) {
    int chosen;
    if (editOnly) {
      PaintAttr(ui, cells.firstX, cells.y, cells.width, attr::Normal);
      uint16_t k;
      do k = GetKey(ui);
      while (k != key::Enter && k != key::Esc);
      chosen = k == key::Enter ? 0 : -1;
    } else {
      chosen = ChooseTwo(ui, cells, 0);
    }
    if (chosen < 0) {
      CloseWindow(ui);
      if (!wasSet) item->flags = kEntryAddressUnset;
      return kEditEscaped;
    }
    if (chosen == 1) {
      CloseWindow(ui);
      ForgetAddress(*session.map, session.codec, itemRef, slot);
      return kEditClosed;
    }
    if (!wasSet) item->value = FreshAddressText(map, *item);
    item->flags = kEntryAddressSet;
    const int edited = RunProtocolAddressEditor(session, screen, itemRef, wasSet, slot);
    item = EntryAt(map, itemRef);
    if (edited == kEditClosed) {
      CloseWindow(ui);
      return kEditClosed;
    }
    if (!wasSet && item != nullptr) item->flags = kEntryAddressUnset;
    if (item == nullptr) {
      CloseWindow(ui);
      return kEditEscaped;
    }
  }
}

// Cancel and Esc are treated alike: the key bar is drawn again and the main screen goes on. Only
// OK restores the cursor and ends the program.
MainResult QuitBox(Session& session, const ScreenContext& screen) {
  Ui& ui = session.ui;
  const int chosen = SmallChoiceBox(ui, kTextQuitTitle, kTextOkCancel, 0);
  CloseWindow(ui);
  if (chosen == 0) {
    NormalCursor(ui);
    return kMainEndProgram;
  }
  DrawMainBar(session, screen);
  return kMainStay;
}

// The box is closed before the save or load dialog opens. The result 1 means that the operation
// succeeded; -1 covers Esc as well as an operation that did not succeed.
int FileBox(Session& session) {
  Ui& ui = session.ui;
  const int chosen = SmallChoiceBox(ui, " File SAVE/LOAD ", "  SAVE    LOAD  ", 0);
  CloseWindow(ui);
  if (chosen == 0) return SaveDataFromScreen(session) ? 1 : -1;
  if (chosen == 1) return LoadDataFromScreen(session) ? 1 : -1;
  return -1;
}

// The highlight starts on the mode in force, so Enter alone changes nothing. Esc returns -1 before
// the mode is written.
int IncDecModeBox(Session& session) {
  Ui& ui = session.ui;
  const int chosen =
      SmallChoiceBox(ui, " INC/DEC MODE ", " MODE1    MODE2 ", session.run.incDecMode == kIncDecMode2 ? 1 : 0);
  CloseWindow(ui);
  if (chosen < 0) return -1;
  session.run.incDecMode = chosen == 0 ? kIncDecMode1 : kIncDecMode2;
  return 1;
}

// Returns the index into map.sections of the chosen menu, or -1. Menu n belongs to section n + 1,
// so choosing menu 1 returns 2.
int EditMenu(Session& session, int screenState) {
  Ui& ui = session.ui;
  const RomMap& map = *session.map;
  // The password section's title is left out when the map itself holds the password.
  const bool modelPassword = (map.ModelPasswordState & 1) != 0;
  std::vector<int> shown;  // edit-menu numbers 1..10
  for (int n = 1; n <= map.editMenuCount && n <= kMaxEditMenus; ++n) {
    const bool passwordSection =
        n == map.PasswordMenu || map.sections[static_cast<size_t>(n + 1)].kind == kSlotKindPassword;
    if (!(modelPassword && passwordSection)) shown.push_back(n);
  }

  auto barOnLeaving = [&] {
    if (screenState == kStateEditMenu || screenState == kStateSetDataAgain)
      FunctionKeyBar(session, kBarSetData);
    else
      DrawPocsagBar(session, false, false);
  };
  if (shown.empty()) {
    // Nothing to offer (the password section alone): the menu does not open.
    if (WindowCount(ui) > 0) CloseWindow(ui);
    FunctionKeyBar(session, kBarSetData);
    return -1;
  }

  BlankKeyBar(ui);
  const int count = static_cast<int>(shown.size());
  // The height is the two border lines, the heading and one row per title. With four titles the
  // window takes rows 3 to 9 and the titles rows 5 to 8.
  OpenWindow(ui, 16, 3, 38, 3 + count, attr::Popup);
  PutText(ui, "                MENU               ", 17, 4, attr::Popup);
  for (int i = 0; i < count; ++i) {
    const std::string& title = map.sections[static_cast<size_t>(shown[static_cast<size_t>(i)] + 1)].title;
    PutText(ui, title.substr(0, 32), 18, 5 + i, attr::Popup);
    PaintAttr(ui, 17, 5 + i, 36, attr::List);
  }
  int current = 0;
  PaintAttr(ui, 17, 5, 36, attr::Normal);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Up || k == key::Down) {
      const int next = k == key::Up ? current - 1 : current + 1;
      // The highlight stops at both ends instead of wrapping.
      if (next < 0 || next >= count) continue;
      PaintAttr(ui, 17, 5 + current, 36, attr::List);
      current = next;
      PaintAttr(ui, 17, 5 + current, 36, attr::Normal);
    } else if (k == key::Enter) {
      CloseWindow(ui);
      // The highlighted row is translated through shown, because a hidden password section makes
      // row numbers and menu numbers differ.
      return shown[static_cast<size_t>(current)] + 1;
    } else if (k == key::Esc) {
      CloseWindow(ui);
      barOnLeaving();
      return -1;
    }
  }
}

}  // namespace korv
