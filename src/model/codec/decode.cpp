/*
 * Reads the bytes of a pager image into the value texts and flags of the map's entries and into
 * the tables for addresses. DecodeImage runs the stages of one Decoder in a fixed order: menu and
 * frequency entries, TYPE and TONE bits for capcode protocols, bit fields of the address list,
 * then the addresses themselves. The order matters because the address stage reads the group rows,
 * FLEX slots and batch value that the earlier stages stored. The first stage that fails ends the
 * decoding and leaves the map partly filled. DecodeReceivedImage adds the protocol's own step and
 * the value checks.
 */
#include "model/codec/decode.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/codec_messages.h"
#include "model/pocsag/pocsag_codeword.h"
#include "model/protocols/protocols.h"
#include "model/rommap/frequency_values.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv {

namespace {

// How one stage-1 entry went.
enum class Step { Done, Skipped, Failed };

// State of one decoding. The references belong to the caller and must outlive it; freqDisIndex
// counts display entries across all sections of Stage1, so a Decoder serves for a single run.
struct Decoder {
  RomMap& map;
  const RomImage& image;
  CodecTables& tables;
  MessageSink& sink;
  size_t freqDisIndex = 0;

  bool Fail(const char* format, std::string_view a, std::string_view b = {}) { return FailWith(sink, format, a, b); }
  bool FailGrammar(const FunctionEntry& e) { return Fail(msg::kUnusualGrammar, e.display); }

  // "O.K." stops the decoding; CANCEL goes on without this entry.
  Step NoBuffer(const char* format, const FunctionEntry& e) {
    return sink.Message(kMsgCancel, FormatText(format, e.key.c_str())) == MessageAnswer::Ok ? Step::Failed
                                                                                          : Step::Skipped;
  }

  std::optional<BitWalk> Walk(const FunctionEntry& e, const RomMapItem& a, const char* missing, WalkOrder order) {
    return WalkToSecond(map, e, a, missing, order, sink);
  }

  // All bits set stand for an unset counter and give an empty text: eight bits of 0xFF read as "",
  // while 0x0A reads as "10". The encoder's Counter starts from -1 to produce the same pattern.
  bool DecodeCounter(FunctionEntry& e, const RomMapItem& a, WalkOrder order) {
    auto walk = Walk(e, a, msg::kMissingName, order);
    if (!walk) return false;
    const auto bits = ReadWalkBits(image, *walk);
    bool allOnes = true;
    for (bool b : bits) allOnes = allOnes && b;
    e.value = allOnes ? std::string() : std::to_string(ReadWalkValue(image, *walk));
    return true;
  }

  bool DecodeBitList(FunctionEntry& e, const RomMapItem& a, WalkOrder order) {
    auto walk = Walk(e, a, msg::kMissingName, order);
    if (!walk) return false;
    std::string text;
    for (bool b : ReadWalkBits(image, *walk)) {
      if (!text.empty()) text.push_back(',');
      text.push_back(b ? '1' : '0');
    }
    e.value = text;
    return true;
  }

  // Cuts the walk into groups of four bits, first bit highest, so 1,0,0,1 is digit 9; bits left
  // over at the end are dropped. The digits become raw bytes or, with a choice, characters looked
  // up in its rule.
  bool DecodeFourBit(FunctionEntry& e, const RomMapItem& a) {
    auto walk = Walk(e, a, msg::kMissingName4Bit, WalkOrder::Descending);
    if (!walk) return false;
    const auto bits = ReadWalkBits(image, *walk);
    std::vector<uint8_t> digits;
    for (size_t g = 0; g + 4 <= bits.size(); g += 4) {
      digits.push_back(static_cast<uint8_t>(bits[g] << 3 | bits[g + 1] << 2 | bits[g + 2] << 1 | bits[g + 3]));
    }
    const size_t count = std::min<size_t>(e.valueLength, digits.size());
    // Without a rule the value holds the numbers 0 to 15 themselves as bytes, not printable
    // characters.
    if (e.choices.empty()) {
      e.value.assign(digits.begin(), digits.begin() + static_cast<long>(count));
      return true;
    }
    const std::string& rule = e.choices.front().value;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      // The digit is an index into the rule: with "0123456789", 3 gives '3' and 12 lies past the
      // end. A '|' also marks a digit without a character.
      const char c = digits[i] < rule.size() ? rule[digits[i]] : '|';
      if (c == '|') {
        // One digit without a character empties the whole value. The user gets a message, but true
        // is returned, so the decoding goes on with the next entry.
        e.value.clear();
        sink.Message(kMsgOk, msg::k4BitRuleNotFound);
        return true;
      }
      text.push_back(c);
    }
    e.value = text;
    return true;
  }

