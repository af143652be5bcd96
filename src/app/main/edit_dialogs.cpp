// The small pop-ups of the main screen's keys: Quit, File, INC/DEC MODE and the edit
// menu.
#include "app/main/edit_dialogs.h"

#include <string>

#include "app/files/save_dialog.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/protocol_screens.h"
#include "app/kit/session.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "model/codec/decode.h"
#include "model/codec/forget_address.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

// The Quit, File and INC/DEC MODE boxes share one geometry: a window at (7, 19), 18 wide,
// with two 6-cell choices at window column + 2 and + 10.
constexpr int kSmallBoxX = 7, kSmallBoxY = 19, kSmallBoxWidth = 18;

TwoChoiceEnd SmallChoiceBox(Ui& ui, std::string_view title, std::string_view line, int initial) {
  OpenChoiceBox(ui, kSmallBoxX, kSmallBoxY, kSmallBoxWidth, title, line);
  return ChooseTwo(ui, TwoChoice{kSmallBoxX + 2, kSmallBoxX + 10, kSmallBoxY + 1, 6}, initial);
}

}  // namespace

MainResult QuitBox(const ScreenParts& parts, const ScreenContext& screen) {
  Ui& ui = parts.ui;
  const TwoChoiceEnd chosen = SmallChoiceBox(ui, kTextQuitTitle, kTextOkCancel, 0);
  CloseWindow(ui);
  if (chosen == TwoChoiceEnd::First) {
    NormalCursor(ui);
    return kMainEndProgram;
  }
  DrawMainBar(parts, screen);
  return kMainStay;
}

bool FileBox(const ScreenParts& parts) {
  Ui& ui = parts.ui;
  const TwoChoiceEnd chosen = SmallChoiceBox(ui, " File SAVE/LOAD ", "  SAVE    LOAD  ", 0);
  CloseWindow(ui);
  if (chosen == TwoChoiceEnd::First) return SaveDataFromScreen(parts);
  if (chosen == TwoChoiceEnd::Second) return LoadDataFromScreen(parts);
  return false;
}

bool IncDecModeBox(Ui& ui, int& incDecMode) {
  const TwoChoiceEnd chosen =
      SmallChoiceBox(ui, " INC/DEC MODE ", " MODE1    MODE2 ", incDecMode == kIncDecMode2 ? 1 : 0);
  CloseWindow(ui);
  if (chosen == TwoChoiceEnd::Escaped) return false;
  incDecMode = chosen == TwoChoiceEnd::First ? kIncDecMode1 : kIncDecMode2;
  return true;
}

int EditMenu(const ScreenParts& parts, ScreenState screenState) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  // The password section's title is left out when the map itself holds the password.
  const bool modelPassword = (map.ModelPasswordState & 1) != 0;
  std::vector<int> shown;  // edit-menu numbers 1..10
  for (int n = 1; n <= map.editMenuCount && n <= kMaxEditMenus; ++n) {
    const bool passwordSection =
        n == map.PasswordMenu || map.sections[static_cast<size_t>(n + 1)].kind == kSlotKindPassword;
    if (!(modelPassword && passwordSection)) shown.push_back(n);
  }

  auto barOnLeaving = [&] {
    if (screenState == ScreenState::EditMenu || screenState == ScreenState::SetDataAgain)
      FunctionKeyBar(parts, kBarSetData);
    else
      DrawPocsagBar(parts, false, false);
  };
  if (shown.empty()) {
    // Nothing to offer (the password section alone): the menu does not open.
    if (WindowCount(ui) > 0) CloseWindow(ui);
    FunctionKeyBar(parts, kBarSetData);
    return -1;
  }

  BlankKeyBar(ui);
  const int count = static_cast<int>(shown.size());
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
      if (next < 0 || next >= count) continue;
      PaintAttr(ui, 17, 5 + current, 36, attr::List);
      current = next;
      PaintAttr(ui, 17, 5 + current, 36, attr::Normal);
    } else if (k == key::Enter) {
      CloseWindow(ui);
      return shown[static_cast<size_t>(current)] + 1;
    } else if (k == key::Esc) {
      CloseWindow(ui);
      barOnLeaving();
      return -1;
    }
  }
}

}  // namespace korv
