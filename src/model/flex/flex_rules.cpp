#include "model/flex/flex_rules.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/image/codec_messages.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"
#include "platform/text.h"

namespace korv {

int FlexSlotCount(const RomMap& map) { return map.CapcodeE ? 16 : 4; }

int FlexWordCount(const RomMap& map) {
  if (map.CapcodeE) return 32;
  return map.LongCapcodes ? 8 : 4;
}

std::vector<EntryRef> FlexSlots(const RomMap& map) {
  std::vector<EntryRef> slots;
  const auto& entries = map.sections[kSlotAddress].entries;
  for (size_t i = 0; i < entries.size() && static_cast<int>(slots.size()) < FlexSlotCount(map); ++i) {
    if (entries[i].type == kTypeCapcode) slots.push_back(EntryRef{kSlotAddress, static_cast<int16_t>(i)});
  }
  return slots;
}

bool FlexSlotSet(const RomMap& map, EntryRef slot) {
  const FunctionEntry* e = EntryAt(map, slot);
  return e && e->flags == kEntryAddressSet;
}

bool FlexSlotHasText(const RomMap& map, EntryRef slot) {
  const FunctionEntry* e = EntryAt(map, slot);
  return e && e->flags != kEntryAddressUnset && !e->value.empty();
}

int64_t FlexSlotValue(const RomMap& map, EntryRef slot) {
  const FunctionEntry* e = EntryAt(map, slot);
  return e ? LeadingDecimal(e->value) : 0;
}

namespace {

struct SlotView {
  const RomMap& map;
  std::vector<EntryRef> refs;
  explicit SlotView(const RomMap& m) : map(m), refs(FlexSlots(m)) {}
  int count() const { return static_cast<int>(refs.size()); }
  bool Set(int i) const { return i >= 0 && i < count() && FlexSlotSet(map, refs[static_cast<size_t>(i)]); }
  int64_t Value(int i) const { return i >= 0 && i < count() ? FlexSlotValue(map, refs[static_cast<size_t>(i)]) : 0; }
};

size_t U(int i) { return static_cast<size_t>(i); }

}  // namespace

int DerivePhase(RomMap& map, FlexTables& t, int i) {
  if (i < 0 || i >= kFlexSlotsMax) return 0;
  const SlotView slots(map);
  const bool set = slots.Set(i);
  if (set) {
    const uint16_t phase = static_cast<uint16_t>(PhaseOfCapcode(slots.Value(i), t.CapcodeLetter[U(i)]));
    t.PHASE[U(i)] = phase;
    if (t.TYPE[U(i)] != 0 && !map.LongCapcodes && i + 1 < kFlexSlotsMax) t.PHASE[U(i + 1)] = phase;
  }
  if (!set && t.TYPE[U(i)] == 0) t.PHASE[U(i)] = 0;
  if (t.TYPE[U(i)] == 0 && i + 1 < kFlexSlotsMax && !slots.Set(i + 1)) t.PHASE[U(i + 1)] = 0;
  const int last = FlexSlotCount(map) - 1;
  if (!slots.Set(last) && t.TYPE[U(last)] == 0) t.PHASE[U(last)] = 0;
  if (!set) return 0;
  return t.TYPE[U(i)] != 0 ? 2 : 1;
}

int DeriveFrame(const RomMap& map, FlexTables& t, int a, int b) {
  const SlotView slots(map);
  for (int i = std::max(a, 0); i < b && i < kFlexSlotsMax; ++i) {
    if (slots.Set(i)) {
      t.frame = static_cast<uint16_t>(FrameOfCapcode(slots.Value(i), t.CapcodeLetter[U(i)]));
      break;
    }
  }
  return t.frame;
}

FlexTypeResult CheckFlexType(RomMap& map, FlexTables& t, int i, MessageSink& sink) {
  const SlotView slots(map);
  if (i < 0 || i >= slots.count() || i >= kFlexSlotsMax || !FlexSlotHasText(map, slots.refs[U(i)])) {
    return FlexTypeResult::NotCapcode;
  }
  const int64_t v = slots.Value(i);
  FunctionEntry* self = EntryAt(map, slots.refs[U(i)]);
  FunctionEntry* next = i + 1 < slots.count() ? EntryAt(map, slots.refs[U(i + 1)]) : nullptr;
  if (v >= kFlexShortMin && v <= kFlexShortMax) {
    const bool wasLong = t.TYPE[U(i)] != 0;
    t.TYPE[U(i)] = 0;
    self->flags = kEntryAddressSet;
    if (wasLong && !map.LongCapcodes) {
      if (i + 1 < kFlexSlotsMax) t.TYPE[U(i + 1)] = 0;
      if (next) next->flags = kEntryAddressUnset;
      return FlexTypeResult::PairDissolved;
    }
    return FlexTypeResult::Short;
  }
  if (v < kFlexLongMin || v > kFlexLongMax) return FlexTypeResult::NotCapcode;

  self->flags = kEntryAddressSet;
  if (!map.LongCapcodes) {
    if (next) next->flags = kEntryAddressSet;
    if (i + 2 < kFlexSlotsMax && t.TYPE[U(i + 1)] != 0 && t.TYPE[U(i + 1)] == t.TYPE[U(i + 2)]) {
      t.TYPE[U(i + 2)] = 0;
      if (FunctionEntry* broken = i + 2 < slots.count() ? EntryAt(map, slots.refs[U(i + 2)]) : nullptr) {
        broken->value.clear();
        broken->flags = kEntryAddressUnset;
      }
    }
  }
  // The pair number is the slot's own (from 1): always for the first three slots, for
  // the fourth with long capcodes, for the later ones only in CapcodeE models.
  uint16_t pair = 0;
  if (i <= 2 || (i == 3 && map.LongCapcodes) || map.CapcodeE) pair = static_cast<uint16_t>(i + 1);
  if (pair == 0) {
    sink.Notice(msg::kLongTypeNotAllowed);
    return FlexTypeResult::Long;
  }
  t.TYPE[U(i)] = pair;
  if (i <= 2 && !map.LongCapcodes) t.TYPE[U(i + 1)] = pair;
  return FlexTypeResult::Long;
}

bool IsFlexPartner(const RomMap& map, const FlexTables& t, int i) {
  return !map.LongCapcodes && i > 0 && i < kFlexSlotsMax && t.TYPE[U(i)] != 0 && t.TYPE[U(i)] == t.TYPE[U(i - 1)];
}

bool SameFrameAccepted(const RomMap& map, FlexTables& t, int i, int64_t v, bool sameFrameOption) {
  if (!sameFrameOption || i < 0 || i >= kFlexSlotsMax) return true;
  const SlotView slots(map);
  const int newFrame = static_cast<int>((v >> 4) & 127);
  int reference = -1;
  if (map.CapcodeE) {
    if (t.GRP_F[U(i)] == 2) return true;
    for (int j = 0; j < slots.count() && j < kFlexSlotsMax; ++j) {
      if (j != i && t.GRP_F[U(j)] == t.GRP_F[U(i)] && slots.Set(j)) {
        reference = DeriveFrame(map, t, j, j + 1);
        break;
      }
    }
  } else {
    // A long pair's second slot holds no number of its own: it gives no frame.
    for (int j = 0; j < 4; ++j) {
      if (j != i && slots.Set(j) && !IsFlexPartner(map, t, j)) {
        reference = DeriveFrame(map, t, j, j + 1);
        break;
      }
    }
  }
  return reference < 0 || reference == newFrame;
}

void PropagateGroupBsc(const RomMap& map, FlexTables& t) {
  if (!map.CapcodeE) return;
  for (size_t j = 0; j < kFlexSlotsMax; ++j) {
    if (t.GRP_F[j] < kFlexGroups) t.BSC[j] = t.groupBSC[t.GRP_F[j]];
  }
}

void RenumberFlexTypes(const RomMap& map, FlexTables& t) {
  const int last = FlexSlotCount(map) - 1;
  for (int i = 0; i <= last; ++i) {
    if (t.TYPE[U(i)] != 1) continue;
    if (i <= 2) {
      t.TYPE[U(i)] = static_cast<uint16_t>(i + 1);
      if (!map.LongCapcodes) {
        t.TYPE[U(i + 1)] = static_cast<uint16_t>(i + 1);
        ++i;  // the partner
      }
    } else if (i >= 4) {
      t.TYPE[U(i)] = static_cast<uint16_t>(i + 1);
    }
  }
}

namespace {

// Whether slot i of a walk over `count` words at word w can take a long pair: its
// second word must lie inside the table.
bool LongFits(int w, int count) { return w + 1 < count; }

}  // namespace

EncodeResult EncodeFlexAddresses(RomMap& map, RomImage& image, FlexTables& t, MessageSink& sink) {
  const SlotView slots(map);
  const int count = FlexWordCount(map);
  const bool longCaps = map.LongCapcodes;

  // 1. Address words.
  for (int i = 0, w = 0; w < count && i < slots.count();) {
    t.words[U(w)] = 0;
    if (longCaps && w + 1 < count) t.words[U(w + 1)] = 0;
    const bool isLong = t.TYPE[U(i)] != 0 && LongFits(w, count);
    if (slots.Set(i)) {
      const int64_t v = slots.Value(i);
      if (!isLong) {
        t.words[U(w)] = FlexShortWord(v);
        ++i;
        w += longCaps ? 2 : 1;
      } else {
        const auto [first, second] = FlexLongWords(v);
        t.words[U(w)] = first;
        t.words[U(w + 1)] = second;
        i += longCaps ? 1 : 2;
        w += 2;
      }
    } else if (isLong && !longCaps) {
      t.words[U(w + 1)] = 0;
      i += 2;
      w += 2;
    } else {
      ++i;
      w += longCaps ? 2 : 1;
    }
  }

  // 2. Capcode bytes.
  int wi = 0;
  for (const FunctionEntry& e : map.sections[kSlotAddress].entries) {
    if (e.type != kTypeCapcode) continue;
    const RomMapItem* item = EntryItem(map, e, 0);
    if (!item || item->kind != kItemByte) {
      sink.Message(kMsgOk, msg::kRomMapError74);
      return EncodeResult::Stopped;
    }
    const int words = FlexCapcodeWords(map);
    for (int k = 0; k < words && wi + k < count; ++k) {
      const uint32_t word = t.words[U(wi + k)];
      const uint8_t bytes[kFlexWordBytes] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                             static_cast<uint8_t>(word >> 16)};
      WriteItemBytes(image, item->address + kFlexWordBytes * k, bytes, kFlexWordBytes);
    }
    wi += words;
  }

