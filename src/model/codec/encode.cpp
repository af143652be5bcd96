/*
 * Writes the value texts of the map's entries into a pager image, the counterpart of the decoding.
 * EncodeForWrite first runs EncodeImage, which clears the ROM area and lets an Encoder lay each
 * listed entry over it, then EncodeProtocolAddresses for the types that PassedOver left out. The
 * Encoder carries slot counts and the last entry passed over from one entry to the next, so
 * sections and entries must be visited in map order. A failure stops at once and leaves the image
 * partly written.
 */
#include "model/codec/encode.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/ermes/ermes_addresses.h"
#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/codec_messages.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/protocols/protocols.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"

namespace korv {

namespace {

// Types the protocol's address rules write after this encoding.
bool PassedOver(uint16_t type) {
  switch (type) {
    case kTypeFrequency: case kTypeAddress: case kTypeAddressMa: case kTypeGroup: case kTypeAddDis:
    case kTypeCapcode: case kTypeFrame: case kTypePhase: case kTypeGrpF: case kTypeBsc: case kTypeCapDis:
      return true;
    default:
      return false;
  }
}

// Text that is not a number counts as 0, so the field or byte is written as zero rather than
// failing.
long IntegerLiteral(std::string_view text) {
  long v = 0;
  return ParseIntegerLiteral(text, v) ? v : 0;
}

struct Encoder {
  RomMap& map;
  RomImage& image;
  FlexTables& flex;
  MessageSink& sink;
  // FreqDis takes its text from this entry, so a frequency must stand before its display entry. It
  // points into the map's entry lists, which must not grow while encoding.
  const FunctionEntry* lastPassedOver = nullptr;
  size_t freqDisIndex = 0;
  int typeSlot = 0;
  int toneSlot = 0;

  bool Fail(const char* format, std::string_view a, std::string_view b = {}) { return FailWith(sink, format, a, b); }
  bool FailGrammar(const FunctionEntry& e) { return Fail(msg::kUnusualGrammar, e.display); }

  void SetBitFromText(BitPos p, std::string_view text) { WriteBit(image, p, !PartIsZero(text)); }

  std::optional<BitWalk> Walk(const FunctionEntry& e, const RomMapItem& a, const char* missing, WalkOrder order) {
    return WalkToSecond(map, e, a, missing, order, sink);
  }

  bool OneByteField(const FunctionEntry& e, const RomMapItem& a, const char* missing, const char* unusual,
                    BitField& field) {
    return FieldToSecond(map, e, a, missing, unusual, field, sink);
  }

  bool BitList(const FunctionEntry& e, const RomMapItem& a, WalkOrder order) {
    // The number of parts sets how many bits are written: "1,0,1" writes three. An empty value
    // writes none, and the field keeps what ClearRomArea left.
    const auto parts = e.value.empty() ? std::vector<std::string_view>{} : SplitParts(e.value);
    BitWalk walk = WalkFrom(ItemBit(a), order, static_cast<int>(parts.size()));
    // A text longer than its field stops at the field's end instead of running into
    // the next setting.
    if (const RomMapItem* b = EntryItem(map, e, 1); b && b->kind == kItemBit) {
      if (auto field = WalkBetween(ItemBit(a), ItemBit(*b), order)) walk.length = std::min(walk.length, field->length);
    }
    for (int i = 0; i < walk.length; ++i) SetBitFromText(walk.At(i), parts[static_cast<size_t>(i)]);
    return true;
  }

  bool Counter(const FunctionEntry& e, const RomMapItem& a, WalkOrder order) {
    auto walk = Walk(e, a, msg::kMissingName, order);
    if (!walk) return false;
    // As a signed 64-bit value, -1 has all bits set, the pattern DecodeCounter reads back as an
    // empty text.
    long v = -1;
    ParseDecimal(e.value, v);
    WriteWalkValue(image, *walk, static_cast<uint64_t>(static_cast<int64_t>(v)));
    return true;
  }