  bool OneByteField(const FunctionEntry& e, const RomMapItem& a, const char* missing, const char* unusual,
                    BitField& field) {
    return FieldToSecond(map, e, a, missing, unusual, field, sink);
  }

  // Converts one entry by its type; false after a message.
  bool Convert(FunctionEntry& e, const RomMapItem& item) {
    // Checking that the item fits the layout here lets the cases below use its bit or address
    // without testing its kind again.
    const auto layout = LayoutOf(e.type);
    if (!layout || !ItemFits(*layout, item)) return FailGrammar(e);
    switch (layout->layout) {
      case ValueLayout::Bit:
        e.value = ReadBit(image, ItemBit(item)) ? "1" : "0";
        return true;
      case ValueLayout::Field: {
        BitField f;
        if (!OneByteField(e, item, msg::kMissingName, msg::kUnusualName, f)) return false;
        // The '#' flag puts no 0x before zero: 5 reads as "0x05" but 0 as "0000". The Byte case
        // writes its prefix itself and gives "0x0".
        e.value = FormatText("%#04x", ReadField(image, f));
        return true;
      }
      case ValueLayout::BitGroup: {
        std::string text;
        // Each bit has its own name in the map, so the bits may lie anywhere in the image. Three
        // names with bits 1, 0 and 1 give "1,0,1"; a name that is not found fails the entry.
        for (size_t k = 0; k < MapNameCount(e); ++k) {
          const RomMapItem* it = EntryItem(map, e, k);
          if (!it) return Fail(msg::kMissingName, e.display, MapName(e, k));
          if (k > 0) text.push_back(',');
          text.push_back(ReadBit(image, ItemBit(*it)) ? '1' : '0');
        }
        e.value = text;
        return true;
      }
      case ValueLayout::Byte:
        e.value = FormatText("0x%x", ImageByte(image, item.address));
        return true;
      case ValueLayout::Bytes: {
        const int n = ItemBytesInImage(item);
        // The first byte alone decides: 0xFF there marks the whole item as empty, whatever follows
        // it, and the value is filled with 0xFF to its full length.
        if (ImageByte(image, item.address) == 0xFF) {
          e.value.assign(static_cast<size_t>(n), '\xFF');
          e.flags |= kEntryValueEmptied;
        } else {
          e.value.resize(static_cast<size_t>(n));
          ReadItemBytes(image, item.address, reinterpret_cast<uint8_t*>(e.value.data()), n);
          // An earlier decoding of the same map may have left the emptied or number flag, so both
          // are cleared. Stage1Entry afterwards adds the text or number flag according to the
          // choices.
          e.flags = static_cast<uint16_t>((e.flags | kEntryValueText) & ~(kEntryValueNumber | kEntryValueEmptied));
        }
        return true;
      }
      case ValueLayout::BitList: return DecodeBitList(e, item, layout->order);
      case ValueLayout::Counter: return DecodeCounter(e, item, layout->order);
      case ValueLayout::Digits: return DecodeFourBit(e, item);
      case ValueLayout::Display: {
        e.value = ReadItemDisplay(image, item.address, 7);
        if (freqDisIndex < map.FrequencyDisplayState.size()) {
          uint16_t& state = map.FrequencyDisplayState[freqDisIndex];
          // Seven '?' keep at most bit 0 of the state, so 0x11 becomes 0x01; any other text sets
          // bits 0 and 4. The encoder writes a frequency display number only when the state is
          // exactly 0x11.
          state = e.value == "???????" ? static_cast<uint16_t>(state & 0x01) : static_cast<uint16_t>(state | 0x11);
        }
        // Counts on even past the end of the table, where the state is simply not stored.
        ++freqDisIndex;
        return true;
      }
      case ValueLayout::BitString: {
        BitField f;
        if (!OneByteField(e, item, msg::kBBitUndefined, msg::kBBitUnusual, f)) return false;
        std::string text;
        // The highest bit comes first: a field from bit 5 to bit 3 gives three characters, bit 5
        // leading.
        for (int bit = f.high; bit >= f.low; --bit) text.push_back(ReadBit(image, {f.byte, bit}) ? '1' : '0');
        e.value = text;
        return true;
      }
      case ValueLayout::TypeBit:
      case ValueLayout::ToneBit:
        break;  // only the capcode list holds these (stage 2)
    }
    return FailGrammar(e);
  }