  // 3. Field values.
  size_t frameK = 0, phaseK = 0, bscK = 0, grpK = 0;
  for (const FunctionEntry& e : map.sections[kSlotAddress].entries) {
    size_t* k = nullptr;
    const std::array<uint16_t, kFlexSlotsMax>* table = nullptr;
    switch (e.type) {
      case kTypeFrame: k = &frameK; table = map.CapcodeE ? &t.FRAME : nullptr; break;
      case kTypePhase: k = &phaseK; table = &t.PHASE; break;
      case kTypeBsc: k = &bscK; table = &t.BSC; break;
      case kTypeGrpF: k = &grpK; table = &t.GRP_F; break;
      default: continue;
    }
    const RomMapItem* a = ReferencedItem(map, e, 0);
    const RomMapItem* b = EntryItem(map, e, 1);
    if (!a || !b || a->kind != kItemBit || b->kind != kItemBit || a->address != b->address) {
      sink.Message(kMsgOk, msg::kRomMapError77);
      return EncodeResult::Stopped;
    }
    const size_t slot = (*k)++;
    if (table && slot >= table->size()) continue;  // more fields than slots: nothing to put there
    const unsigned value = table ? (*table)[slot] : t.frame;
    WriteField(image, FieldBetween(a->address, a->bit, b->bit), value);
  }

