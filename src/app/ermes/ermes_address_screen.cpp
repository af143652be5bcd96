// The ERMES address list.
#include "app/ermes/ermes_address_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/frequency/frequency_list.h"
#include "app/kit/function_key_bar.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "model/ermes/ermes_addresses.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

// SlotValid holds one bit per slot, so slot 3 clears 0x0008. A slot outside 0 to kErmesSlots - 1
// has no bit and is ignored, which also keeps the shift in range.
void ClearSlotValid(const ScreenParts& parts, int slot) {
  if (slot < 0 || slot >= kErmesSlots) return;
  uint16_t& valid = parts.codec.ermes.SlotValid;
  valid = static_cast<uint16_t>(valid & ~(1u << slot));
}

}  // namespace

int ErmesListRows(const RomMap& map) { return map.ErmesAddressHD ? kListRows : 2; }

void DrawErmesAddressRow(const ScreenParts& parts, const ScreenContext& screen, int slot) {
  if (slot < 0 || slot >= static_cast<int>(screen.screenItems.size())) return;
  const RomMap& map = parts.map;
  FunctionEntry* entry = EntryAt(parts.map, screen.screenItems[static_cast<size_t>(slot)]);
  if (entry == nullptr) return;
  Ui& ui = parts.ui;
  const int y = kListFirstRow + slot;
  DrawListItemTitle(ui, *entry, y);

  // An empty cell covers both an entry with no address and a set one whose value gives no text.
  // Only the second needs its flag changed; both print the same text and drop the valid bit.
  const std::string cell = ErmesAddressCell(map, *entry);
  if (cell.empty() && AddressSet(*entry)) entry->flags = kEntryAddressUnset;  // outside its range: no address
  if (cell.empty()) {
    PutText(ui, kTextNoFunction, kAddressTextX, y, attr::List);
    ClearSlotValid(parts, slot);
  } else {
    PutText(ui, cell, kAddressTextX, y, attr::List);
  }
  if (entry->type == kTypeAddressMa) PutText(ui, std::string(1, SubAddressLetter(*entry)), kSubLetterX, y, attr::List);
}

int ErmesAddressScreen(const ScreenParts& parts, ScreenContext& screen) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  std::vector<EntryRef> refs = PocsagAddressEntries(map);
  // Counted before the list is cut to kMaxScreenItems, so the caller learns the full number even
  // when not every entry has a slot.
  const int all = static_cast<int>(refs.size());
  if (refs.size() > static_cast<size_t>(kMaxScreenItems)) refs.resize(kMaxScreenItems);
  screen.screenItems = refs;
  // The batches come before the rows, because a row without an address clears its bit in the same
  // table and a later recompute could undo that.
  ErmesBatchesFromValues(map, parts.codec.ermes);

  DrawTitleLine(parts);
  const int rows = ErmesListRows(map);
  ColumnBox(ui, kAddressBoxX, kListFirstRow - 3, {13, 19}, rows);
  PutText(ui, "Item", 6, 3, attr::Popup);
  PutText(ui, "Address", 18, 3, attr::Popup);
  DrawFrequencyList(parts, screen.frequencyPanel);

  const int shown = std::min(all, rows);
  for (int slot = 0; slot < shown; ++slot) DrawErmesAddressRow(parts, screen, slot);
  // Painted after the text and over every row of the box, so rows without an entry get the list
  // colour too.
  for (int row = kListFirstRow; row < kListFirstRow + rows; ++row) PaintAttr(ui, kItemCellX, row, kRowTextWidth, attr::List);
  DrawFlexErmesBar(parts);
  return all;
}

}  // namespace korv
