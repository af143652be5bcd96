#pragma once
// The POCSAG address list (models without areas; the area screen shares its box and
// rows) and its row cursor.
#include <string>
#include <string_view>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/rommap.h"

namespace korv {

struct Ui;

// Address entries (ADDRESS, ADDRESSMA) of the address section in map order.
std::vector<EntryRef> PocsagAddressEntries(const RomMap& map);
// The address digits of a value text (an ADDRESSMA text without its letter).
std::string AddressDigitsText(const FunctionEntry& entry);

// The box of columns 1..35, rows 2..17 with the "Item", "Address" and "Sub" heads.
void DrawPocsagAddressBox(Ui& ui);
// List row `index` (screen row 5 + index) of screen.screenItems; applies the range rule
// (an address outside its range becomes "No Function").
void DrawPocsagAddressRow(const ScreenParts& parts, const ScreenContext& screen, int index);
// The Item column of list row y (from column 2, over the row's width): the display text,
// double quotes as blanks, cut to 12 characters.
void DrawListItemTitle(Ui& ui, const FunctionEntry& entry, int y);
// The first 12 rows of screen.screenItems, painted 0x70 over the list's width.
void DrawPocsagAddressRows(const ScreenParts& parts, const ScreenContext& screen);
// The "*" / "-" display mark of list slot `slot` at column 25.
void ShowAddressDisplayMark(const ScreenParts& parts, const ScreenContext& screen, int slot);
// Title, box, frequency list, rows and bar: the number of address entries (all of them).
int PocsagAddressScreen(const ScreenParts& parts, ScreenContext& screen);

// The address box, which the ERMES list draws as well: its left column, a row's Address
// and Sub (ERMES: letter) columns, and the width of a row painted in the list attribute.
inline constexpr int kAddressBoxX = 1;
inline constexpr int kAddressTextX = 17;
inline constexpr int kSubLetterX = 32;
inline constexpr int kRowTextWidth = 33;

// The row cursor: the Item cell (column 2, 13 cells) of the current row in 0x07.
inline constexpr int kItemCellX = 2;
inline constexpr int kItemCellWidth = 13;
inline constexpr int kAddressCellX = 16;
void ShowRowCursor(Ui& ui, int row, bool on);

}  // namespace korv
