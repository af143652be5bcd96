#include "model/image/codec_items.h"

#include <algorithm>

#include "model/image/codec_messages.h"
#include "model/image/display_digits.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"

namespace korv {

namespace {

struct TypeLayoutRow {
  uint16_t type;
  TypeLayout layout;
};

constexpr WalkOrder kUp = WalkOrder::Ascending;
constexpr WalkOrder kDown = WalkOrder::Descending;

constexpr TypeLayoutRow kTypeLayouts[] = {
    {kType1Bit, {ValueLayout::Bit, ItemNeed::Bit}},
    {kTypeNBit, {ValueLayout::Field, ItemNeed::Bit}},
    {kTypeGBit, {ValueLayout::BitGroup, ItemNeed::Bit}},
    {kTypeBBit, {ValueLayout::BitString, ItemNeed::Bit}},
    {kType1Byte, {ValueLayout::Byte, ItemNeed::Byte}},
    {kTypeNByte, {ValueLayout::Bytes, ItemNeed::Byte}},
    {kTypeNByteNull, {ValueLayout::Bytes, ItemNeed::Byte}},
    {kTypeMBitL, {ValueLayout::BitList, ItemNeed::Bit, kUp}},
    {kTypeMBitM, {ValueLayout::BitList, ItemNeed::Bit, kDown}},
    {kTypeFreqCountL, {ValueLayout::Counter, ItemNeed::Bit, kUp}},
    {kTypeFreqRefL, {ValueLayout::Counter, ItemNeed::Bit, kUp}},
    {kTypeFreqCountM, {ValueLayout::Counter, ItemNeed::Bit, kDown}},
    {kTypeFreqRefM, {ValueLayout::Counter, ItemNeed::Bit, kDown}},
    {kTypeFreqCountF, {ValueLayout::Counter, ItemNeed::Bit, kDown}},
    {kTypeFreqCountA, {ValueLayout::Counter, ItemNeed::Bit, kDown}},
    {kTypeFreqRefF, {ValueLayout::Counter, ItemNeed::Bit, kDown}},
    {kType4Bit, {ValueLayout::Digits, ItemNeed::Bit, kDown}},
    {kTypeFreqDis, {ValueLayout::Display, ItemNeed::Any}},
    {kTypeType, {ValueLayout::TypeBit, ItemNeed::Bit}},
    {kTypeTone, {ValueLayout::ToneBit, ItemNeed::Bit}},
};

}  // namespace

std::optional<TypeLayout> LayoutOf(uint16_t type) {
  for (const auto& row : kTypeLayouts)
    if (row.type == type) return row.layout;
  return std::nullopt;
}

bool ItemFits(const TypeLayout& layout, const RomMapItem& item) {
  switch (layout.item) {
    case ItemNeed::Bit: return item.kind == kItemBit;
    case ItemNeed::Byte: return item.kind == kItemByte;
    default: return true;
  }
}

const RomMapItem* ItemNamed(const RomMap& map, std::string_view name) {
  if (name.empty()) return nullptr;
  const int i = FindItem(map, name);
  if (i < 0 || static_cast<size_t>(i) >= map.items.size()) return nullptr;
  return &map.items[static_cast<size_t>(i)];
}

const RomMapItem* EntryItem(const RomMap& map, const FunctionEntry& entry, size_t k) {
  if (k >= entry.items.size()) return nullptr;
  const int i = entry.items[k];
  if (i < 0 || static_cast<size_t>(i) >= map.items.size()) return nullptr;
  return &map.items[static_cast<size_t>(i)];
}

const RomMapItem* ReferencedItem(const RomMap& map, const FunctionEntry& entry, size_t k) {
  return Reference(entry, k).empty() ? nullptr : EntryItem(map, entry, k);
}

std::string_view MapName(const FunctionEntry& entry, size_t k) {
  if (k == 0) return EntryItemName(entry);
  return Reference(entry, k);
}

std::string_view Reference(const FunctionEntry& entry, size_t k) {
  return k < entry.references.size() ? std::string_view(entry.references[k]) : std::string_view();
}

size_t MapNameCount(const FunctionEntry& entry) {
  return entry.references.empty() ? 1 : std::min<size_t>(entry.references.size(), kMaxReferences);
}

int ItemBytesInImage(const RomMapItem& item) {
  const int room = std::max(kRomSize - static_cast<int>(item.address), 0);
  return std::min(static_cast<int>(item.count), room);
}

std::vector<uint16_t> PasswordImageBytes(const RomMap& map) {
  std::vector<bool> secret(kRomSize, false);
  for (const FunctionSection& section : map.sections) {
    for (const FunctionEntry& e : section.entries) {
      if (e.sectionCode != kSecPassword) continue;
      int first = kRomSize, last = -1;
      for (size_t k = 0; k < MapNameCount(e); ++k) {
        const RomMapItem* item = EntryItem(map, e, k);
        if (!item) continue;
        first = std::min<int>(first, item->address);
        last = std::max<int>(last, item->address + std::max<int>(item->count, 1) - 1);
      }
      for (int a = first; a <= std::min(last, kRomSize - 1); ++a) secret[static_cast<size_t>(a)] = true;
    }
  }
  std::vector<uint16_t> bytes;
  for (size_t a = 0; a < secret.size(); ++a)
    if (secret[a]) bytes.push_back(static_cast<uint16_t>(a));
  return bytes;
}

void ReadItemBytes(const RomImage& image, int address, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = ImageByte(image, address + i);
}

void WriteItemBytes(RomImage& image, int address, const uint8_t* in, int n) {
  for (int i = 0; i < n; ++i) SetImageByte(image, address + i, in[i]);
}

namespace {
constexpr int kMaxDisplayBytes = 8;
constexpr int kPocsagDisplayDigits = 7, kCapcodeDisplayDigits = 10, kFrequencyDisplayDigits = 7;
}  // namespace

int FlexCapcodeWords(const RomMap& map) { return map.LongCapcodes ? 2 : 1; }

int DisplayDigitsWritten(const RomMap& map, uint16_t type) {
  if (type == kTypeFreqDis) return kFrequencyDisplayDigits;
  if (type != kTypeAddDis && type != kTypeCapDis) return 0;
  const ProtocolTraits& traits = TraitsOf(map);
  if (traits.groupAddresses) return kPocsagDisplayDigits;
  if (traits.capcodes && type == kTypeCapDis) return kCapcodeDisplayDigits;
  return 0;
}

int DisplayBytes(int digits) { return std::clamp((digits + 1) / 2, 0, kMaxDisplayBytes); }

int FixedRunBytes(const RomMap& map, uint16_t type) {
  switch (type) {
    case kTypeAddress: case kTypeAddressMa: return kAddressWordBytes;
    case kTypeCapcode: return kFlexWordBytes * FlexCapcodeWords(map);
    case kTypeAddDis: case kTypeCapDis: case kTypeFreqDis: return DisplayBytes(DisplayDigitsWritten(map, type));
    default: return 0;
  }
}

std::string ReadItemDisplay(const RomImage& image, int address, int digits) {
  uint8_t bytes[kMaxDisplayBytes];
  const int n = DisplayBytes(digits);
  ReadItemBytes(image, address, bytes, n);
  return DisplayDigitText(std::span<const uint8_t>(bytes, static_cast<size_t>(n)), static_cast<size_t>(digits));
}

void WriteItemDisplay(RomImage& image, int address, long value, int digits) {
  uint8_t bytes[kMaxDisplayBytes];
  const int n = DisplayBytes(digits);
  PackDisplayDigits(value, digits, std::span<uint8_t>(bytes, static_cast<size_t>(n)));
  WriteItemBytes(image, address, bytes, n);
}

long LeadingDecimal(std::string_view text) {
  long v = 0;
  if (!ParseDecimal(text, v)) return 0;
  return v;
}

bool PartIsZero(std::string_view text) { return LeadingDecimal(text) % 65536 == 0; }

void WriteAddressDisplays(RomMap& map, RomImage& image) {
  for (size_t k = 0; k < map.addressDisplayCount && k < kDisplaySlots; ++k) {
    const AddressDisplaySlot& d = map.addressDisplay[k];
    FunctionEntry* display = EntryAt(map, d.display);
    const FunctionEntry* address = EntryAt(map, d.address);
    if (!display || !map.AddressDisplayFlag[k] || !address) continue;
    const int digits = DisplayDigitsWritten(map, display->type);
    if (digits == 0) continue;
    if (!address->value.empty()) display->value = address->value;
    if (address->flags != kEntryAddressSet) continue;
    const RomMapItem* item = EntryItem(map, *display, 0);
    if (!item) continue;
    WriteItemDisplay(image, item->address, LeadingDecimal(address->value), digits);
  }
}

std::vector<std::string_view> SplitParts(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

bool FailWith(MessageSink& sink, const char* format, std::string_view a, std::string_view b) {
  sink.Message(kMsgOk, FormatText(format, std::string(a).c_str(), std::string(b).c_str()));
  return false;
}

const RomMapItem* SecondBitItem(const RomMap& map, const FunctionEntry& e, const char* missing, MessageSink& sink) {
  const RomMapItem* b = EntryItem(map, e, 1);
  if (!b) {
    FailWith(sink, missing, e.display, Reference(e, 1));
    return nullptr;
  }
  if (b->kind != kItemBit) {
    FailWith(sink, msg::kUnusualGrammar, e.display);
    return nullptr;
  }
  return b;
}

std::optional<BitWalk> WalkToSecond(const RomMap& map, const FunctionEntry& e, const RomMapItem& a,
                                    const char* missing, WalkOrder order, MessageSink& sink) {
  const RomMapItem* b = SecondBitItem(map, e, missing, sink);
  if (!b) return std::nullopt;
  auto walk = WalkBetween(ItemBit(a), ItemBit(*b), order);
  // Not ahead of the first item: nothing sound to read or write.
  if (!walk) FailWith(sink, msg::kUnusualName, e.display, Reference(e, 1));
  return walk;
}

bool FieldToSecond(const RomMap& map, const FunctionEntry& e, const RomMapItem& a, const char* missing,
                   const char* unusual, BitField& field, MessageSink& sink) {
  const RomMapItem* b = SecondBitItem(map, e, missing, sink);
  if (!b) return false;
  if (b->address != a.address) return FailWith(sink, unusual, e.display, Reference(e, 1));
  field = FieldBetween(a.address, a.bit, b->bit);
  return true;
}

}  // namespace korv
