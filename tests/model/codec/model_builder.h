#pragma once
// Small RomMap fixtures built record by record, so a test shows exactly the items
// and entries it relies on.
#include <initializer_list>
#include <string>
#include <vector>

#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"

namespace korv::test {

struct ModelBuilder {
  RomMap map;

  explicit ModelBuilder(uint16_t protocol = kPocsag) {
    map.protocol = protocol;
    map.romArea = {0, 0x1FF};
    map.functionArea = {0, 0x1FF};
    map.functionAreaFlag = 2;
  }

  ModelBuilder& Byte(const std::string& name, uint16_t address, uint16_t count = 1) {
    map.items.push_back(RomMapItem{name, kItemByte, address, count, 0});
    Resolve();
    return *this;
  }
  ModelBuilder& Bit(const std::string& name, uint16_t address, uint16_t bit) {
    map.items.push_back(RomMapItem{name, kItemBit, address, 0, bit});
    Resolve();
    return *this;
  }
  // Eight bit items NAME7..NAME0 of one byte.
  ModelBuilder& Bits(const std::string& prefix, uint16_t address) {
    for (int b = 7; b >= 0; --b) Bit(prefix + std::to_string(b), address, static_cast<uint16_t>(b));
    return *this;
  }

  FunctionEntry& Entry(int slot, const std::string& key, uint16_t type, std::vector<std::string> refs = {},
                       std::vector<std::string> choices = {}, std::string value = {}, uint16_t valueSize = 12) {
    FunctionSection& s = map.sections[static_cast<size_t>(slot)];
    s.kind = kSlotKindListed;
    FunctionEntry e;
    e.key = key;
    e.display = key;
    e.type = type;
    e.references = std::move(refs);
    for (auto& c : choices) e.choices.push_back(DataChoice{"DATA", c, kChoiceSingle});
    if (!e.choices.empty()) e.flags |= kEntryHasChoices;
    e.value = std::move(value);
    e.valueSize = valueSize;
    const int item = FindItem(map, EntryItemName(e));
    if (item >= 0) e.valueLength = map.items[static_cast<size_t>(item)].count;
    Resolve(e);
    s.entries.push_back(std::move(e));
    return s.entries.back();
  }

  // The item indices the reader keeps with each entry, from the names as they stand:
  // each reference given, the key where the first is not; -1 for a name the map does
  // not define (the reader would refuse it; the codec's own checks are what is tested).
  // Call again after changing an entry's references.
  void Resolve(FunctionEntry& e) const {
    e.items.fill(-1);
    for (size_t k = 0; k < e.items.size(); ++k) {
      const std::string_view name =
          k == 0 ? EntryItemName(e) : k < e.references.size() ? std::string_view(e.references[k]) : std::string_view();
      if (!name.empty()) e.items[k] = static_cast<int16_t>(FindItem(map, name));
    }
  }
  void Resolve() {
    for (FunctionSection& s : map.sections)
      for (FunctionEntry& e : s.entries) Resolve(e);
  }
  EntryRef Ref(int slot, const std::string& key) const { return FindEntryInSlot(map, slot, key); }
  FunctionEntry& At(int slot, const std::string& key) { return *EntryAt(map, Ref(slot, key)); }
};

}  // namespace korv::test