  // 4. Display codes.
  WriteAddressDisplays(map, image);
  return EncodeResult::Encoded;
}

void DecodeFlexAddresses(RomMap& map, FlexTables& t) {
  const SlotView slots(map);
  const int count = FlexWordCount(map);
  const bool longCaps = map.LongCapcodes;
  for (int i = 0, w = 0; w < count && i < slots.count();) {
    FunctionEntry* e = EntryAt(map, slots.refs[U(i)]);
    const bool isLong = t.TYPE[U(i)] != 0 && LongFits(w, count);
    if (!isLong) {
      if (e) e->value = std::to_string(FlexShortCapcode(t.words[U(w)]));
      ++i;
      w += longCaps ? 2 : 1;
    } else {
      if (e) e->value = std::to_string(FlexLongCapcode(t.words[U(w)], t.words[U(w + 1)]));
      i += longCaps ? 1 : 2;
      w += 2;
    }
  }
}

void PrepareFlexTables(RomMap& map, FlexTables& t, MessageSink& sink) {
  const std::array<char, kFlexSlotsMax> letters = t.CapcodeLetter;
  t = FlexTables{};
  t.CapcodeLetter = letters;
  if (map.CapcodeE) t.groupBSC.fill(4);
  const int count = static_cast<int>(FlexSlots(map).size());
  for (int i = 0; i < count; ++i) {
    const FlexTypeResult type = CheckFlexType(map, t, i, sink);
    const int phase = DerivePhase(map, t, i);
    if (type == FlexTypeResult::Long && phase == 2 && !map.LongCapcodes) ++i;  // the partner
  }
  // After the type check: defaults arrive with their DEFAULT flags, and only a checked
  // capcode counts as set for the frame.
  if (!map.CapcodeE) DeriveFrame(map, t, 0, 4);
}

