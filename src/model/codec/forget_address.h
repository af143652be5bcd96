#pragma once
// "No Function" on an address slot, as the address edit choice gives it: the address
// and what the slot's side tables kept for it. Model logic only, so that the screens
// and a setting changed headless clear an address the same way.
#include "model/codec/decode.h"
#include "model/rommap/rommap.h"

namespace korv {

// The address entry `item`, on list slot `slot` (its place among the protocol's
// address or capcode slots), becomes "No Function": flags 0, value text empty, its
// address display switch off. FLEX clears the slot's letter, a CapcodeE
// slot's frame and group, a long capcode's type and (without LongCapcodes) the pair's
// second slot; ERMES with ErmesAddressHD clears the slot's batch and valid bit.
void ForgetAddress(RomMap& map, CodecTables& tables, EntryRef item, int slot);

}  // namespace korv
