// The band chooser and the frequency input.
#include "app/frequency/frequency_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "link/line/link_screens.h"
#include "model/rommap/frequency_values.h"
#include "model/rommap/reader.h"
#include "ui/box_lines.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr int kFieldWidth = 8;
constexpr int kBandLabelWidth = 18;

std::string Mhz(long double f) { return FormatText("%08.04Lf", f); }

// A band's label: the range label, the text after the sixth comma of the range's
// value (KESTREL's "0" and "1"). A range without one (a model without a frequency
// selector) shows its RANGE line's name instead, so that its bands stay told apart.
std::string BandLabel(const FunctionEntry& entry, const Band& band) {
  const DataChoice& range = entry.choices[static_cast<size_t>(band.range)];
  const std::string label = RangeLabel(range.value);
  return FormatText("%-18.18s", (label.empty() ? range.label : label).c_str());
}

bool IsFieldChar(uint16_t k) { return (k >= '0' && k <= '9') || k == '.'; }

void ShowField(Ui& ui, const std::string& text, int x, int y, uint8_t a, bool cursor) {
  std::string shown = text.substr(0, kFieldWidth);
  if (cursor && shown.size() < static_cast<size_t>(kFieldWidth)) shown.push_back('_');
  shown.resize(kFieldWidth, ' ');
  PutText(ui, shown, x, y, a);
}

}  // namespace

void InputDataError(Ui& ui) {
  ErrorNotice(ui, 40, 10, {"Input Data Error !!", kTextHitAnyKey, "Please Try again to set Data !!"});
}

FieldEnd FrequencyField(Ui& ui, std::string& text, int x, int y, bool& typedBefore, bool& present) {
  const std::string old = text;
  ShowField(ui, typedBefore ? text : std::string(), x, y, attr::Normal, false);
  std::string work;
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Enter || k == key::Esc) {
      ShowField(ui, typedBefore ? text : std::string(), x, y, attr::List, false);
      return k == key::Enter ? FieldEnd::Entered : FieldEnd::Escaped;
    }
    if (IsFieldChar(k)) {
      work.assign(1, static_cast<char>(k));
      present = true;
      break;
    }
    if (k == key::Left || k == key::Right) {
      work.assign(1, ' ');
      break;
    }
  }
  typedBefore = true;
  for (;;) {
    ShowField(ui, work, x, y, attr::Normal, true);
    const uint16_t k = GetKey(ui);
    if (k == key::Enter) {
      text = work;
      ShowField(ui, text, x, y, attr::List, false);
      return FieldEnd::Entered;
    }
    if (k == key::Esc) {
      text = old;
      ShowField(ui, text, x, y, attr::List, false);
      return FieldEnd::Escaped;
    }
    if (k == key::Backspace || k == key::Left || k == key::Delete) {
      if (!work.empty()) work.pop_back();
    } else if (IsFieldChar(k) && work.size() < static_cast<size_t>(kFieldWidth)) {
      work.push_back(static_cast<char>(k));
    }
  }
}

