#pragma once
// Changing one ERMES address: the range prompt in the model's address form, the field
// with its Inc/Dec stepping, and the batch rules that keep a pager's addresses in one
// batch (the second address follows the basic one; a multi-address model refuses an
// address of another batch).
#include <cstdint>
#include <string>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"
#include "ui/field_editor.h"

namespace korv {

// Edits the address on list slot `slot`: Closed or Escaped.
EditEnd ErmesAddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef entry, bool wasSet, int slot);

// The `digits`-character address field at (x, y): Entered or Escaped. `text` is edited in
// place and left in the form's radix; Inc and Dec step by 1, or by 4 in the TOKYO forms,
// wrapping from hi to lo and back. `incDecStep` counts Inc minus Dec steps since the
// field opened (reset on Esc).
FieldEnd ErmesAddressField(const ScreenParts& parts, std::string& text, int x, int y, long hi, long lo, int digits,
                           int32_t& incDecStep);

}  // namespace korv
