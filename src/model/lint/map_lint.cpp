/*
 * Checks a loaded ROM map for entries, areas, items and defaults that load but would lose or
 * overwrite data, and returns the findings ordered by line. LintRomMap builds one Linter over the
 * map and runs its passes, which append to a shared list through Warn. The layout passes turn
 * items and entries into bit numbers and compare them in tables with one place per image bit; the
 * last pass compares defaults with choices, ranges and codewords. EntryBits has to run before
 * UndescribedBytes, because it fills the entryBytes the latter starts from. The map is held by
 * reference and must outlive the run.
 */
#include "model/lint/map_lint.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_capcode.h"
#include "model/flex/flex_rules.h"
#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/image.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/pocsag/pocsag_codeword.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {
namespace {

constexpr uint32_t kPocsagIdle = 0x7A89C197;
constexpr uint32_t kPocsagSync = 0x7CD215D8;
// Short capcodes whose address word (capcode + 32768) decoders take for the first
// word of a long address.
constexpr long kFlexLookalikeFirst = 1933313;
// With 32768 added, the two bounds give the address words 0x1E0001 and 0x1F0000, both included.
constexpr long kFlexLookalikeLast = 1998848;

std::string Hex3(long v) { return FormatText("0x%03lX", v); }
std::string Span(long first, long last) { return Hex3(first) + "-" + Hex3(last); }

// A bit of the image as one number: byte * 8 + bit. Only bits inside the image are
// ever collected (what lies beyond it is warned of by address).
using BitIndex = long;
constexpr BitIndex kImageBits = kRomSize * 8;
// Bit 3 of byte 0x010 is 16 * 8 + 3 = 131; dividing by 8 gives the byte back, which the warnings
// rely on.
BitIndex IndexOf(long byte, int bit) { return byte * 8 + bit; }
void AddBit(std::vector<BitIndex>& bits, long byte, int bit) {
  if (byte >= 0 && byte < kRomSize) bits.push_back(IndexOf(byte, bit));
}
void AddBytes(std::vector<BitIndex>& bits, long first, long count) {
  // The start is raised to 0 but the end still counts from first: a run of 4 from -2 adds bytes 0
  // and 1. Bytes from 512 up are left out, so each collected number is a valid index into the
  // per-bit tables.
  for (long a = std::max(first, 0L); a < first + count && a < kRomSize; ++a)
    for (int b = 0; b < 8; ++b) bits.push_back(IndexOf(a, b));
}

// The bits an item names: all of a byte item's bytes, or its one bit.
std::vector<BitIndex> ItemBits(const RomMapItem& item) {
  std::vector<BitIndex> bits;
  if (item.kind == kItemBit) AddBit(bits, item.address, item.bit);
  else AddBytes(bits, item.address, std::max<long>(item.count, 1));
  return bits;
}
// A count below 1 is taken as one byte, as in ItemBits: address 0x010 with count 4 ends at 0x013,
// with count 0 at 0x010.
long ItemLast(const RomMapItem& item) { return item.address + std::max<long>(item.count, 1) - 1; }

// The area a section's entries are written with, or none.
struct NamedArea {
  const char* name;
  AreaBounds RomMap::*bounds;
};
constexpr NamedArea kRomAreaName{"ROM_AREA", &RomMap::romArea};
// The order matters: AreaOfSection and UndescribedBytes pick these by position, so a new area
// belongs at the end.
constexpr NamedArea kAreaNames[] = {
    {"FUNCTION_AREA", &RomMap::functionArea},
    {"USER_AREA", &RomMap::userArea},
    {"SYSTEM_AREA", &RomMap::systemArea},
    {"PREFORM_AREA", &RomMap::preformArea},
};
const NamedArea* AreaOfSection(int code) {
  switch (code) {
    case kSecSystemFunction: case kSecAddress: case kSecCapcode: case kSecCapcodeL: case kSecAddressH:
    case kSecAddressD: case kSecCapcodeE: case kSecFrequency: return &kAreaNames[0];
    case kSecUserFunction: return &kAreaNames[1];
    case kSecPreformMessage: return &kAreaNames[3];
    default: return nullptr;
  }
}

std::string_view SectionName(const RomMap& map, int code) {
  for (const SectionMark& m : map.sectionMarks)
    if (m.code == code) return m.header;
  return "its section";
}

struct Linter {
  const RomMap& map;
  std::vector<LintWarning> out;
  std::vector<bool> entryBytes = std::vector<bool>(kRomSize, false);  // bytes some entry writes

