#pragma once
// Changing one POCSAG address: the range prompt, the 7-digit field with Inc/Dec stepping,
// the sub-address letter, the display question and the re-encoding of all addresses.
#include <cstdint>
#include <string>

#include "app/kit/address_choice.h"
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"
#include "ui/field_editor.h"

namespace korv {

struct Ui;

inline constexpr int kAddressFieldWidth = 7;

// Edits the address on list slot `slot`: Closed or Escaped.
EditEnd AddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef entry, bool wasSet, int slot);

// How the address field ended: Enter (13), Esc (27), or another key that ends a field
// still holding the fresh digits (Inc, Dec, a function key).
enum class [[nodiscard]] AddressFieldEnd { Entered, Escaped, OtherKey };
// The 7-character address field at (x, y). `text` is edited in place; `incDecStep` counts
// Inc minus Dec steps since the field opened (reset on Esc).
AddressFieldEnd AddressField(const ScreenParts& parts, std::string& text, int x, int y, long hi, long lo,
                             int32_t& incDecStep);

// The " Sub Address " chooser: Closed (the letter appended to the value text) or Escaped.
EditEnd SubAddressBox(Ui& ui, FunctionEntry& entry, int startLetter, int32_t& incDecStep);

// The address fields' Inc keys (F6, Up) and Dec keys (F7, Down).
bool IsInc(uint16_t k);
bool IsDec(uint16_t k);
// One Inc or Dec step of `step` inside [lo, hi], wrapping from hi to lo and back; a value
// outside the range stays.
long IncDecValue(long v, bool inc, long lo, long hi, long step);

// The "Address Display" question for the address or capcode `entry`, in a window at
// column 5, row `row`. Yes or No is stored in the slot's AddressDisplayFlag (Yes only
// where the slot has a display entry); Escaped stores nothing.
YesNo AskAddressDisplay(RomMap& map, Ui& ui, EntryRef entry, int row);

// "Input ID Error !!" window; any key closes it.
void InputIdErrorBox(Ui& ui);

}  // namespace korv