  bool FourBit(const FunctionEntry& e, const RomMapItem& a) {
    auto walk = Walk(e, a, msg::kMissingName4Bit, WalkOrder::Descending);
    if (!walk) return false;
    const size_t count = std::min<size_t>(e.valueLength, 20);
    std::vector<uint8_t> digits(count, 0);
    // Fixed data holds the digits as raw bytes, of which the low four bits count, and needs no
    // rule.
    if (e.flags == kEntryFixedData) {
      for (size_t i = 0; i < count && i < e.value.size(); ++i) digits[i] = static_cast<uint8_t>(e.value[i]) & 0xF;
    } else {
      const std::string rule = e.choices.empty() ? std::string() : e.choices.front().value;
      const std::string_view table = std::string_view(rule).substr(0, 16);
      uint8_t fill = 0;
      // The hexadecimal digit after the comma fills places that have no character in the table.
      // With rule "0123456789,F", four digits and the value "12", the digits are 1, 2, 15, 15.
      if (const size_t comma = rule.find(','); comma != std::string::npos) {
        fill = static_cast<uint8_t>(std::strtol(rule.c_str() + comma + 1, nullptr, 16) & 0xF);
      }
      for (size_t i = 0; i < count; ++i) {
        const size_t at = i < e.value.size() ? table.find(e.value[i]) : std::string_view::npos;
        digits[i] = at == std::string_view::npos ? fill : static_cast<uint8_t>(at);
      }
    }
    // Stops at the shorter of field and digits. Bit i belongs to digit i / 4, highest bit first,
    // so i = 5 is bit 2 of digit 1.
    const int positions = std::min(walk->length, static_cast<int>(count) * 4);
    for (int i = 0; i < positions; ++i) {
      const uint8_t d = digits[static_cast<size_t>(i / 4)];
      WriteBit(image, walk->At(i), ((d >> (3 - i % 4)) & 1u) != 0);
    }
    return true;
  }

  bool FreqDis(const RomMapItem& item) {
    const std::string text = lastPassedOver ? lastPassedOver->value : std::string();
    const uint16_t state =
        freqDisIndex < map.FrequencyDisplayState.size() ? map.FrequencyDisplayState[freqDisIndex] : 0;
    // Advances even when no number is written, to stay in step with the order in which the decoder
    // filled the states.
    ++freqDisIndex;
    long v = -1;
    // The number is taken only if the frequency has a text that does not begin with 'N' and the
    // state is 0x11, which the decoder sets for a display other than seven '?'. Otherwise v stays
    // -1.
    if (!text.empty() && text[0] != 'N' && state == 0x11) ParseDecimal(text, v);
    WriteItemDisplay(image, item.address, v, DisplayDigitsWritten(map, kTypeFreqDis));
    return true;
  }

  bool Write(FunctionEntry& e, const RomMapItem& item) {
    const auto layout = LayoutOf(e.type);
    if (!layout || !ItemFits(*layout, item)) return FailGrammar(e);
    const int last = FlexSlotCount(map) - 1;
    switch (layout->layout) {
      case ValueLayout::Bit:
        SetBitFromText(ItemBit(item), e.value);
        return true;
      case ValueLayout::ToneBit: {
        // Surplus entries repeat the last slot, as in the decoder's Stage2. The table, not the
        // entry's text, is the source here, and the text is brought into line with it.
        const int n = std::min(toneSlot++, last);
        e.value = std::to_string(flex.TONE[static_cast<size_t>(n)]);
        SetBitFromText(ItemBit(item), e.value);
        return true;
      }
      case ValueLayout::TypeBit: {
        const int n = std::min(typeSlot++, last);
        const uint16_t t = flex.TYPE[static_cast<size_t>(n)];
        // The bit marks where a new type number begins, not the number itself: TYPE 1, 1, 2, 0
        // gives "1", "0", "1", "0". The first slot has no predecessor, so any number but 0 gives
        // "1".
        if (t == 0) e.value = "0";
        else if (n == 0) e.value = "1";
        else e.value = t != flex.TYPE[static_cast<size_t>(n - 1)] ? "1" : "0";
        // Long capcode models store the opposite bit, matching the inversion in Stage2.
        if (map.LongCapcodes) WriteBit(image, ItemBit(item), e.value != "1");
        else SetBitFromText(ItemBit(item), e.value);
        return true;
      }
      case ValueLayout::Field: {
        BitField f;
        if (!OneByteField(e, item, msg::kMissingName, msg::kUnusualName, f)) return false;
        WriteField(image, f, static_cast<unsigned>(IntegerLiteral(e.value)));
        return true;
      }
      case ValueLayout::BitGroup: {
        const auto parts = SplitParts(e.value);
        // Parts beyond the named bits are ignored, and named bits without a part stay as they are.
        for (size_t k = 0; k < parts.size() && k < MapNameCount(e); ++k) {
          const RomMapItem* it = EntryItem(map, e, k);
          if (!it) return Fail(msg::kUnusualName, e.display, MapName(e, k));
          SetBitFromText(ItemBit(*it), parts[k]);
        }
        return true;
      }
      case ValueLayout::BitString: {
        BitField f;
        if (!OneByteField(e, item, msg::kBBitUndefined, msg::kBBitUnusual, f)) return false;
        // The first character goes to the highest bit. A short text leaves the lower bits alone
        // and a long one is cut at the end of the field.
        for (int bit = f.high, i = 0; bit >= f.low && i < static_cast<int>(e.value.size()); --bit, ++i) {
          WriteBit(image, {f.byte, bit}, e.value[static_cast<size_t>(i)] == '1');
        }
        return true;
      }
      case ValueLayout::Byte:
        SetImageByte(image, item.address, static_cast<uint8_t>(IntegerLiteral(e.value) & 0xFF));
        return true;
      case ValueLayout::Bytes: {
        const int n = ItemBytesInImage(item);
        std::string bytes = e.value;
        // Short text is padded with zeros and long text cut: "AB" in four bytes is 41 42 00 00.
        bytes.resize(static_cast<size_t>(n), '\0');
        const bool empty = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
        // A value of nothing but zeros is written as 0xFF, whose first byte tells the decoder that
        // the item is empty.
        if (empty) bytes.assign(static_cast<size_t>(n), '\xFF');
        WriteItemBytes(image, item.address, reinterpret_cast<const uint8_t*>(bytes.data()), n);
        return true;
      }
      case ValueLayout::BitList: return BitList(e, item, layout->order);
      case ValueLayout::Counter: return Counter(e, item, layout->order);
      case ValueLayout::Digits: return FourBit(e, item);
      case ValueLayout::Display: return FreqDis(item);
    }
    return FailGrammar(e);
  }

