// Changing one POCSAG address.
#include "app/pocsag/address_editor.h"

#include <cstdio>

#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "link/line/link_screens.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "ui/box_lines.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr std::string_view kFreshDigits = "0000000";


void ShowAddressText(Ui& ui, const std::string& text, int x, int y, uint8_t a) {
  std::string shown = text.substr(0, kAddressFieldWidth);
  shown.resize(kAddressFieldWidth, ' ');
  PutText(ui, shown, x, y, a);
}

long ReadAddressText(std::string_view text) {
  long v = 0;
  return ParseDecimal(text, v) ? v : 0;
}

}  // namespace

bool IsInc(uint16_t k) { return k == key::F6 || k == key::Up; }
bool IsDec(uint16_t k) { return k == key::F7 || k == key::Down; }

long IncDecValue(long v, bool inc, long lo, long hi, long step) {
  if (inc) return v < hi ? v + step : v == hi ? lo : v;
  return v > lo ? v - step : v == lo ? hi : v;
}

YesNo AskAddressDisplay(RomMap& map, Ui& ui, EntryRef entry, int row) {
  OpenWindow(ui, 5, row, 28, 3, attr::Popup);
  PutText(ui, "Address Display", 12, row, attr::Popup);
  PutText(ui, "     Yes           No     ", 6, row + 1, attr::List);
  // Yes switches the digits on only where the address has a display entry.
  const int display = DisplaySlotOfAddress(map, entry);
  uint16_t* flag = display >= 0 ? &map.AddressDisplayFlag[static_cast<size_t>(display)] : nullptr;
  const YesNo answer = AddressDisplayBox(ui, flag != nullptr ? *flag : 0, 7, row + 1);
  if (answer != YesNo::Escaped && flag != nullptr) *flag = answer == YesNo::Yes ? 1 : 0;
  return answer;
}

void InputIdErrorBox(Ui& ui) {
  ErrorNotice(ui, 1, 7, {"Input ID Error !!", kTextHitAnyKey, "Please Try again to set ID !!"});
}

namespace {

// Ends the field with key k, the text shown once more in the list attribute. The Inc/Dec
// bar goes with the field: the pop-ups that follow do not step.
AddressFieldEnd EndField(Ui& ui, const std::string& text, int x, int y, uint16_t k) {
  ShowAddressText(ui, text, x, y, attr::List);
  BlankKeyBar(ui);
  if (k == key::Enter) return AddressFieldEnd::Entered;
  return k == key::Esc ? AddressFieldEnd::Escaped : AddressFieldEnd::OtherKey;
}

// Typing over the field: a new 7-place text led by `first`, an underscore as the cursor.
// Ends with Enter (text = the typed places, the rest blanks), Esc or an Inc/Dec key (the
// typed characters dropped, text as it was).
uint16_t TypeAddress(Ui& ui, std::string& text, int x, int y, uint16_t first) {
  BlankKeyBar(ui);
  std::string work(kAddressFieldWidth, ' ');
  work[0] = first < 0x20 ? ' ' : static_cast<char>(first);
  size_t cursor = 1;
  for (;;) {
    std::string shown = work;
    if (cursor < shown.size()) shown[cursor] = '_';
    ShowAddressText(ui, shown, x, y, attr::Normal);
    const uint16_t k = GetKey(ui);
    if (k == key::Enter) {
      text = work;
      return k;
    }
    if (k == key::Esc || IsInc(k) || IsDec(k)) return k;
    if (k == key::Backspace || k == key::Left || k == key::Delete) {
      // A place backed over is erased, so what is shown is what Enter keeps.
      if (cursor > 0) work[--cursor] = ' ';
    } else if (k >= 0x20 && k < 0x100 && cursor < work.size()) {
      work[cursor++] = static_cast<char>(k);
    }
  }
}

// Inc/Dec stepping from key k on: only Inc, Dec, Enter and Esc count. Returns Enter or Esc.
uint16_t StepAddress(Ui& ui, std::string& text, int x, int y, uint16_t k, long lo, long hi, int32_t& incDecStep) {
  for (;;) {
    if (IsInc(k) || IsDec(k)) {
      text = std::to_string(IncDecValue(ReadAddressText(text), IsInc(k), lo, hi, 1));
      incDecStep += IsInc(k) ? 1 : -1;
    }
    ShowAddressText(ui, text, x, y, attr::Normal);
    k = GetKey(ui);
    if (k == key::Enter || k == key::Esc) return k;
  }
}

}  // namespace

