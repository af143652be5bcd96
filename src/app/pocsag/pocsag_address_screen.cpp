// The POCSAG address list.
#include "app/pocsag/pocsag_address_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/frequency/frequency_list.h"
#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "model/pocsag/pocsag_addresses.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr int kMarkX = 25;

}  // namespace

std::vector<EntryRef> PocsagAddressEntries(const RomMap& map) { return AddressEntries(map); }

std::string AddressDigitsText(const FunctionEntry& entry) {
  std::string text = entry.value;
  if (entry.type == kTypeAddressMa && !text.empty()) text.pop_back();
  return text;
}

void DrawPocsagAddressBox(Ui& ui) {
  ColumnBox(ui, kAddressBoxX, kListFirstRow - 3, {13, 19}, kListRows);
  PutText(ui, "Item", 6, 3, attr::Popup);
  PutText(ui, "Address", 18, 3, attr::Popup);
  PutText(ui, "Sub", 31, 3, attr::Popup);
}

void ShowAddressDisplayMark(const ScreenParts& parts, const ScreenContext& screen, int slot) {
  const RomMap& map = parts.map;
  if (!map.DisplayCodes || slot < 0 || slot >= static_cast<int>(screen.screenItems.size())) return;
  const EntryRef ref = screen.screenItems[static_cast<size_t>(slot)];
  const FunctionEntry* entry = EntryAt(map, ref);
  if (entry == nullptr || !AddressSet(*entry)) return;
  const int k = DisplaySlotOfAddress(map, ref);
  const bool on = k >= 0 && map.AddressDisplayFlag[static_cast<size_t>(k)] != 0;
  PutText(parts.ui, on ? "*" : "-", kMarkX, kListFirstRow + slot, attr::List);
}

void DrawListItemTitle(Ui& ui, const FunctionEntry& entry, int y) {
  std::string title = entry.display;
  std::replace(title.begin(), title.end(), '"', ' ');
  if (title.size() > 12) title.resize(12);
  char line[64];
  std::snprintf(line, sizeof line, " %-12s                    ", title.c_str());
  PutText(ui, line, kItemCellX, y, attr::List);
}

void DrawPocsagAddressRow(const ScreenParts& parts, const ScreenContext& screen, int index) {
  if (index < 0 || index >= static_cast<int>(screen.screenItems.size())) return;
  FunctionEntry* entry = EntryAt(parts.map, screen.screenItems[static_cast<size_t>(index)]);
  if (entry == nullptr) return;
  Ui& ui = parts.ui;
  const int y = kListFirstRow + index;
  DrawListItemTitle(ui, *entry, y);

  const std::string cell = PocsagAddressCell(*entry);
  if (cell.empty() && AddressSet(*entry)) entry->flags = kEntryAddressUnset;  // outside its range: no address
  if (cell.empty()) {
    PutText(ui, kTextNoFunction, kAddressTextX, y, attr::List);
  } else {
    PutText(ui, cell, kAddressTextX, y, attr::List);
    ShowAddressDisplayMark(parts, screen, index);
  }
  if (entry->type == kTypeAddressMa) PutText(ui, std::string(1, SubAddressLetter(*entry)), kSubLetterX, y, attr::List);
}

void DrawPocsagAddressRows(const ScreenParts& parts, const ScreenContext& screen) {
  const int shown = std::min<int>(static_cast<int>(screen.screenItems.size()), kListRows);
  for (int i = 0; i < shown; ++i) DrawPocsagAddressRow(parts, screen, i);
  for (int row = kListFirstRow; row < kListFirstRow + kListRows; ++row)
    PaintAttr(parts.ui, kItemCellX, row, kRowTextWidth, attr::List);
}

void ShowRowCursor(Ui& ui, int row, bool on) {
  PaintAttr(ui, kItemCellX, kListFirstRow + row, kItemCellWidth, on ? attr::Normal : attr::List);
}

int PocsagAddressScreen(const ScreenParts& parts, ScreenContext& screen) {
  std::vector<EntryRef> refs = PocsagAddressEntries(parts.map);
  const int all = static_cast<int>(refs.size());
  if (refs.size() > static_cast<size_t>(kMaxScreenItems)) refs.resize(kMaxScreenItems);
  screen.screenItems = refs;
  DrawTitleLine(parts);
  DrawPocsagAddressBox(parts.ui);
  DrawFrequencyList(parts, screen.frequencyPanel);
  DrawPocsagAddressRows(parts, screen);
  DrawPocsagBar(parts, parts.map.AreaMode, screen.singleArea != 0);
  return all;
}

}  // namespace korv