  bool Entry(FunctionEntry& e) {
    if (PassedOver(e.type)) {
      if (e.type != kTypeFreqDis) lastPassedOver = &e;
      return true;
    }
    if (e.type == kTypeNone) return true;  // lays nothing over the image
    const RomMapItem* item = EntryItem(map, e, 0);
    if (!HasValueBuffer(e)) {
      // Of the entries without a buffer only this type is allowed; its bytes are filled with 0xFF.
      // Any other means the map gives no value to write, and the encoding stops.
      if (e.type != kTypeNByteNull) return Fail(msg::kUnusualData, e.key);
      if (item && item->kind == kItemByte) {
        const int n = ItemBytesInImage(*item);
        for (int i = 0; i < n; ++i) SetImageByte(image, item->address + i, 0xFF);
        return true;
      }
    }
    if (!item) return Fail(msg::kMissingName4Bit, e.display, EntryItemName(e));
    return Write(e, *item);
  }
};

}  // namespace

EncodeResult EncodeImage(RomMap& map, RomImage& image, FlexTables& flex, MessageSink& sink) {
  // ClearRomArea receives only the image, so the areas must be in it beforehand. Clearing comes
  // before the first entry because it would wipe what was written.
  image.areas = AreasFromMap(map);
  ClearRomArea(image);
  Encoder enc{map, image, flex, sink};
  // Capcode protocols start at the address section, because their TYPE and TONE bits are written
  // by this Encoder and not by the address rules.
  const int firstSlot = TraitsOf(map).capcodes ? kSlotAddress : kSlotFirstMenu;
  for (int slot = firstSlot; slot <= kSlotFrequency; ++slot) {
    FunctionSection& s = map.sections[static_cast<size_t>(slot)];
    if (s.kind != kSlotKindListed) continue;
    for (FunctionEntry& e : s.entries) {
      if (!enc.Entry(e)) return EncodeResult::Stopped;
    }
  }
  return EncodeResult::Encoded;
}

EncodeResult EncodeProtocolAddresses(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                     MessageSink& sink) {
  const ProtocolRules& rules = RulesOf(map);
  // A protocol without address rules has nothing to add, which counts as success.
  return rules.encodeAddresses != nullptr ? rules.encodeAddresses(map, image, tables, multiGroup, sink)
                                          : EncodeResult::Encoded;
}

EncodeResult EncodeForWrite(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup, MessageSink& sink) {
  // The addresses must come second: EncodeImage clears the ROM area and would erase them.
  if (EncodeImage(map, image, tables.flex, sink) != EncodeResult::Encoded) return EncodeResult::Stopped;
  return EncodeProtocolAddresses(map, image, tables, multiGroup, sink);
}

}  // namespace korv
