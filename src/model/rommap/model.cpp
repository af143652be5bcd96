// Record access and lookups over a loaded RomMap.

#include "model/rommap/reader.h"
#include "platform/text.h"

namespace korv {

std::string_view ItemTypeKeyword(uint16_t code) {
  if (code == kTypeNone) return {};
  for (const ItemTypeRow& row : kItemTypeTable)
    if (row.code == code) return row.keyword;
  return {};
}

bool PoolAlloc(ModelPool& pool, uint32_t size) {
  pool.used += size;
  return pool.used < kPoolLimit;
}

FunctionEntry* EntryAt(RomMap& map, EntryRef ref) {
  if (ref.slot < 0 || ref.slot >= kSectionSlots || ref.index < 0) return nullptr;
  auto& entries = map.sections[static_cast<size_t>(ref.slot)].entries;
  return static_cast<size_t>(ref.index) < entries.size() ? &entries[static_cast<size_t>(ref.index)] : nullptr;
}

const FunctionEntry* EntryAt(const RomMap& map, EntryRef ref) {
  return EntryAt(const_cast<RomMap&>(map), ref);
}

std::string_view EntryItemName(const FunctionEntry& entry) {
  if (!entry.references.empty() && !entry.references[0].empty()) return entry.references[0];
  return entry.key;
}

void ResetRomMap(RomMap& map) { map = RomMap{}; }

int FindItem(const RomMap& map, std::string_view name) {
  for (size_t i = 0; i < map.items.size(); ++i)
    if (map.items[i].name == name) return static_cast<int>(i);
  return -1;
}

EntryRef FindEntryByKey(const RomMap& map, std::string_view key) {
  for (int slot = 0; slot <= kSlotFrequency; ++slot) {
    const FunctionSection& section = map.sections[static_cast<size_t>(slot)];
    if (section.kind != kSlotKindListed) continue;
    for (size_t i = 0; i < section.entries.size(); ++i)
      if (EqualNoCase(section.entries[i].key, key))
        return EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(i)};
  }
  return {};
}

EntryRef FindEntryInSlot(const RomMap& map, int slot, std::string_view key) {
  if (slot < 0 || slot >= kSectionSlots) return {};
  const auto& entries = map.sections[static_cast<size_t>(slot)].entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key == key) return EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(i)};
  return {};
}

bool MultiGroupEnabled(const RomMap& map) {
  const FunctionEntry* e = EntryAt(map, FindEntryInSlot(map, kSlotExtra, "MULTI_GROUP"));
  return e && !e->value.empty() && e->value[0] == '1';
}

bool HasExtraEntry(const RomMap& map, std::string_view key) {
  return FindEntryInSlot(map, kSlotExtra, key).valid();
}

}  // namespace korv
