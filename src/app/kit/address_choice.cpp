// "Edit Data" / "No Function" over an address entry.
#include "app/kit/address_choice.h"

#include <string>

#include "app/kit/function_key_bar.h"
#include "app/kit/protocol_screens.h"
#include "model/codec/decode.h"
#include "model/codec/forget_address.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/protocol_traits.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

// Start value of a fresh address by its type.
std::string FreshAddressText(const RomMap& map, const FunctionEntry& item) {
  // A type without a case here keeps the value it already has, so the caller's assignment changes
  // nothing for it.
  switch (item.type) {
    case kTypeAddressMa: return "0000000A";
    case kTypeAddress: return map.ErmesAddressForm > 1 ? "00000000" : "0000000";
    case kTypeCapcode: return "00000000000";
    default: return item.value;
  }
}

}  // namespace

// The choice window stays open while the editor runs, so an abandoned edit comes back to the
// choice and only Esc, No Function or an accepted edit ends the loop. The entry goes to the editor
// as a reference, not a pointer, and is looked up again afterwards.
EditEnd AddressEditChoice(const ScreenParts& parts, ScreenContext& screen, EntryRef itemRef, int slot,
                          AddressEditorFn editor) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FunctionEntry* item = EntryAt(map, itemRef);
  if (item == nullptr) return EditEnd::Escaped;

  const ProtocolScreens* row = FindScreens(map.protocol);
  int windowRow = 17;
  if (row != nullptr) windowRow = map.CapcodeE ? row->editChoiceRowCapcodeE : row->editChoiceRow;
  BlankKeyBar(ui);
  const bool editOnly = TraitsOf(map).batchAddresses && slot == 0;  // the basic ERMES address cannot be cleared
  if (editOnly) {
    OpenWindow(ui, 3, windowRow, 15, 3, attr::Popup);
    PutText(ui, "  Edit Data  ", 4, windowRow + 1, attr::List);
  } else {
    OpenWindow(ui, 3, windowRow, 28, 3, attr::Popup);
    PutText(ui, "  Edit Data   No Function ", 4, windowRow + 1, attr::List);
  }
  // The text starts at column 4, so the cells cover columns 5 to 15, Edit Data with a blank on
  // either side, and 18 to 28, exactly No Function.
  const TwoChoice cells{5, 18, windowRow + 1, 11};
  // Must be read before the flags are overwritten below, since it decides whether an abandoned
  // edit goes back to unset.
  const bool wasSet = AddressSet(*item);

  for (;;) {
    TwoChoiceEnd chosen;
    if (editOnly) {
      PaintAttr(ui, cells.firstX, cells.y, cells.width, attr::Normal);
      uint16_t k;
      do k = GetKey(ui);
      while (k != key::Enter && k != key::Esc);
      chosen = k == key::Enter ? TwoChoiceEnd::First : TwoChoiceEnd::Escaped;
    } else {
      chosen = ChooseTwo(ui, cells, 0);
    }
    if (chosen == TwoChoiceEnd::Escaped) {
      CloseWindow(ui);
      if (!wasSet) item->flags = kEntryAddressUnset;
      return EditEnd::Escaped;
    }
    if (chosen == TwoChoiceEnd::Second) {
      CloseWindow(ui);
      ForgetAddress(parts.map, parts.codec, itemRef, slot);
      return EditEnd::Closed;
    }
    if (!wasSet) item->value = FreshAddressText(map, *item);
    // Marked set before the editor runs, and taken back below if the edit of a previously unset
    // address is abandoned.
    item->flags = kEntryAddressSet;
    const EditEnd edited = editor(parts, screen, itemRef, wasSet, slot);
    item = EntryAt(map, itemRef);
    if (edited == EditEnd::Closed) {
      CloseWindow(ui);
      return EditEnd::Closed;
    }
    if (!wasSet && item != nullptr) item->flags = kEntryAddressUnset;
    // Without an entry there is nothing left to choose for; otherwise the loop offers the choice
    // again.
    if (item == nullptr) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
  }
}

}  // namespace korv
