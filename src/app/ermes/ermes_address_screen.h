#pragma once
// The ERMES address list: the address entries in the model's address form, the batch
// of each recomputed from the values, beside the frequency panel.
#include <string>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/ermes/ermes_addresses.h"
#include "model/rommap/rommap.h"

namespace korv {

// List rows of the box: 12 with a multi-address section, else 2 (basic and second).
int ErmesListRows(const RomMap& map);

// The list row of slot `slot` (screen row 5 + slot) of screen.screenItems: an address
// outside its range, or not set, shows "No Function" and loses its flag and its batch's
// valid bit.
void DrawErmesAddressRow(const ScreenParts& parts, const ScreenContext& screen, int slot);

// Title, box, frequency panel, rows and the FLEX/ERMES bar; fills screen.screenItems and
// the batch table. Returns the number of address entries (all of them).
int ErmesAddressScreen(const ScreenParts& parts, ScreenContext& screen);

}  // namespace korv