  // Filters an entry before Convert sees it. Done and Skipped both let Stage1 go on; only Failed
  // ends it.
  Step Stage1Entry(FunctionEntry& e, bool frequencyList) {
    if (e.type == kTypeFrequency) {
      e.value.clear();
      return Step::Done;
    }
    // A keyword without meaning in its section lays nothing over the image.
    if (e.type == kTypeNone) return Step::Skipped;
    if (!HasValueBuffer(e)) return NoBuffer(msg::kUnhangerData, e);
    // In the menu sections an entry without choices has nothing to select and is left as it is;
    // the frequency list is converted even without them.
    if (!frequencyList && e.choices.empty()) return Step::Skipped;
    const RomMapItem* item = EntryItem(map, e, 0);
    if (!item) {
      Fail(msg::kMissingName, e.display, EntryItemName(e));
      return Step::Failed;
    }
    if (!Convert(e, *item)) return Step::Failed;
    e.flags |= e.choices.empty() ? kEntryValueText : kEntryValueNumber;
    return Step::Done;
  }

  bool Stage1() {
    for (int slot = kSlotFirstMenu; slot <= kSlotFrequency; ++slot) {
      FunctionSection& s = map.sections[static_cast<size_t>(slot)];
      const bool frequencyList = slot == kSlotFrequency;
      // The frequency section is read whatever its kind, the sections before it only when they are
      // listed.
      if (!frequencyList && s.kind != kSlotKindListed) continue;
      for (FunctionEntry& e : s.entries) {
        if (Stage1Entry(e, frequencyList) == Step::Failed) return false;
      }
    }
    return true;
  }

  // TYPE and TONE bits of the capcode list.
  bool Stage2() {
    // TYPE and TONE entries count their slots separately, and each count stays at the last slot.
    // With four slots, a fifth TYPE entry writes slot 3 again instead of running past the table.
    const int last = FlexSlotCount(map) - 1;
    int typeSlot = 0;
    int toneSlot = 0;
    for (FunctionEntry& e : map.sections[kSlotAddress].entries) {
      if (e.type == kTypeNone) continue;  // as in the function lists
      if (!HasValueBuffer(e)) {
        if (NoBuffer(msg::kUnhangerData, e) == Step::Failed) return false;
        continue;
      }
      if (e.choices.empty()) continue;
      // The lookup comes before the test of the type, so an entry of another type with a buffer
      // and choices also stops the decoding when its name is not in the map.
      const RomMapItem* item = EntryItem(map, e, 0);
      if (!item) return Fail(msg::kMissingName, e.display, EntryItemName(e));
      if (e.type != kTypeType && e.type != kTypeTone) continue;
      if (item->kind != kItemBit) return FailGrammar(e);
      bool v = ReadBit(image, ItemBit(*item));
      if (e.type == kTypeType) {
        // Long capcode models hold this bit in the opposite sense. The encoder's TypeBit case
        // inverts it in the same way, so a change here needs one there.
        if (map.LongCapcodes) v = !v;
        tables.flex.TYPE[static_cast<size_t>(typeSlot)] = v;
        if (typeSlot < last) ++typeSlot;
      } else {
        tables.flex.TONE[static_cast<size_t>(toneSlot)] = v;
        if (toneSlot < last) ++toneSlot;
      }
      e.flags |= e.choices.empty() ? kEntryValueText : kEntryValueNumber;
    }
    return true;
  }