EditEnd EnterFrequency(const ScreenParts& parts, const FrequencyPanel& panel, int slot, const Band& band,
                       FrequencyDialog placement) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FunctionEntry* entry = FrequencyEntry(map, slot);
  FrequencyRange range;
  if (entry == nullptr || !RangeOfChoice(*entry, band.range, range)) return EditEnd::Escaped;
  const bool onMain = placement == FrequencyDialog::MainScreen;
  const int ax = panel.dialogX, ay = panel.dialogY;
  const int winX = onMain ? ax + 1 : ax, winY = onMain ? ay + 1 : ay - 6;
  const int winW = onMain ? 35 : 40;
  const int dispX = onMain ? ax + 2 : ax + 1, dispY = onMain ? ay + 2 : ay - 5;
  const int row = panel.y + 3 + (panel.selected - panel.first);
  const int shownX = onMain ? panel.x + 24 : panel.x + 19, shownY = onMain ? row : panel.y + 3;
  const int markX = onMain ? panel.x + 33 : panel.x + 28;
  const int displaySlot = onMain ? slot : 0;

  OpenWindow(ui, winX, winY, winW, 3, attr::Popup);
  const std::string prompt =
      FormatText(onMain ? "Data(%08.04Lf~%08.04Lf):" : "Frequency(%08.04Lf~%08.04Lf):", range.lo, range.hi);
  PutText(ui, prompt, winX + 1, winY + 1, attr::Popup);
  const int fieldX = winX + 1 + static_cast<int>(prompt.size());

  const bool none = !entry->value.empty() && entry->value[0] == 'N';
  std::string text = Mhz(none ? 0.0L : ReadFrequencyText(*entry));
  bool typedBefore = false, present = false;
  for (;;) {
    if (FrequencyField(ui, text, fieldX, winY + 1, typedBefore, present) == FieldEnd::Escaped) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    if (!present) {
      InputDataError(ui);
      continue;
    }
    const long double f = Round4(std::strtold(text.c_str(), nullptr));
    CounterValues values;
    int used = -1;
    if (!CountersForBand(map, *entry, band, f, values, &used)) {
      InputDataError(ui);
      text.clear();
      continue;
    }
    uint16_t state = FrequencyDisplayWord(map, displaySlot);
    if (map.FrequencyDisplay) {
      OpenWindow(ui, dispX, dispY, 28, 3, attr::Popup);
      PutText(ui, "Frequency Display", dispX + 7, dispY, attr::Popup);
      PutText(ui, "     Yes           No     ", dispX + 1, dispY + 1, attr::List);
      const YesNo answer = AddressDisplayBox(ui, (state & 0x10) ? 1 : 0, dispX + 2, dispY + 1);
      if (answer == YesNo::Escaped) continue;  // back to the input with the text as typed
      if (answer == YesNo::No) state &= 0x01;
      else if (state & 0x01) state |= 0x10;
      SetFrequencyDisplayWord(map, displaySlot, state);
    }
    StoreFrequency(map, slot, f, values, used);
    PutText(ui, Mhz(f), shownX, shownY, attr::List);
    CloseWindow(ui);
    ShowDisplayMark(parts, displaySlot, markX, shownY);
    return EditEnd::Closed;
  }
}

EditEnd ChooseBand(const ScreenParts& parts, FrequencyPanel& panel, int slot) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  const FunctionEntry* entry = FrequencyEntry(map, slot);
  if (entry == nullptr) return EditEnd::Escaped;
  const std::vector<Band> bands = BandsOf(*entry);
  const int count = static_cast<int>(bands.size());
  const int ax = panel.dialogX, ay = panel.dialogY;

  int left = 0, current = 0;
  bool blank = true;  // a slot without a selected range shows empty cells at first
  const FrequencySlot& fs = map.frequencySlots[static_cast<size_t>(slot)];
  if (fs.selectedRange >= 0) {
    blank = false;
    const long double f = ReadFrequencyText(*entry);
    for (int k = 0; k < count; ++k) {
      FrequencyRange r;
      if (!RangeOfChoice(*entry, bands[static_cast<size_t>(k)].range, r) || f < r.lo || f > r.hi) continue;
      if (k >= 1) {
        left = k - 1;
        current = k;
      }
      break;
    }
  }

  OpenWindow(ui, ax, ay, 40, 3, attr::Popup);
  auto draw = [&] {
    for (int cell = 0; cell < 2; ++cell) {
      const int k = left + cell;
      const int x = ax + (cell == 0 ? 2 : 20);
      std::string label(kBandLabelWidth, ' ');
      if (!blank && k < count) label = BandLabel(*entry, bands[static_cast<size_t>(k)]);
      PutText(ui, label, x, ay + 1, k == current ? attr::Normal : attr::List);
    }
  };
  draw();
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Esc) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    if (count == 0) continue;
    if (k == key::Left && current > 0) {
      --current;
      if (current < left) left = current;
    } else if (k == key::Right && current < count - 1) {
      ++current;
      if (current > left + 1) left = current - 1;
    } else if (k == key::Enter) {
      if (EnterFrequency(parts, panel, slot, bands[static_cast<size_t>(current)], FrequencyDialog::MainScreen) ==
          EditEnd::Closed) {
        CloseWindow(ui);
        return EditEnd::Closed;
      }
    } else {
      continue;
    }
    blank = false;
    draw();
  }
}

void ShowDisplayMark(const ScreenParts& parts, int slot, int x, int y) {
  if (!parts.map.FrequencyDisplay) return;
  const bool on = (FrequencyDisplayWord(parts.map, slot) & 0x10) != 0;
  PutText(parts.ui, on ? "*" : "-", x, y, attr::List);
}

}  // namespace korv