  // The intended flag starts false and is set for the whole list at the end of LintRomMap, so no
  // pass has to look at the acknowledged lines.
  void Warn(int line, LintKind kind, std::string text) { out.push_back({line, kind, std::move(text), false}); }

  const RomMapItem* Item(std::string_view name) const { return ItemNamed(map, name); }

  // Slots whose entries the encoder and the address rules lay over the image.
  bool Written(int slot) const {
    if (slot == kSlotAddress || slot == kSlotFrequency) return true;
    return slot >= kSlotFirstMenu && slot <= kSlotLastMenu &&
           map.sections[static_cast<size_t>(slot)].kind == kSlotKindListed;
  }

  void AddField(std::vector<BitIndex>& bits, const RomMapItem* a, const RomMapItem* b) const {
    // A first item that is no bit item adds nothing. Without a bit item in the same byte as second
    // end, the field shrinks to the first item's single bit.
    if (!a || a->kind != kItemBit) return;
    if (!b || b->kind != kItemBit || b->address != a->address) b = a;
    const BitField f = FieldBetween(a->address, a->bit, b->bit);
    for (int bit = f.low; bit <= f.high; ++bit) AddBit(bits, f.byte, bit);
  }

  // The bits an entry's value is written to, as the codec lays its type over the items.
  std::vector<BitIndex> Footprint(const FunctionEntry& e) const {
    std::vector<BitIndex> bits;
    const RomMapItem* a = EntryItem(map, e, 0);
    const RomMapItem* b = EntryItem(map, e, 1);
    // Comes before the layout switch because a type with a fixed run covers that many bytes
    // whatever the item's own count says.
    if (const int run = FixedRunBytes(map, e.type); run > 0) {
      if (a) AddBytes(bits, a->address, run);
      return bits;
    }
    switch (e.type) {
      case kTypeAddDis: case kTypeCapDis: return bits;  // no write of this protocol puts them
      case kTypeGroup: case kTypeFrame: case kTypePhase: case kTypeBsc: case kTypeGrpF: case kTypeBatch:
        // A batch entry with one named item takes the item named by its key as the other end of
        // the field; the other types here go on without a second end.
        AddField(bits, a, b ? b : (e.type == kTypeBatch ? Item(e.key) : nullptr));
        return bits;
      default: break;
    }
    const auto layout = LayoutOf(e.type);
    if (!layout || !a) return bits;
    switch (layout->layout) {
      case ValueLayout::Bit: case ValueLayout::TypeBit: case ValueLayout::ToneBit:
        if (a->kind == kItemBit) AddBit(bits, a->address, a->bit);
        break;
      case ValueLayout::Field: case ValueLayout::BitString: AddField(bits, a, b); break;
      case ValueLayout::BitGroup:
        // The bits of a group need not be neighbours, so each named item is added by itself, and a
        // name that leads to no bit item is passed over.
        for (size_t k = 0; k < MapNameCount(e); ++k)
          if (const RomMapItem* it = EntryItem(map, e, k); it && it->kind == kItemBit)
            AddBit(bits, it->address, it->bit);
        break;
      case ValueLayout::Byte: AddBytes(bits, a->address, 1); break;
      case ValueLayout::Bytes: AddBytes(bits, a->address, std::max<long>(a->count, 1)); break;
      case ValueLayout::BitList: case ValueLayout::Counter: case ValueLayout::Digits: {
        std::optional<BitWalk> walk;
        // The path between the two bits depends on the layout's order and can cross bytes, so the
        // bits are taken from the walk and not counted from low to high.
        if (a->kind == kItemBit && b && b->kind == kItemBit) walk = WalkBetween(ItemBit(*a), ItemBit(*b), layout->order);
        if (!walk) {
          AddBit(bits, a->address, a->bit);
          break;
        }
        for (int i = 0; i < walk->length; ++i) AddBit(bits, walk->At(i).byte, walk->At(i).bit);
        break;
      }
      case ValueLayout::Display: break;  // FREQ_DIS: a fixed run, above
    }
    return bits;
  }

