/*
 * Turns the address entries of a POCSAG map into image bytes and supplies their ranges, values and
 * cell texts. EncodePocsagAddresses works in a fixed order: it writes each address as a codeword
 * and notes its frame, the address modulo 8, in a table; fills the group fields from that table;
 * checks that the frames agree; and last has the display codes written. At the first error it
 * shows a message and stops, leaving in the image what it has written so far. PropagateIncDec
 * carries an edit of one address over to the others.
 */
#include "model/pocsag/pocsag_addresses.h"

#include <cstdlib>

#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/codec_messages.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"

namespace korv {

namespace {

bool IsAddressType(uint16_t type) { return type == kTypeAddress || type == kTypeAddressMa; }

// 0..3 for 'A'..'D' / 'a'..'d', -1 for any other character.
int LetterIndex(char c) {
  if (c >= 'A' && c <= 'D') return c - 'A';
  if (c >= 'a' && c <= 'd') return c - 'a';
  return -1;
}

}  // namespace

std::vector<EntryRef> AddressEntries(const RomMap& map) {
  // The index counts all entries of the section, not just the addresses, so it leads straight to
  // the entry in the map.
  std::vector<EntryRef> refs;
  const auto& entries = map.sections[kSlotAddress].entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (IsAddressType(entries[i].type))
      refs.push_back(EntryRef{static_cast<int16_t>(kSlotAddress), static_cast<int16_t>(i)});
  return refs;
}

AddressRange PocsagAddressRange(const FunctionEntry& entry) {
  AddressRange r;
  if (!entry.choices.empty()) {
    const std::string& text = entry.choices.front().value;
    long lo = 0;
    size_t used = 0;
    if (ParseDecimal(text, lo, &used)) {
      r.lo = lo;
      // The range is written as low, comma, high: "100,200" parses 100 with used = 3, and the high
      // bound is read from offset 4. A bound that does not parse keeps its default.
      if (used < text.size() && text[used] == ',') {
        long hi = 0;
        if (ParseDecimal(std::string_view(text).substr(used + 1), hi)) r.hi = hi;
      }
    }
  }
  if (std::labs(r.lo) < kPocsagAddressMin) r.lo = kPocsagAddressMin;
  if (std::labs(r.hi) > kPocsagAddressMax) r.hi = kPocsagAddressMax;
  return r;
}

long PocsagAddressValue(const FunctionEntry& entry) { return LeadingDecimal(entry.value); }

std::string PocsagAddressCell(const FunctionEntry& entry) {
  if (!AddressSet(entry)) return {};
  const AddressRange range = PocsagAddressRange(entry);
  const long v = PocsagAddressValue(entry);
  if (v < range.lo || v > range.hi) return {};
  return FormatText("%07ld", v);
}

int DisplaySlotOfAddress(const RomMap& map, EntryRef address) {
  for (int k = 0; k < map.addressDisplayCount && k < kDisplaySlots; ++k) {
    const AddressDisplaySlot& d = map.addressDisplay[static_cast<size_t>(k)];
    if (d.display.valid() && d.address == address) return k;
  }
  return -1;
}

char SubAddressLetter(const FunctionEntry& entry) {
  return AddressSet(entry) && !entry.value.empty() ? entry.value.back() : 'A';
}

unsigned PocsagFunctionOf(const FunctionEntry& entry) {
  if (entry.type != kTypeAddressMa || entry.value.empty()) return 0;
  // A closing C or c gives 2; a character outside A to D gives function 0.
  const int f = LetterIndex(entry.value.back());
  return f < 0 ? 0u : static_cast<unsigned>(f);
}

EncodeResult EncodePocsagAddresses(RomMap& map, RomImage& image, bool multiGroup, MessageSink& sink,
                          AddressFrameTable* frames) {
  AddressFrameTable table;
  auto& entries = map.sections[kSlotAddress].entries;

  // 1. Codewords.
  for (const FunctionEntry& e : entries) {
    if (!IsAddressType(e.type)) continue;
    const std::string_view name = EntryItemName(e);
    const RomMapItem* item = EntryItem(map, e, 0);
    if (!item || item->kind != kItemByte) {
      FailWith(sink, msg::kAddressDefinition, e.display);
      return EncodeResult::Stopped;
    }
    AddressFrameRow row;
    row.name = std::string(name.substr(0, 21));
    // An address that is not set keeps this value, so its item is written as four 0xFF bytes.
    uint32_t codeword = 0xFFFFFFFFu;
    if (AddressSet(e)) {
      const long v = PocsagAddressValue(e);
      // Address 1234567 leaves 7, so it belongs to frame 7.
      row.frame = static_cast<int>(v % 8);
      row.used = 1;
      codeword = PocsagAddressCodeword(static_cast<uint32_t>(v), PocsagFunctionOf(e));
    }
    table.push_back(row);
    // The high byte goes first: 0x7A89C197 is stored as 7A 89 C1 97.
    const uint8_t bytes[kAddressWordBytes] = {static_cast<uint8_t>(codeword >> 24), static_cast<uint8_t>(codeword >> 16),
                                              static_cast<uint8_t>(codeword >> 8), static_cast<uint8_t>(codeword)};
    WriteItemBytes(image, item->address, bytes, kAddressWordBytes);
  }
  // Copied before the group steps, so the caller has the frames even when one of those stops.
  if (frames) *frames = table;

  auto firstUsed = [&]() -> int {
    for (const auto& row : table)
      if (row.used) return row.frame;
    return -1;
  };

  // 2. Group fields.
  for (const FunctionEntry& e : entries) {
    if (e.type != kTypeGroup) continue;
    if (e.choices.empty()) {
      FailWith(sink, msg::kGroupCode, {});
      return EncodeResult::Stopped;
    }
    int g = -1;
    if (multiGroup) {
      // The members named in the group's first choice must agree on one frame; a member without a
      // used address is passed over.
      for (std::string_view member : SplitParts(e.choices.front().value)) {
        for (const auto& row : table) {
          if (!row.used || row.name != member) continue;
          if (g < 0) {
            g = row.frame;
          } else if (row.frame != g) {
            FailWith(sink, msg::kGroupMismatch, {});
            return EncodeResult::Stopped;
          }
          break;
        }
      }
    } else {
      g = firstUsed();
    }
    // A group with no used member takes the frame of the first used address, and 15 when no
    // address is used at all.
    if (g < 0) g = firstUsed();
    if (g < 0) g = 15;
    const RomMapItem* a = ReferencedItem(map, e, 0);
    if (!a || a->kind != kItemBit) {
      FailWith(sink, msg::kGroupOutOfRange, e.display, Reference(e, 0));
      return EncodeResult::Stopped;
    }
    const RomMapItem* b = EntryItem(map, e, 1);
    // Both ends must be bits of one byte, because the value is written as a single field.
    if (!b || b->kind != kItemBit || b->address != a->address) {
      FailWith(sink, msg::kGroupOutOfRange, e.display, Reference(e, 1));
      return EncodeResult::Stopped;
    }
    WriteField(image, FieldBetween(a->address, a->bit, b->bit), static_cast<unsigned>(g));
  }

  // 3. One frame for the whole model unless groups may differ.
  if (!multiGroup) {
    // Addresses 8 and 16 both have frame 0 and pass; 8 and 17 have frames 0 and 1 and stop the
    // encoding.
    const int g = firstUsed();
    for (const auto& row : table)
      if (row.used && row.frame != g) {
        FailWith(sink, msg::kGroupMismatch, {});
        return EncodeResult::Stopped;
      }
  }

  // 4. Display codes.
  WriteAddressDisplays(map, image);
  return EncodeResult::Encoded;
}

bool PropagateIncDec(RomMap& map, EntryRef edited, int32_t incDecStep, int incDecMode) {
  const FunctionEntry* self = EntryAt(map, edited);
  if (!self || incDecStep == 0) return false;
  const long low = LeadingDecimal(self->value) % 8;
  const std::string selfKey = self->key;
  for (FunctionEntry& e : map.sections[kSlotAddress].entries) {
    if (e.key == selfKey || e.flags != kEntryAddressSet) continue;
    if (e.type != kTypeAddress && e.type != kTypeAddressMa && e.type != kTypeCapcode) continue;
    int letter = 0;
    std::string digits = e.value;
    if (e.type == kTypeAddressMa && !digits.empty()) {
      // The letter comes off before the arithmetic and goes back on as a capital; a last character
      // outside A to D is replaced by A.
      letter = std::max(LetterIndex(digits.back()), 0);
      digits.pop_back();
    }
    long v = LeadingDecimal(digits);
    // In this mode the others move by the same step. Otherwise a plain address takes over the
    // edited one's remainder: 1234 with low = 7 becomes 1234 - 2 + 7 = 1239, which puts both in
    // one frame.
    if (incDecMode == kIncDecMode1) v += incDecStep;
    else if (e.type == kTypeCapcode) v = (v & ~0xCL) + low;
    else v = v - v % 8 + low;
    e.value = std::to_string(v);
    if (e.type == kTypeAddressMa) e.value.push_back(static_cast<char>('A' + letter));
  }
  // True says that the step was applied, even if no other entry qualified for a change.
  return true;
}

}  // namespace korv