AddressFieldEnd AddressField(const ScreenParts& parts, std::string& text, int x, int y, long hi, long lo,
                             int32_t& incDecStep) {
  Ui& ui = parts.ui;
  incDecStep = 0;
  for (;;) {  // (re)start with the text as it was
    const std::string copy = text;
    const bool fresh = copy == kFreshDigits;
    ShowAddressText(ui, text, x, y, attr::Normal);
    if (!fresh) FunctionKeyBar(parts, kBarIncDec);
    HideCursor(ui);
    auto revert = [&] {
      text = copy;
      incDecStep = 0;
    };

    uint16_t k;
    do k = GetKey(ui);
    while (k == 0);

    if (k < 0x100 && k != key::Enter && k != key::Esc) {
      k = TypeAddress(ui, text, x, y, k);
      if (k == key::Esc) {
        revert();
        continue;
      }
      if (k == key::Enter) return EndField(ui, text, x, y, k);
      // An Inc or Dec key: handled below with the text as it was, its bar back.
      if (!fresh) FunctionKeyBar(parts, kBarIncDec);
    }
    if (k == key::Enter) return EndField(ui, text, x, y, k);
    if (k == key::Esc) {
      revert();
      return EndField(ui, text, x, y, k);
    }
    if (fresh) {
      if (IsInc(k) || IsDec(k) || k >= 0x100) return EndField(ui, text, x, y, k);
      continue;
    }
    if (!IsInc(k) && !IsDec(k)) continue;  // other keys do not end a field that holds an address
    if (StepAddress(ui, text, x, y, k, lo, hi, incDecStep) == key::Enter) return EndField(ui, text, x, y, key::Enter);
    revert();
  }
}

EditEnd SubAddressBox(Ui& ui, FunctionEntry& entry, int startLetter, int32_t& incDecStep) {
  OpenWindow(ui, 10, 20, 15, 4, attr::Popup);
  PutText(ui, " Sub Address ", 11, 21, attr::Popup);
  PutText(ui, " A  B  C  D  ", 11, 22, attr::List);
  int letter = startLetter >= 0 && startLetter <= 3 ? startLetter : 0;
  auto cellX = [](int l) { return 12 + 3 * l; };
  PaintAttr(ui, cellX(letter), 22, 1, attr::Normal);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if ((k == key::Left && letter > 0) || (k == key::Right && letter < 3)) {
      PaintAttr(ui, cellX(letter), 22, 1, attr::List);
      letter += k == key::Left ? -1 : 1;
      PaintAttr(ui, cellX(letter), 22, 1, attr::Normal);
    } else if (k == key::Enter) {
      entry.value.push_back(static_cast<char>('A' + letter));
      CloseWindow(ui);
      return EditEnd::Closed;
    } else if (k == key::Esc) {
      incDecStep = 0;
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
  }
}

EditEnd AddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef ref, bool wasSet, int slot) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FunctionEntry* entry = EntryAt(map, ref);
  if (entry == nullptr) return EditEnd::Escaped;
  const AddressRange range = PocsagAddressRange(*entry);
  OpenWindow(ui, 4, 18, 32, 3, attr::Popup);
  char prompt[64];
  std::snprintf(prompt, sizeof prompt, "Data(%07ld~%07ld):", range.lo, range.hi);
  PutText(ui, prompt, 5, 19, attr::Popup);

  std::string edit;
  int startLetter = 0;
  if (entry->type == kTypeAddressMa) {
    edit = AddressDigitsText(*entry);
    startLetter = static_cast<int>(PocsagFunctionOf(*entry));
  } else if (entry->type == kTypeAddress) {
    edit = entry->value;
  }
  // The whole old value (an ADDRESSMA text keeps its letter) for putting back.
  const std::string oldValue = entry->value;
  bool accepted = false;
  int32_t incDecStep = 0;
  // A refused or escaped change: a new address is no address again, a set one gets its
  // old text back.
  auto undo = [&] {
    if (!wasSet) entry->flags = kEntryAddressUnset;
    else entry->value = oldValue;
  };

  for (;;) {
    const AddressFieldEnd k = AddressField(parts, edit, 27, 19, range.hi, range.lo, incDecStep);
    if (k == AddressFieldEnd::Escaped) {
      if (accepted) entry->value = oldValue;
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    if (k != AddressFieldEnd::Entered) continue;

    if (edit.size() > static_cast<size_t>(kAddressFieldWidth)) edit.resize(kAddressFieldWidth);
    long v = 0;
    if (!ParseDecimal(edit, v) || v < range.lo || v > range.hi) {
      InputIdErrorBox(ui);
      continue;
    }
    accepted = true;
    PutText(ui, edit, 27, 19, attr::Popup);
    entry->value = edit.substr(0, kAddressFieldWidth);
    if (entry->type == kTypeAddressMa) {
      if (SubAddressBox(ui, *entry, startLetter, incDecStep) != EditEnd::Closed) {
        undo();
        continue;
      }
    }
    // The entry is being set: encode it as set.
    entry->flags = kEntryAddressSet;
    PropagateIncDec(map, ref, incDecStep, parts.run.incDecMode);
    if (EncodePocsagAddresses(map, parts.image, parts.run.multiGroup, parts.sink) == EncodeResult::Stopped) {
      accepted = false;
      undo();
    } else {
      entry->flags = kEntryAddressSet;
    }

    if (map.DisplayCodes && AddressSet(*entry) && accepted) {
      if (AskAddressDisplay(map, ui, ref, 19) == YesNo::Escaped) continue;
      ShowAddressDisplayMark(parts, screen, slot);
    }
    CloseWindow(ui);
    return EditEnd::Closed;
  }
}

}  // namespace korv