  // Reads the fields of the address list that are given by a first and a last bit, and sorts their
  // values into the tables by type. It must run before Stage4And5, which uses them to complete the
  // addresses.
  bool Stage3() {
    FlexTables& t = tables.flex;
    size_t frameSlot = 0, phaseSlot = 0, bscSlot = 0, grpSlot = 0;
    // The slot count rises even when the table is full, so surplus values are dropped and never
    // overwrite an earlier slot.
    auto store = [](std::array<uint16_t, kFlexSlotsMax>& table, size_t& k, unsigned v) {
      if (k < table.size()) table[k] = static_cast<uint16_t>(v);
      ++k;
    };
    auto& entries = map.sections[kSlotAddress].entries;
    for (size_t idx = 0; idx < entries.size(); ++idx) {
      FunctionEntry& e = entries[idx];
      switch (e.type) {
        case kTypeGroup: case kTypeBatch: case kTypeFrame: case kTypePhase: case kTypeGrpF: case kTypeBsc: break;
        default: continue;
      }
      const RomMapItem* a = ReferencedItem(map, e, 0);
      if (!a) return Fail(msg::kMissingName, e.display, Reference(e, 0));
      const RomMapItem* b = EntryItem(map, e, 1);
      if (!b) return Fail(msg::kGroupMissing, e.display, Reference(e, 1));
      // The value is read as one field at a single address, so both end bits must lie there.
      if (b->address != a->address) return Fail(msg::kGroupUnusual, e.display, Reference(e, 1));
      const unsigned v = ReadField(image, FieldBetween(a->address, a->bit, b->bit));
      // PocsagGroupValue searches these rows later. Each row keeps section and index of its entry,
      // from which EntryAt finds the entry again; rows beyond the table's size are dropped.
      if (TraitsOf(map).groupAddresses && tables.groupFrames.count < kGroupFrameRows) {
        tables.groupFrames.rows[static_cast<size_t>(tables.groupFrames.count++)] =
            GroupFrameRecord{static_cast<uint16_t>(v), EntryRef{kSlotAddress, static_cast<int16_t>(idx)}};
      }
      switch (e.type) {
        case kTypeFrame:
          // Models with CapcodeE have a frame for each slot; the others share the single value
          // t.frame.
          if (map.CapcodeE) store(t.FRAME, frameSlot, v);
          else t.frame = static_cast<uint16_t>(v);
          break;
        case kTypePhase: store(t.PHASE, phaseSlot, v); break;
        case kTypeBsc: store(t.BSC, bscSlot, v); break;
        case kTypeGrpF: store(t.GRP_F, grpSlot, v); break;
        case kTypeBatch:
          e.value = HexValueText(v);
          tables.ermes.BatchTable[0] = static_cast<uint16_t>(v);
          break;
        default: break;
      }
    }
    return true;
  }

  // Finds the group an address belongs to: the first row whose entry names the address in the text
  // of its first choice. Without a match row 0 serves for all, and without rows the result is 0.
  unsigned PocsagGroupValue(std::string_view name) const {
    const GroupFrameTable& g = tables.groupFrames;
    if (g.count == 0) return 0;
    for (int i = 0; i < g.count; ++i) {
      const FunctionEntry* group = EntryAt(map, g.rows[static_cast<size_t>(i)].group);
      if (group && !group->choices.empty() && !name.empty() &&
          group->choices.front().value.find(name) != std::string::npos) {
        return g.rows[static_cast<size_t>(i)].value;
      }
    }
    return g.rows[0].value;
  }

