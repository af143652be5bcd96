#include "model/ermes/ermes_addresses.h"

#include <algorithm>
#include <cstdlib>

#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/codec_messages.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv {

namespace {

constexpr char kHexList[] = "%07lx", kHexPrompt[] = "Data(%06lx~%06lx)[HEX]:";
constexpr char kDecList[] = "%08ld", kDecPrompt[] = "Data(%08ld~%08ld)[DEC]:";
constexpr ErmesForm kErmesForms[] = {
    {0, false, 1, 6, kHexList, kHexPrompt},
    {1, false, 4, 6, kHexList, kHexPrompt},
    {2, true, 1, 8, kDecList, kDecPrompt},
    {4, true, 4, 8, kDecList, kDecPrompt},
};

}  // namespace

const ErmesForm& ErmesFormOf(const RomMap& map) {
  for (const ErmesForm& f : kErmesForms)
    if (f.form == map.ErmesAddressForm) return f;
  return kErmesForms[0];
}

std::string ErmesAddressCell(const RomMap& map, const FunctionEntry& entry) {
  if (!AddressSet(entry)) return {};
  const long v = ErmesEntryValue(map, entry);
  const ErmesRange range = ErmesAddressRange(map, entry);
  if (v < range.lo || v > range.hi) return {};
  const ErmesForm& form = ErmesFormOf(map);
  return FormatText(form.listFormat, v * form.scale);
}

long ParseErmesValue(const RomMap& map, std::string_view text) {
  return ParseErmesText(text, ErmesDecimalValues(map));
}

std::string ErmesValueText(const RomMap& map, long v) {
  return FormatText(ErmesDecimalValues(map) ? "%ld" : "%lx", v);
}

long ErmesEntryValue(const RomMap& map, const FunctionEntry& entry) {
  std::string_view text = entry.value;
  if (entry.type == kTypeAddressMa && !text.empty()) text.remove_suffix(1);
  return ParseErmesValue(map, text);
}

ErmesRange ErmesAddressRange(const RomMap& map, const FunctionEntry& entry) {
  ErmesRange r;
  if (!entry.choices.empty()) {
    r.given = true;
    const bool decimal = ErmesDecimalValues(map);
    const std::string& text = entry.choices.front().value;
    size_t used = 0;
    r.lo = ParseErmesText(text, decimal, &used);
    const size_t comma = text.find(',');
    if (comma != std::string::npos) r.hi = ParseErmesText(std::string_view(text).substr(comma + 1), decimal);
  }
  if (std::labs(r.hi) > kErmesAddressMax) r.hi = kErmesAddressMax;
  return r;
}

namespace {

bool IsAddress(const FunctionEntry& e) { return e.type == kTypeAddress || e.type == kTypeAddressMa; }

// Whether slot's batch agrees with the lowest other slot that holds a valid address.
bool BatchAgrees(const ErmesBatchState& batch, int slot) {
  for (int j = 0; j < kErmesSlots; ++j)
    if (j != slot && (batch.SlotValid & (1u << j)))
      return batch.BatchTable[static_cast<size_t>(j)] == batch.BatchTable[static_cast<size_t>(slot)];
  return true;
}

char LetterOf(const FunctionEntry& e) {
  return e.type == kTypeAddressMa && !e.value.empty() ? e.value.back() : 'A';
}

// The value text of an address entry: v in the map's radix, an ADDRESSMA entry keeping
// its letter.
void StoreValue(const RomMap& map, FunctionEntry& entry, long v, char letter) {
  entry.value = ErmesValueText(map, v);
  if (entry.type == kTypeAddressMa) entry.value.push_back(letter);
}

}  // namespace

void ErmesBatchesFromValues(const RomMap& map, ErmesBatchState& batch) {
  const std::vector<EntryRef> slots = AddressEntries(map);
  for (size_t k = 0; k < slots.size() && k < static_cast<size_t>(kErmesSlots); ++k)
    if (const FunctionEntry* e = EntryAt(map, slots[k]))
      batch.BatchTable[k] = static_cast<uint16_t>(ErmesEntryValue(map, *e) & 0xF);
}

ErmesTyped CheckErmesTyped(const RomMap& map, const FunctionEntry& entry, ErmesBatchState& batch, int slot,
                           std::string_view text, long* address) {
  const ErmesForm& form = ErmesFormOf(map);
  const ErmesRange range = ErmesAddressRange(map, entry);
  const long lo = range.lo * form.scale, hi = range.hi * form.scale;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t used = 0;
  long v = ParseErmesText(text, form.decimal, &used);
  // What the field leaves: the number and nothing after it (a hexadecimal h suffix).
  if (!form.decimal && used + 1 == text.size() && (text[used] == 'h' || text[used] == 'H')) ++used;
  const bool whole = used == text.size() && !text.empty();
  uint16_t* own = slot >= 0 && slot < kErmesSlots ? &batch.BatchTable[static_cast<size_t>(slot)] : nullptr;
  if (own) *own = static_cast<uint16_t>(v & 0xF);
  if (!whole || v < lo || v > hi || v % form.scale != 0) return ErmesTyped::OutOfRange;
  v /= form.scale;
  if (own) *own = static_cast<uint16_t>(v & 0xF);
  *address = v;
  if (own == nullptr) return ErmesTyped::Accepted;
  if (map.ErmesAddressHD) {
    if (!BatchAgrees(batch, slot)) return ErmesTyped::BatchMismatch;
    batch.SlotValid = static_cast<uint16_t>(batch.SlotValid | (1u << slot));
  } else if (slot == 1 && batch.BatchTable[1] != batch.BatchTable[0]) {
    return ErmesTyped::SecondBatch;  // the second address stays in the basic one's batch
  }
  return ErmesTyped::Accepted;
}