  template <typename F>
  void ForWritten(F&& f) const {
    // Goes by slot and then by place in the slot, not by file line. EntryBits therefore treats the
    // entry in the lower slot as the first writer, even when it stands further down the file.
    for (int slot = 0; slot < kSectionSlots; ++slot) {
      if (!Written(slot)) continue;
      for (const FunctionEntry& e : map.sections[static_cast<size_t>(slot)].entries)
        if (e.type != kTypeNone && e.type != kTypeFrequency && e.type != kTypeArea) f(e);
    }
  }

  // ---- the file's shape ----

  void Sections() {
    const auto& marks = map.sectionMarks;
    for (const SectionMark& m : marks) {
      if (m.contentLines > 0) continue;
      if (m.code == kSecNone) Warn(m.line, LintKind::EmptySection, "section header " + m.header + " is not known and holds nothing");
      else Warn(m.line, LintKind::EmptySection, "section " + m.header + " holds no entries");
    }
    for (int slot = 0; slot < kSectionSlots; ++slot) {
      const auto& entries = map.sections[static_cast<size_t>(slot)].entries;
      for (size_t i = 0; i < entries.size(); ++i) {
        const FunctionEntry& e = entries[i];
        const bool open = map.openAtEnd == EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(i)};
        if (open) {
          Warn(e.line, LintKind::OpenAtEnd, "entry " + e.key + " has no END: it is still open at the end of the file");
        }
        // Without an END line there is no end to compare the headers with, except for the open
        // entry, which runs to the end of the file.
        if (e.endLine == 0 && !open) continue;
        for (const SectionMark& m : marks) {
          if (m.line > e.line && (open || m.line < e.endLine)) {
            Warn(e.line, LintKind::RunsPastSection,
                 FormatText("entry %s has no END before the section header %s at line %d: that section's lines are "
                            "read into it",
                            e.key.c_str(), m.header.c_str(), m.line));
            break;
          }
        }
      }
    }
  }

  // ---- areas and items ----

  void Areas() {
    const AreaBounds& rom = map.romArea;
    auto check = [&](const NamedArea& area, bool inRom) {
      const AreaBounds& b = map.*area.bounds;
      if (b.line == 0) return;
      if (b.first > b.last) {
        Warn(b.line, LintKind::AreaReversed, std::string(area.name) + " " + Span(b.first, b.last) + " is given in reverse");
        // Leaves here because the checks below assume that first is not above last.
        return;
      }
      // Does not return after warning: 0x100-0x2FF with a ROM_AREA of 0x000-0x1FF gets this
      // warning and the next one too.
      if (b.last >= kRomSize) {
        Warn(b.line, LintKind::AreaPastImage,
             std::string(area.name) + " " + Span(b.first, b.last) + " reaches past the 512-byte image (0x000-0x1FF)");
      }
      if (inRom && rom.line != 0 && rom.first <= rom.last && (b.first < rom.first || b.last > rom.last)) {
        Warn(b.line, LintKind::AreaOutsideRomArea,
             std::string(area.name) + " " + Span(b.first, b.last) + " is not inside ROM_AREA " + Span(rom.first, rom.last));
      }
    };
    check(kRomAreaName, false);
    for (const NamedArea& a : kAreaNames) check(a, true);
  }

