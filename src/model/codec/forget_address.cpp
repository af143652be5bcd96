#include "model/codec/forget_address.h"

#include <vector>

#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/protocol_traits.h"

namespace korv {

namespace {

void ClearAddress(FunctionEntry& e) {
  e.flags = kEntryAddressUnset;
  e.value.clear();
}

}  // namespace

void ForgetAddress(RomMap& map, CodecTables& tables, EntryRef itemRef, int slot) {
  if (FunctionEntry* item = EntryAt(map, itemRef)) ClearAddress(*item);
  if (const int display = DisplaySlotOfAddress(map, itemRef); display >= 0)
    map.AddressDisplayFlag[static_cast<size_t>(display)] = 0;
  if (slot < 0) return;
  const size_t j = static_cast<size_t>(slot);
  FlexTables& flex = tables.flex;
  if (j < flex.CapcodeLetter.size()) flex.CapcodeLetter[j] = 0;
  if (TraitsOf(map).capcodes && j < flex.TYPE.size()) {
    if (map.CapcodeE) {
      flex.FRAME[j] = 0;
      flex.GRP_F[j] = 0;
    }
    if (flex.TYPE[j] != 0) {
      flex.TYPE[j] = 0;
      // Without room for long capcodes in every slot, the pair's second slot goes too.
      const std::vector<EntryRef> slots = FlexSlots(map);
      if (!map.LongCapcodes && j + 1 < slots.size() && j + 1 < flex.TYPE.size()) {
        if (FunctionEntry* next = EntryAt(map, slots[j + 1])) ClearAddress(*next);
        flex.CapcodeLetter[j + 1] = 0;
        flex.TYPE[j + 1] = 0;
      }
    }
  }
  ErmesBatchState& ermes = tables.ermes;
  if (TraitsOf(map).batchAddresses && map.ErmesAddressHD && j < ermes.BatchTable.size()) {
    ermes.BatchTable[j] = 0;
    ermes.SlotValid = static_cast<uint16_t>(ermes.SlotValid & ~(1u << j));
  }
}

}  // namespace korv