namespace {

// A number held in an address-list value text (decimal or 0x-prefixed); `empty` when
// the text holds none.
long EntryNumber(const FunctionEntry& e, long empty) {
  long v = 0;
  return !e.value.empty() && ParseIntegerLiteral(e.value, v) ? v : empty;
}

}  // namespace

void TakeFlexEntryValues(const RomMap& map, FlexTables& t) {
  const SlotView slots(map);
  auto capcodeText = [&](int k) {
    const FunctionEntry* e = k < slots.count() ? EntryAt(map, slots.refs[U(k)]) : nullptr;
    return e != nullptr && !e->value.empty();
  };
  int frameK = 0, bscK = 0, grpK = 0, phaseK = 0;
  bool skipPhase = false;
  std::vector<int> bscSlots;
  for (const FunctionEntry& e : map.sections[kSlotAddress].entries) {
    switch (e.type) {
      case kTypePhase: {
        const int k = phaseK++;
        if (skipPhase) {  // the partner of a long pair already took its phase
          skipPhase = false;
          break;
        }
        if (k >= kFlexSlotsMax || e.value.empty() || e.value[0] != '6') break;
        t.PHASE[U(k)] = 6;
        if (k + 1 < kFlexSlotsMax && t.TYPE[U(k)] != 0 && t.TYPE[U(k)] == t.TYPE[U(k + 1)]) {
          t.PHASE[U(k + 1)] = 6;
          skipPhase = true;
        }
        break;
      }
      case kTypeFrame: {
        const int k = frameK++;
        if (!map.CapcodeE || k >= kFlexSlotsMax || e.value.empty()) break;
        // A slot without capcode has no frame to derive; it keeps the cleared 0.
        if (slots.Set(k)) t.FRAME[U(k)] = static_cast<uint16_t>(FrameOfCapcode(slots.Value(k), t.CapcodeLetter[U(k)]));
        break;
      }
      case kTypeBsc: {
        const int k = bscK++;
        if (!map.CapcodeE || k >= kFlexSlotsMax) break;
        t.BSC[U(k)] = static_cast<uint16_t>(EntryNumber(e, 4));
        bscSlots.push_back(k);
        break;
      }
      case kTypeGrpF: {
        const int k = grpK++;
        if (!map.CapcodeE || k >= kFlexSlotsMax) break;
        if (!e.value.empty()) t.GRP_F[U(k)] = static_cast<uint16_t>(EntryNumber(e, 0));
        else if (capcodeText(k)) t.GRP_F[U(k)] = 2;
        break;
      }
      default: break;
    }
  }
  if (!map.CapcodeE) return;
  for (int k : bscSlots)
    if (t.GRP_F[U(k)] < kFlexGroups) t.groupBSC[t.GRP_F[U(k)]] = t.BSC[U(k)];
  for (int k = 0; k < kFlexSlotsMax; ++k)
    if (!capcodeText(k)) t.GRP_F[U(k)] = 0;
}