  void Items() {
    const AreaBounds& rom = map.romArea;
    std::vector<long> owner(kImageBits, -1);  // first item over each bit
    for (size_t i = 0; i < map.items.size(); ++i) {
      const RomMapItem& it = map.items[i];
      if (it.name.empty()) continue;  // can never be referred to
      const long last = ItemLast(it);
      // Lying past the image takes precedence over lying outside ROM_AREA, so an item gets at most
      // one of the two warnings.
      if (last >= kRomSize) {
        Warn(it.line, LintKind::ItemPastImage,
             "item " + it.name + " (" + Span(it.address, last) + ") lies past the 512-byte image");
      } else if (rom.line != 0 && (it.address < rom.first || last > rom.last)) {
        Warn(it.line, LintKind::ItemOutsideRomArea,
             "item " + it.name + " (" + Span(it.address, last) + ") lies outside ROM_AREA " + Span(rom.first, rom.last));
      }
      // Remembers the earlier items already reported for this one, so two items that share eight
      // bits give one warning, at the first shared bit.
      std::set<long> overlapped;
      for (BitIndex bit : ItemBits(it)) {
        // A reference, so the assignment below claims the bit in owner. A claimed bit keeps its
        // owner: with three items on one byte, the second and the third are both reported against
        // the first.
        long& first = owner[static_cast<size_t>(bit)];
        if (first < 0) first = static_cast<long>(i);
        else if (overlapped.insert(first).second) {
          const RomMapItem& other = map.items[static_cast<size_t>(first)];
          Warn(it.line, LintKind::ItemOverlap,
               FormatText("item %s overlaps the bits of item %s (line %d) at %s", it.name.c_str(), other.name.c_str(),
                          other.line, Hex3(bit / 8).c_str()));
        }
      }
    }
  }

  // An item counts as used in two ways: by index, when an entry holds it among its items, or by
  // name, when an entry lists it as a text or, having no such texts, carries it as its key.
  void UnusedItems() {
    std::vector<bool> used(map.items.size(), false);
    std::set<std::string_view> namedAsText;  // [EXTRA] and [AREA_FUNCTION] keep names as texts
    for (const FunctionSection& s : map.sections) {
      for (const FunctionEntry& e : s.entries) {
        for (int16_t k : e.items)
          if (k >= 0 && static_cast<size_t>(k) < used.size()) used[static_cast<size_t>(k)] = true;
        for (const std::string& r : e.references) namedAsText.insert(r);
        if (e.references.empty()) namedAsText.insert(e.key);
      }
    }
    for (size_t i = 0; i < map.items.size(); ++i) {
      const RomMapItem& it = map.items[i];
      if (used[i] || it.name.empty() || namedAsText.count(it.name)) continue;
      Warn(it.line, LintKind::UnusedItem, "item " + it.name + " is used by no entry");
    }
  }

  // After EntryBits: a walk between two items describes the bytes it crosses.
  void UndescribedBytes() {
    // Begins with the bytes the entries write and adds those the named items cover.
    std::vector<bool> described = entryBytes;
    for (const RomMapItem& it : map.items)
      if (!it.name.empty())
        for (long a = it.address; a <= ItemLast(it) && a < kRomSize; ++a) described[static_cast<size_t>(a)] = true;
    const uint8_t fill = map.blankFill ? 0xFF : 0x00;
    struct Written {
      const NamedArea& area;
      bool present;
      bool checksum;
    };
    // SYSTEM_AREA is not in this table, so gaps in it are not reported.
    const Written written[] = {
        {kAreaNames[0], map.functionAreaFlag != 0, true},
        {kAreaNames[1], map.userAreaFlag != 0, false},
        {kAreaNames[3], map.preformAreaFlag != 0, false},
    };
    for (const Written& w : written) {
      const AreaBounds& b = map.*w.area.bounds;
      if (!w.present || b.line == 0 || b.first > b.last) continue;
      // The function area's last byte is the checksum, which no item has to describe: for
      // 0x000-0x07F the check ends at 0x07E. An area past the image is cut at 0x1FF so that
      // described is not read beyond its end.
      const long last = std::min<long>(b.last - (w.checksum ? 1 : 0), kRomSize - 1);
      for (long a = b.first; a <= last; ++a) {
        if (described[static_cast<size_t>(a)]) continue;
        // Joins neighbouring bytes into one warning: with 0x020 to 0x023 undescribed, end stops at
        // 0x023 and the outer loop goes on from 0x024.
        long end = a;
        while (end + 1 <= last && !described[static_cast<size_t>(end + 1)]) ++end;
        Warn(b.line, LintKind::UndescribedBytes,
             FormatText("bytes %s of %s are described by no item: every write sets them to 0x%02X",
                        Span(a, end).c_str(), w.area.name, fill));
        a = end;
      }
    }
  }

