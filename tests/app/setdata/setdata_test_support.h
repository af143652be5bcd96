#pragma once
// A Set Data editor over a cell screen, a hand-built map section and fake main-screen,
// dialog and link operations that record their calls.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/kit/session.h"
#include "app/setdata/set_data.h"
#include "model/rommap/rommap.h"
#include "platform/clock.h"
#include "tests/ui/ui_test_support.h"

namespace korv::test {

inline DataChoice Choice(std::string label, std::string value, uint16_t kind = kChoiceSingle) {
  return DataChoice{std::move(label), std::move(value), kind};
}

// An entry with a value buffer; flag 1 follows from the choices, `flags` adds the rest.
inline FunctionEntry Entry(std::string display, uint16_t type, std::string value, std::vector<DataChoice> choices,
                           uint16_t flags = kEntryValueText, uint16_t length = 0) {
  FunctionEntry e;
  e.key = display;
  e.display = std::move(display);
  e.type = type;
  e.value = std::move(value);
  e.choices = std::move(choices);
  e.flags = static_cast<uint16_t>(flags | (e.choices.empty() ? 0 : kEntryHasChoices));
  e.valueLength = length;
  e.valueSize = static_cast<uint16_t>(length + 10);
  return e;
}

inline std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

struct EditorFixture : UiFixture, SetDataHost {
  static constexpr int kSlot = 2;
  VirtualClock clock;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session{ui, clock, map, image, codec};
  int editSection = -1;
  SetDataContext ctx{session, editSection, *this};

  int menuAnswer = -1;
  std::deque<ConfirmChoice> confirmAnswers;  // one per Default dialog; CANCEL when none is left
  int confirmCalls = 0;
  std::vector<int> bars;
  std::vector<std::string> passwordChoices;  // values passed to SetPagerPassword
  std::deque<SetPasswordResult> setPasswordAnswers;        // one per call; setPasswordAnswer when none is left
  SetPasswordResult setPasswordAnswer = SetPasswordResult::Set;
  int clearCalls = 0;
  NewPasswordResult clearAnswer = NewPasswordResult::Accepted;
  std::vector<std::string> retryTexts;
  // Called by ConfirmDefault when it answers Ok: what the reloaded map holds.
  std::function<void()> reload;

  EditorFixture() {
    map.protocol = kPocsag;
    Section().kind = kSlotKindListed;
    Section().title = "SYSTEM FUNCTION";
    Section().entries.reserve(64);  // tests keep references to the entries they add
  }

  // The fake main screen, dialog and link: each records its call.
  int EditMenu() override { return menuAnswer; }
  void FunctionKeyBar(int bar) override { bars.push_back(bar); }
  ConfirmChoice ConfirmDefault() override {
    ++confirmCalls;
    ConfirmChoice answer = ConfirmChoice::Cancelled;
    if (!confirmAnswers.empty()) {
      answer = confirmAnswers.front();
      confirmAnswers.pop_front();
    }
    if (answer == ConfirmChoice::Ok) {
      OpenWindow(ui, 7, 19, 24, 3, attr::Popup);  // the dialog leaves its window open on OK
      if (reload) reload();
    }
    return answer;
  }
  SetPasswordResult SetPagerPassword(const DataChoice& c) override {
    passwordChoices.push_back(c.value);
    if (setPasswordAnswers.empty()) return setPasswordAnswer;
    const SetPasswordResult answer = setPasswordAnswers.front();
    setPasswordAnswers.pop_front();
    return answer;
  }
  NewPasswordResult SendClearedPassword() override {
    ++clearCalls;
    return clearAnswer;
  }
  void RetryWindow(std::string_view text) override { retryTexts.emplace_back(text); }

  FunctionSection& Section() { return map.sections[kSlot]; }
  FunctionEntry& Add(FunctionEntry e) {
    Section().entries.push_back(std::move(e));
    return Section().entries.back();
  }
  FunctionEntry& At(size_t i) { return Section().entries[i]; }

  ScreenState Edit(std::initializer_list<uint16_t> codes, int section = kSlot) {
    Keys(codes);
    return SetDataEditor(ctx, section);
  }
  void Type(std::string_view text) { keys.script.PushText(text); }

  // The screen as it stood when the i-th key was asked for (negative: from the end).
  const CellScreen& Snap(int i) const {
    return keys.snaps[static_cast<size_t>(i < 0 ? static_cast<int>(keys.snaps.size()) + i : i)];
  }
  static std::string ListRow(const CellScreen& s, int row) { return s.Row(6 + row, 5, 70); }
  static std::string ChoiceRow(const CellScreen& s) { return s.Row(20, 5, 70); }
  static bool RowHighlighted(const CellScreen& s, int row) { return s.At(5, 6 + row).attr == attr::Normal; }
  // The selected cell of the choice line (its label painted 0x07), -1 none.
  static int SelectedCell(const CellScreen& s) {
    for (int c = 0; c < 3; ++c)
      if (s.At(5 + 2 + 24 * c, 20).attr == attr::Normal) return c;
    return -1;
  }
  // Which list row is highlighted, -1 none.
  static int CursorRow(const CellScreen& s) {
    for (int r = 0; r < 12; ++r)
      if (RowHighlighted(s, r)) return r;
    return -1;
  }
};

}  // namespace korv::test