  // The first byte is the highest: 12 34 56 78 gives 0x12345678. The casts come before the shifts
  // because p[0] << 24 could overflow a signed int.
  static uint32_t BigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  }

  void PocsagAddress(FunctionEntry& e, const RomMapItem& item) {
    uint8_t p[kAddressWordBytes];
    ReadItemBytes(image, item.address, p, kAddressWordBytes);
    // A POCSAG codeword does not carry the three lowest address bits, which follow from the frame,
    // so the word alone is not enough and the group value goes with it.
    const auto a = PocsagAddressFromCodeword(BigEndian(p), PocsagGroupValue(EntryItemName(e)));
    if (!a.present) {
      e.flags = kEntryAddressUnset;
      return;
    }
    // Other address types get the function as a letter after the seven digits: address 1234 with
    // function 2 reads "0001234C".
    e.value = e.type == kTypeAddress ? FormatText("%07ld", static_cast<long>(a.address))
                                     : FormatText("%07ld%c", static_cast<long>(a.address), 'A' + a.function);
    e.flags = kEntryAddressSet;
  }

  // Reads one capcode as one or two words and files it under its slot. The entry gets flags only;
  // its value text is not touched here.
  void FlexAddress(FunctionEntry& e, const RomMapItem& item, int& slot) {
    FlexTables& t = tables.flex;
    uint8_t p[2 * kFlexWordBytes];
    ReadItemBytes(image, item.address, p, kFlexWordBytes * FlexCapcodeWords(map));
    // Three bytes make a word, lowest first: 34 12 00 gives 0x001234.
    uint32_t w = p[0] | p[1] << 8 | p[2] << 16;
    uint32_t w2 = map.LongCapcodes ? (p[3] | p[4] << 8 | p[5] << 16) : 0;
    const bool inTables = slot < FlexSlotCount(map);
    const size_t s = static_cast<size_t>(slot);
    // A word out of range voids the whole capcode, the other word of a long one included, and puts
    // the slot's settings from the earlier stages back to defaults, with PHASE 1 and the rest 0.
    if (w > kFlexWordMax || w2 > kFlexWordMax) {
      w = w2 = 0;
      if (inTables) {
        t.PHASE[s] = 1;
        t.TONE[s] = t.TYPE[s] = t.FRAME[s] = t.GRP_F[s] = t.BSC[s] = 0;
      }
    }
    if (inTables) {
      if (map.LongCapcodes) {
        // Long capcodes take two neighbouring words for each slot: slot 3 uses words 6 and 7.
        t.words[2 * s] = w;
        t.words[2 * s + 1] = w2;
      } else {
        t.words[s] = w;
      }
      // The BSC is filed by group as well. When several slots name the same group, the last one
      // read stays.
      if (map.CapcodeE && t.GRP_F[s] < kFlexGroups) t.groupBSC[t.GRP_F[s]] = t.BSC[s];
    }
    e.flags = (w == 0 && w2 == 0) ? kEntryAddressUnset : kEntryAddressSet;
    ++slot;
  }

  void ErmesAddress(FunctionEntry& e, const RomMapItem& item, int n) {
    ErmesBatchState& b = tables.ermes;
    uint8_t p[kAddressWordBytes];
    ReadItemBytes(image, item.address, p, kAddressWordBytes);
    uint32_t c = BigEndian(p);
    const bool hd = map.ErmesAddressHD;
    // With HD and bit 24 clear, the address sits two bits higher and lacks its batch: 0x140 with
    // batch 5 becomes 0x50 | 5 = 0x55, shown as "000055" or in decimal "0000085".
    if (hd && !(c & (1u << 24))) c = (c >> 2) | b.BatchTable[0];
    const bool inTables = hd && n >= 1 && n <= kErmesSlots;
    const size_t k = static_cast<size_t>(n - 1);
    // Either of bits 22 and 23 marks an unused address. A word of all ones ends up here, since its
    // set bit 24 keeps it from being shifted.
    if (c & (3u << 22)) {
      e.flags = kEntryAddressUnset;
      e.value.clear();
      if (inTables) {
        b.BatchTable[k] = 0;
        // Slots are numbered from 1 and bits from 0, so address 3 clears or sets the bit with
        // value 4.
        b.SlotValid = static_cast<uint16_t>(b.SlotValid & ~(1u << k));
      }
      return;
    }
    e.flags = kEntryAddressSet;
    const bool decimal = hd && (map.ErmesAddressForm == 2 || map.ErmesAddressForm == 4);
    e.value = decimal ? FormatText("%07ld", static_cast<long>(c)) : FormatText("%06lX", static_cast<unsigned long>(c));
    if (inTables) {
      b.BatchTable[k] = static_cast<uint16_t>(c & 0xF);
      b.SlotValid = static_cast<uint16_t>(b.SlotValid | (1u << k));
    }
  }

  // Addresses and display codes, one pass over the address list.
  bool Stage4And5() {
    int flexSlot = 0;
    int ermesOrdinal = 0;
    size_t displaySlot = 0;
    for (FunctionEntry& e : map.sections[kSlotAddress].entries) {
      const bool address = e.type == kTypeAddress || e.type == kTypeAddressMa || e.type == kTypeCapcode;
      const bool display = e.type == kTypeAddDis || e.type == kTypeCapDis;
      if (!address && !display) continue;
      // Only address entries need a value buffer. One skipped here takes no FLEX slot and no ERMES
      // number, so the next address gets them.
      if (address && !HasValueBuffer(e)) {
        if (NoBuffer(msg::kUnhangerAddress, e) == Step::Failed) return false;
        continue;
      }
      const RomMapItem* item = EntryItem(map, e, 0);
      if (!item) return Fail(msg::kMissingName, e.display, EntryItemName(e));
      if (display) {
        e.value = ReadItemDisplay(image, item->address, e.type == kTypeCapDis ? 10 : 7);
        if (displaySlot < map.AddressDisplayFlag.size()) {
          // The flag is 0 when the text holds nothing but '?', and 1 as soon as one other
          // character is there.
          map.AddressDisplayFlag[displaySlot] = e.value.find_first_not_of('?') == std::string::npos ? 0 : 1;
        }
        ++displaySlot;
        continue;
      }
      const ProtocolTraits& traits = TraitsOf(map);
      if (traits.groupAddresses) PocsagAddress(e, *item);
      else if (traits.capcodes) FlexAddress(e, *item, flexSlot);
      else if (traits.batchAddresses) ErmesAddress(e, *item, ++ermesOrdinal);
    }
    return true;
  }
};

}  // namespace