  void EntryBits() {
    std::vector<const FunctionEntry*> writer(kImageBits, nullptr);
    ForWritten([&](const FunctionEntry& e) {
      const std::vector<BitIndex> bits = Footprint(e);
      // One written bit marks its whole byte, since UndescribedBytes works byte by byte.
      for (BitIndex bit : bits) entryBytes[static_cast<size_t>(bit / 8)] = true;
      if (const NamedArea* area = AreaOfSection(e.sectionCode)) {
        const AreaBounds& b = map.*area->bounds;
        for (BitIndex bit : bits) {
          const long byte = bit / 8;
          if (byte >= b.first && byte <= b.last) continue;
          Warn(e.line, LintKind::EntryOutsideArea,
               "entry " + e.key + " of " + std::string(SectionName(map, e.sectionCode)) + " writes " + Hex3(byte) +
                   ", outside " + area->name + " " + Span(b.first, b.last));
          break;
        }
      }
      std::set<const FunctionEntry*> shared;
      for (BitIndex bit : bits) {
        // A reference into writer, so the first entry to reach a bit is stored there and stays. A
        // bit repeated within one entry is no clash, and the shared set keeps it to one warning
        // for each earlier entry.
        const FunctionEntry*& first = writer[static_cast<size_t>(bit)];
        if (!first) first = &e;
        if (first == &e || !shared.insert(first).second) continue;
        Warn(e.line, LintKind::SharedBits,
             FormatText("entry %s writes bits of %s that entry %s (line %d) writes too", e.key.c_str(),
                        Hex3(bit / 8).c_str(), first->key.c_str(), first->line));
      }
    });
  }

  // ---- defaults ----