FlexDefaultsCheck CheckFlexDefaults(RomMap& map, FlexTables& t, MessageSink& sink) {
  PrepareFlexTables(map, t, sink);
  const SlotView slots(map);
  for (int j = 0; j < slots.count(); ++j) {
    // The partner of a long pair holds no number of its own.
    if (IsFlexPartner(map, t, j)) continue;
    // A default the type check refused keeps its text and its DEFAULT flags: it is
    // checked too, so no capcode outside every range reaches a pager.
    if (!FlexSlotHasText(map, slots.refs[U(j)])) continue;
    const FunctionEntry* e = EntryAt(map, slots.refs[U(j)]);
    const CapcodeBounds range = CapcodeRange(*e);
    const int64_t v = slots.Value(j);
    if (ClassifyCapcode(v, range.lo, range.hi) == kCapcodeInvalid) {
      sink.Message(kMsgOk, FormatText(msg::kCapcodeOverflow, j));
      return FlexDefaultsCheck::Capcode;
    }
    if (t.PHASE[U(j)] > 6) {
      sink.Message(kMsgOk, FormatText(msg::kPhaseOverflow, j));
      return FlexDefaultsCheck::Phase;
    }
    if (map.CapcodeE) {
      const int frame = DeriveFrame(map, t, j, j + 1);
      if (frame < 0 || frame > 127) {
        sink.Message(kMsgOk, msg::kFrameOverflow);
        return FlexDefaultsCheck::Frame;
      }
    }
  }
  if (!map.CapcodeE) {
    const int frame = DeriveFrame(map, t, 0, 4);
    if (frame < 0 || frame > 127) {
      sink.Message(kMsgOk, msg::kFrameOverflow);
      return FlexDefaultsCheck::Frame;
    }
  }
  return FlexDefaultsCheck::Passed;
}

CapcodeBounds CapcodeRange(const FunctionEntry& e) {
  CapcodeBounds r;
  if (e.choices.empty()) return r;
  const std::string& text = e.choices.front().value;
  long lo = 0, hi = 0;
  size_t used = 0;
  if (!ParseDecimal(text, lo, &used) || used >= text.size() || text[used] != ',') return r;
  if (!ParseDecimal(std::string_view(text).substr(used + 1), hi)) return r;
  r.lo = lo;
  r.hi = hi;
  return r;
}

CapcodeBounds ScreenCapcodeRange(const FunctionEntry& e) {
  CapcodeBounds r = CapcodeRange(e);
  r.lo = std::max<int64_t>(r.lo < 0 ? -r.lo : r.lo, kFlexShortMin);
  r.hi = std::min<int64_t>(r.hi < 0 ? -r.hi : r.hi, kFlexLongMax);
  return r;
}

