// The checks after loading: address-display links, frequency-display links and the
// area tables; and the load that runs them.
#include <algorithm>

#include "model/rommap/frequency_values.h"
#include "model/rommap/messages.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"
#include "platform/text.h"

namespace korv {
namespace {

constexpr size_t kFixedNameLimit = 39;

bool IsAddressEntry(uint16_t type) {
  return type == kTypeAddress || type == kTypeAddressMa || type == kTypeCapcode;
}

EntryRef Ref(int slot, size_t index) { return EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(index)}; }

}  // namespace

MapCheck CheckAddressDisplay(RomMap& map, int keepFlags, MessageSink& sink) {
  map.addressDisplay.fill(AddressDisplaySlot{});
  map.addressDisplayCount = 0;
  if (keepFlags == 0) map.AddressDisplayFlag.fill(0);
  auto& list = map.sections[kSlotAddress].entries;
  for (size_t i = 0; i < list.size(); ++i) {
    const FunctionEntry& e = list[i];
    if (e.type != kTypeAddDis && e.type != kTypeCapDis) continue;
    int item = FindItem(map, EntryItemName(e));
    if (item < 0) continue;
    if (map.addressDisplayCount >= kDisplaySlots) {
      // More display entries than the screens have rows.
      sink.Message(kMsgOk, FormatText(msg::kAddressDisplay, kDisplaySlots + 1));
      return MapCheck::Failed;
    }
    AddressDisplaySlot& slot = map.addressDisplay[map.addressDisplayCount++];
    slot.display = Ref(kSlotAddress, i);
    slot.imageOffset = static_cast<uint16_t>(map.functionArea.first + map.items[static_cast<size_t>(item)].address);
  }
  for (int j = 0; j < map.addressDisplayCount; ++j) {
    AddressDisplaySlot& slot = map.addressDisplay[static_cast<size_t>(j)];
    FunctionEntry& display = list[static_cast<size_t>(slot.display.index)];
    std::string target = display.choices.empty() ? std::string() : display.choices.front().value;
    uint16_t position = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const FunctionEntry& a = list[i];
      if (!IsAddressEntry(a.type)) continue;
      ++position;
      if (display.choices.empty() || EntryItemName(a) != target) continue;
      slot.address = Ref(kSlotAddress, i);
      slot.addressPosition = position;
      if (!a.value.empty()) {
        display.value = a.value;
        if (keepFlags == 0) map.AddressDisplayFlag[static_cast<size_t>(j)] = 1;
      }
      break;
    }
    if (!slot.address.valid()) {
      sink.Message(kMsgOk, FormatText(msg::kAddressDisplay, j + 1));
      return MapCheck::Failed;
    }
  }
  return MapCheck::Passed;
}

MapCheck CheckFrequencyDisplay(RomMap& map, MessageSink& sink) {
  auto& list = map.sections[kSlotFrequency].entries;
  for (const FunctionEntry& d : list) {
    if (d.type != kTypeFreqDis) continue;
    FunctionEntry* target = nullptr;
    if (!d.choices.empty())
      for (FunctionEntry& f : list)
        if (f.key == d.choices.front().value) {
          target = &f;
          break;
        }
    if (!target) {
      sink.Message(kMsgOk, msg::kFrequencyDisplayName);
      return MapCheck::Failed;
    }
    target->value = d.value;
  }
  return MapCheck::Passed;
}

namespace {

// 0 registered, 1 failed after a message.
int Register(RomMap& map, MessageSink& sink, AreaRecord& area, EntryRef ref, bool nameMode) {
  const FunctionEntry& e = *EntryAt(map, ref);
  if (e.type == kTypeAddress || e.type == kTypeAddressMa) {
    if (map.areaAddressCount >= kMaxAreaAddresses) {
      sink.Message(kMsgOk, msg::kArea40Over);
      return 1;
    }
    area.addresses.push_back(ref);
    ++map.areaAddressCount;
    return 0;
  }
  if (e.type == kTypeFrequency) {
    size_t slots = std::min(map.frequencySlots.size(), static_cast<size_t>(kAreaFrequencySlots));
    for (size_t s = 0; s < slots; ++s) {
      const FunctionEntry* f = EntryAt(map, map.frequencySlots[s].frequency);
      if (!f || !EqualNoCase(f->key, e.key)) continue;
      if (area.frequencyIndex >= 0) {
        sink.Message(kMsgOk, msg::kAreaDoubleFrequency);
        return 1;
      }
      area.frequencyIndex = static_cast<int16_t>(s);
      return 0;
    }
    return 0;
  }
  if (nameMode) {
    area.name = ref;
    return 0;
  }
  if (area.baud.valid()) {
    sink.Message(kMsgOk, msg::kAreaDoubleBaud);
    return 1;
  }
  area.baud = ref;
  return 0;
}

}  // namespace

AreaTables BuildAreaTables(RomMap& map, MessageSink& sink) {
  const auto& list = map.sections[kSlotAreaFunction].entries;
  if (list.empty()) {
    map.AreaMode = false;
    return AreaTables::Built;
  }
  map.AreaMode = true;
  map.AreaTable.clear();
  map.areaAddressCount = 0;
  for (const FunctionEntry& a : list) {
    if (!PoolAlloc(map.pool, kPoolAreaRecordSize)) {
      sink.Message(kMsgOk, FormatText(msg::kAreaRecordMemory, a.key.c_str()));
      return AreaTables::FailedShown;
    }
    map.AreaTable.emplace_back();
    AreaRecord& area = map.AreaTable.back();
    EntryRef g = FindEntryByKey(map, a.key);
    if (!g.valid() || a.flags == kEntryHasChoices) area.fixedName = a.display.substr(0, kFixedNameLimit);
    if (g.valid() && Register(map, sink, area, g, true) != 0) return AreaTables::FailedShown;
    for (const DataChoice& c : a.choices) {
      size_t start = 0;
      while (true) {
        size_t comma = c.value.find(',', start);
        std::string key = c.value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        EntryRef e = FindEntryByKey(map, key);
        if (!e.valid()) return AreaTables::FailedSilent;
        if (Register(map, sink, area, e, false) != 0) return AreaTables::FailedShown;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  return AreaTables::Built;
}

MapLoad RunLoadChecks(RomMap& map, MessageSink& sink) {
  if (CheckAddressDisplay(map, 0, sink) != MapCheck::Passed) return MapLoad::Failed;
  if (CheckFrequencyDisplay(map, sink) != MapCheck::Passed) return MapLoad::Failed;
  if (FrequencyCheck(map, sink) != FrequencyCheckResult::Passed) return MapLoad::Failed;
  if (BuildAreaTables(map, sink) != AreaTables::Built) return MapLoad::Failed;
  return MapLoad::Loaded;
}

MapLoad LoadRomMapBytes(std::string_view bytes, const std::string& path, RomMapOptions& options, MessageSink& sink,
                        RomMap& map) {
  ResetRomMap(map);
  if (ReadRomMapBytes(bytes, path, options, sink, map) != MapLoad::Loaded) return MapLoad::Failed;
  return RunLoadChecks(map, sink);
}

MapLoad LoadRomMap(const std::string& path, RomMapOptions& options, MessageSink& sink, RomMap& map) {
  ResetRomMap(map);
  if (ReadRomMap(path, options, sink, map) != MapLoad::Loaded) return MapLoad::Failed;
  return RunLoadChecks(map, sink);
}

}  // namespace korv