  static std::string ChoiceList(const FunctionEntry& e) {
    std::string text;
    for (const DataChoice& c : e.choices) {
      if (!text.empty()) text += ", ";
      // An empty value passes as printable and shows as nothing; a value with a byte outside
      // 0x20-0x7E is shown by its label in quotes.
      const bool printable = std::all_of(c.value.begin(), c.value.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; });
      text += printable ? c.value : "\"" + c.label + "\"";
      // The cut leaves 60 characters and three dots, so the list takes at most 63 characters of
      // the warning.
      if (text.size() > 60) return text.substr(0, 60) + "...";
    }
    return text;
  }

  static std::string Shown(const std::string& value) {
    std::string s;
    for (char ch : value) {
      // Where char is signed, a 0xFF byte would read as -1 and miss the test below. The text ends
      // at the first 0x00 or 0xFF: the bytes 41 42 05 43 FF show as AB?C.
      const auto b = static_cast<unsigned char>(ch);
      if (b == 0x00 || b == 0xFF) break;
      s += b >= 0x20 && b < 0x7F ? ch : '?';
    }
    return s;
  }

  // The range as the program reads it: what the list shows as No Function (POCSAG) or
  // what the start check refuses (FLEX).
  void AddressDefault(const FunctionEntry& e) {
    const ProtocolTraits& traits = TraitsOf(map);
    const bool pocsag = traits.groupAddresses;
    long v = 0;
    // A default that does not parse as a decimal number gets no warning from this check.
    if (!ParseDecimal(e.value, v)) return;
    long lo = 0, hi = 0;
    if (pocsag) {
      const AddressRange r = PocsagAddressRange(e);
      lo = r.lo;
      hi = r.hi;
    } else {
      const CapcodeBounds r = CapcodeRange(e);
      lo = static_cast<long>(r.lo);
      hi = static_cast<long>(r.hi);
    }
    if (v < lo || v > hi) {
      Warn(e.defaultLine, LintKind::DefaultNotAChoice,
           FormatText("DEFAULT %s of entry %s lies outside its range %ld-%ld", e.value.c_str(), e.key.c_str(), lo, hi));
      // The codeword and capcode checks below look at defaults inside the range alone.
      return;
    }
    if (pocsag) {
      // The function bits are part of the word, so the same address can clash under one
      // sub-address letter and not under another.
      const uint32_t word = PocsagAddressCodeword(static_cast<uint32_t>(v), PocsagFunctionOf(e));
      if (word == kPocsagIdle || word == kPocsagSync) {
        Warn(e.defaultLine, LintKind::PocsagIdleOrSync,
             FormatText("DEFAULT address %s of entry %s has the codeword 0x%08X, the POCSAG %s word: it can never be "
                        "paged",
                        e.value.c_str(), e.key.c_str(), word, word == kPocsagIdle ? "idle" : "sync"));
      }
    }
    if (traits.capcodes && ClassifyCapcode(v, kFlexShortMin, kFlexShortMax) == kCapcodeShort &&
        v >= kFlexLookalikeFirst && v <= kFlexLookalikeLast) {
      Warn(e.defaultLine, LintKind::FlexLongLookalike,
           FormatText("DEFAULT capcode %ld of entry %s is short, but decoders take its address word 0x%06X for the "
                      "first word of a long address",
                      v, e.key.c_str(), FlexShortWord(v)));
    }
  }

  // Shown as "No Function" and never written; a multi-address model does not start.
  void ErmesAddressDefault(const FunctionEntry& e) {
    const long v = ErmesEntryValue(map, e);
    const ErmesRange range = ErmesAddressRange(map, e);
    if (v >= range.lo && v <= range.hi) return;
    Warn(e.defaultLine, LintKind::DefaultNotAChoice,
         FormatText("DEFAULT %s of entry %s lies outside its range %s-%s", e.value.c_str(), e.key.c_str(),
                    ErmesValueText(map, range.lo).c_str(), ErmesValueText(map, range.hi).c_str()));
  }

  void Defaults() {
    for (const FunctionSection& s : map.sections) {
      for (const FunctionEntry& e : s.entries) {
        if (e.defaultLine == 0 || e.sectionCode == kSecExtra || e.sectionCode == kSecFrequency ||
            e.sectionCode == kSecAreaFunction)
          continue;
        const bool address = e.type == kTypeAddress || e.type == kTypeAddressMa || e.type == kTypeCapcode;
        if (address) {
          // Addresses get a check of their own: in POCSAG, for example, the first choice holds the
          // range text and not a value to match.
          if (TraitsOf(map).batchAddresses) ErmesAddressDefault(e);
          else AddressDefault(e);
          continue;
        }
        if (e.choices.empty() || e.type == kTypeAddDis || e.type == kTypeCapDis || e.type == kTypeGroup) continue;
        if (ValueInChoices(e)) continue;
        // One range among the choices changes the wording from "none of" to "outside"; the
        // decision itself was made by ValueInChoices.
        const bool range = std::any_of(e.choices.begin(), e.choices.end(),
                                       [](const DataChoice& c) { return c.kind == kChoiceRange; });
        Warn(e.defaultLine, LintKind::DefaultNotAChoice,
             FormatText("DEFAULT %s of entry %s is %s its choices (%s)", Shown(e.value).c_str(), e.key.c_str(),
                        range ? "outside" : "none of", ChoiceList(e).c_str()));
      }
    }
  }
};

}  // namespace

std::vector<LintWarning> LintRomMap(const RomMap& map) {
  Linter l{map, {}};
  l.Sections();
  l.Areas();
  l.Items();
  l.UnusedItems();
  l.EntryBits();
  l.UndescribedBytes();
  l.Defaults();
  // The sort must be stable, so that warnings on the same line stay in the order the passes above
  // produced them.
  std::stable_sort(l.out.begin(), l.out.end(), [](const LintWarning& a, const LintWarning& b) { return a.line < b.line; });
  // The search needs acknowledgedLines in ascending order. A warning on such a line is marked
  // whatever its kind, and it stays in the list.
  for (LintWarning& w : l.out)
    w.intended = std::binary_search(map.acknowledgedLines.begin(), map.acknowledgedLines.end(), w.line);
  return l.out;
}

}  // namespace korv