FlexFieldNumber ReadFlexField(std::string_view text) {
  FlexFieldNumber n;
  if (!text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    n.letter = UpperAscii(text[0]);
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  n.valid = ParseDecimal(text, n.value);
  return n;
}

CapcodeBounds CapcodeEntryRange(const RomMap& map, const FunctionEntry& e, int slot) {
  CapcodeBounds range = ScreenCapcodeRange(e);
  if (slot == 3 && !map.LongCapcodes) range.hi = std::min<int64_t>(range.hi, kFlexShortMax);
  return range;
}

CapcodeClass CheckEnteredCapcode(const RomMap& map, FlexTables& t, const FunctionEntry& e, int slot,
                                 const FlexFieldNumber& typed, bool sameFrameOption) {
  const CapcodeBounds range = CapcodeEntryRange(map, e, slot);
  const CapcodeClass kind = typed.valid ? ClassifyCapcode(typed.value, range.lo, range.hi) : kCapcodeInvalid;
  if (kind == kCapcodeInvalid || !SameFrameAccepted(map, t, slot, typed.value, sameFrameOption)) return kCapcodeInvalid;
  return kind;
}

void StoreFlexCapcode(RomMap& map, FlexTables& t, int slot, const FlexFieldNumber& typed, CapcodeClass kind) {
  const std::vector<EntryRef> slots = FlexSlots(map);
  if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return;
  FunctionEntry* entry = EntryAt(map, slots[static_cast<size_t>(slot)]);
  if (entry == nullptr) return;
  t.CapcodeLetter[static_cast<size_t>(slot)] = typed.letter;
  entry->value = std::to_string(typed.value);
  entry->flags = kEntryAddressSet;
  if (kind == kCapcodeLong && !map.LongCapcodes && static_cast<size_t>(slot + 1) < slots.size()) {
    if (FunctionEntry* partner = EntryAt(map, slots[static_cast<size_t>(slot + 1)])) {
      partner->value.clear();
      partner->flags = kEntryAddressSet;
    }
  }
}

void FollowCapcodeEdit(RomMap& map, FlexTables& t, int slot, MessageSink& sink) {
  static_cast<void>(CheckFlexType(map, t, slot, sink));
  // Only a model without long capcode room pairs two slots; the partner keeps no
  // letter of its own.
  if (slot >= 0 && slot + 1 < kFlexSlotsMax && t.TYPE[static_cast<size_t>(slot)] != 0 && !map.LongCapcodes)
    t.CapcodeLetter[static_cast<size_t>(slot + 1)] = 0;
  DerivePhase(map, t, slot);
}

namespace {
constexpr std::array<std::string_view, 8> kPhaseNames = {" No", " A ", " B ", " C ", " D ", " ", "ANY", "ALL"};
constexpr std::array<std::string_view, 3> kGroupNames = {"1st", "2nd", "Multi"};
}  // namespace

std::string_view FlexTypeName(uint16_t type) { return type == 0 ? "S" : "L"; }
std::string_view FlexPhaseName(uint16_t phase) { return phase < kPhaseNames.size() ? kPhaseNames[phase] : " "; }
std::string_view FlexGroupName(uint16_t group) { return group < kGroupNames.size() ? kGroupNames[group] : ""; }

bool FlexCapcodeShown(const RomMap& map, const FlexTables& t, int i) {
  const std::vector<EntryRef> slots = FlexSlots(map);
  if (i < 0 || i >= static_cast<int>(slots.size())) return false;
  const FunctionEntry* e = EntryAt(map, slots[U(i)]);
  if (e == nullptr || e->flags != kEntryAddressSet) return false;
  if (t.TYPE[U(i)] != 0) return true;
  const CapcodeBounds r = ScreenCapcodeRange(*e);
  const int64_t v = FlexSlotValue(map, slots[U(i)]);
  return v >= r.lo && v <= r.hi;
}

FlexCapcodeCell FlexCapcodeCellOf(const RomMap& map, const FlexTables& t, int i) {
  FlexCapcodeCell cell;
  const std::vector<EntryRef> slots = FlexSlots(map);
  if (i < 0 || i >= static_cast<int>(slots.size()) || i >= kFlexSlotsMax) return cell;
  const int64_t v = FlexSlotValue(map, slots[U(i)]);
  cell.digits = FormatText("%010ld", static_cast<long>(v));
  cell.letter = t.CapcodeLetter[U(i)];
  const int digits = static_cast<int>(std::to_string(v < 0 ? -v : v).size());
  cell.letterAt = 9 - std::min(digits, 10);
  return cell;
}

std::string FlexCapcodeCell::Text() const {
  if (letter == 0) return digits;
  if (letterAt < 0) return std::string(1, letter) + digits;
  std::string text = digits;
  if (static_cast<size_t>(letterAt) < text.size()) text[static_cast<size_t>(letterAt)] = letter;
  return text;
}

}  // namespace korv