DecodeResult DecodeImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink) {
  Decoder d{map, image, tables, sink};
  // Stage3 appends to this table, so rows of an earlier decoding would otherwise stay and be
  // matched first.
  tables.groupFrames = GroupFrameTable{};
  if (!d.Stage1()) return DecodeResult::Stopped;
  if (TraitsOf(map).capcodes) {
    if (!d.Stage2()) return DecodeResult::Stopped;
    // Needs the TYPE bits of all slots from Stage2, and comes before FlexAddress, which may set
    // the TYPE of a slot to 0.
    RenumberFlexTypes(map, tables.flex);
  }
  if (!d.Stage3()) return DecodeResult::Stopped;
  if (!d.Stage4And5()) return DecodeResult::Stopped;
  return DecodeResult::Decoded;
}

MapCheck CheckDecodedValues(RomMap& map, MessageSink& sink) {
  const bool passed = CheckAddressDisplay(map, 1, sink) == MapCheck::Passed &&
                      CheckFrequencyDisplay(map, sink) == MapCheck::Passed &&
                      FrequencyCheck(map, sink) == FrequencyCheckResult::Passed;
  return passed ? MapCheck::Passed : MapCheck::Failed;
}

DecodeResult DecodeReceivedImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink) {
  if (DecodeImage(map, image, tables, sink) != DecodeResult::Decoded) return DecodeResult::Stopped;
  // A protocol without such a step has a null pointer here. The step may change the map, so the
  // checks wait until it is done.
  if (const auto after = RulesOf(map).afterDecode) after(map, tables);
  return CheckDecodedValues(map, sink) == MapCheck::Passed ? DecodeResult::Decoded : DecodeResult::Stopped;
}

}  // namespace korv