bool StoreErmesAddress(RomMap& map, ErmesBatchState& batch, const std::vector<EntryRef>& slots, int slot, long v,
                       long old) {
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return false;
  FunctionEntry* entry = EntryAt(map, slots[static_cast<size_t>(slot)]);
  if (entry == nullptr) return false;
  bool secondMoved = false;
  if (!map.ErmesAddressHD && slot == 0 && slots.size() > 1) {
    FunctionEntry* second = EntryAt(map, slots[1]);
    if (second != nullptr && second->flags / 10 != 0 && batch.BatchTable[0] != batch.BatchTable[1] && v != old) {
      const long moved = ((ErmesEntryValue(map, *second) & ~0xFL) | batch.BatchTable[0]) & 0xFFFFFFL;
      StoreValue(map, *second, moved, LetterOf(*second));
      batch.BatchTable[1] = batch.BatchTable[0];
      secondMoved = true;
    }
  }
  StoreValue(map, *entry, v, LetterOf(*entry));
  if (entry->type == kTypeAddress) entry->flags = v < 0 || v > kErmesAddressMax ? kEntryAddressUnset : kEntryAddressSet;
  return secondMoved;
}

MapCheck CheckErmesAddresses(RomMap& map, ErmesBatchState& batch, MessageSink& sink) {
  if (!map.ErmesAddressHD) return MapCheck::Passed;
  batch.BatchTable.fill(0);
  batch.SlotValid = 0;  // recomputed from the values below, not left from an earlier image
  int slot = 0;
  for (const FunctionEntry& e : map.sections[kSlotAddress].entries) {
    if (!IsAddress(e)) continue;
    const int k = slot++;
    if (e.flags != kEntryAddressSet) continue;
    const long v = ErmesEntryValue(map, e);
    const ErmesRange r = ErmesAddressRange(map, e);
    if (r.given && (v < r.lo || v > r.hi)) {
      sink.Message(kMsgOk, FormatText(msg::kErmesAddressOverflow, k + 1));
      return MapCheck::Failed;
    }
    if (k >= kErmesSlots) continue;
    batch.BatchTable[static_cast<size_t>(k)] = static_cast<uint16_t>(v & 0xF);
    if (batch.SlotValid != 0) {
      int j = 0;
      while (!(batch.SlotValid & (1u << j))) ++j;
      if (batch.BatchTable[static_cast<size_t>(k)] != batch.BatchTable[static_cast<size_t>(j)]) {
        sink.Message(kMsgOk, msg::kBatchMismatch);
        return MapCheck::Failed;
      }
    }
    batch.SlotValid = static_cast<uint16_t>(batch.SlotValid | (1u << k));
  }
  return MapCheck::Passed;
}

EncodeResult EncodeErmesAddresses(RomMap& map, RomImage& image, const ErmesBatchState& batch, MessageSink& sink) {
  bool batchWritten = false;
  const auto& entries = map.sections[kSlotAddress].entries;
  // The basic address gives a single-address model's batch, wherever the BATCH entry stands.
  const auto basicAt =
      std::find_if(entries.begin(), entries.end(), [](const FunctionEntry& e) { return e.type == kTypeAddress; });
  const FunctionEntry* basic = basicAt == entries.end() ? nullptr : &*basicAt;
  // Addresses after the BATCH entry are written too: stopping there would leave them erased.
  for (const FunctionEntry& e : entries) {
    if (e.type == kTypeAddress) {
      const RomMapItem* item = EntryItem(map, e, 0);
      if (!item || item->kind != kItemByte) {
        sink.Message(kMsgOk, msg::kRomMapError74);
        return EncodeResult::Stopped;
      }
      uint32_t word = 0xFFFFFFFFu;
      if (e.flags == kEntryAddressSet) {
        const long v = ErmesEntryValue(map, e);
        word = map.ErmesAddressHD ? ((static_cast<uint32_t>(v) & ~0xFu) & 0x3FFFFFu) << 2 : static_cast<uint32_t>(v);
      }
      const uint8_t bytes[kAddressWordBytes] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                                static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
      WriteItemBytes(image, item->address, bytes, kAddressWordBytes);
    } else if (e.type == kTypeBatch && !batchWritten) {
      const std::string_view secondName = Reference(e, 1).empty() ? std::string_view(e.key) : Reference(e, 1);
      const RomMapItem* a = EntryItem(map, e, 0);
      // Without a second reference the key names the second end: a name the reader
      // did not resolve for this entry.
      const RomMapItem* b = Reference(e, 1).empty() ? ItemNamed(map, e.key) : EntryItem(map, e, 1);
      if (!a || !b || a->kind != kItemBit || b->kind != kItemBit) {
        sink.Message(kMsgOk, msg::kRomMapError74);
        return EncodeResult::Stopped;
      }
      if (a->address != b->address) {
        FailWith(sink, msg::kBatchUnusualName, e.display, secondName);
        return EncodeResult::Stopped;
      }
      unsigned value = 0;
      if (map.ErmesAddressHD) {
        for (int j = 0; j < kErmesSlots; ++j) {
          if (batch.SlotValid & (1u << j)) {
            value = batch.BatchTable[static_cast<size_t>(j)];
            break;
          }
        }
      } else if (basic && basic->flags == kEntryAddressSet) {
        value = static_cast<unsigned>(ErmesEntryValue(map, *basic)) & 0xF;
      } else {
        value = batch.BatchTable[0];
      }
      WriteField(image, FieldBetween(a->address, a->bit, b->bit), value);
      batchWritten = true;
    }
  }
  return EncodeResult::Encoded;
}

}  // namespace korv
