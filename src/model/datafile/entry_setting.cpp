#include "model/datafile/entry_setting.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "model/codec/forget_address.h"
#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/image/codec_messages.h"
#include "model/image/image.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/entry_values.h"
#include "model/rommap/frequency_values.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "model/setdata/entry_store.h"
#include "platform/allowed_list.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"
#include "platform/text.h"

namespace korv {

namespace {

constexpr std::string_view kInputIdError = "Input ID Error !!";
constexpr std::string_view kInputDataError = "Input Data Error !!";
constexpr std::string_view kNullCellText = "NULL";
constexpr size_t kPocsagDigits = 7;     // the address field
constexpr size_t kCapcodeWidth = 11;    // the capcode field
constexpr size_t kFrequencyWidth = 8;   // the frequency field
constexpr size_t kNumberBoxWidth = 4;   // NBIT and 1BYTE boxes
constexpr char kTitleSeparator = '~';   // between a box title's bounds, as a double-byte screen shows it

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

SettingResult Refuse(std::string* message, std::string text) {
  if (message) *message = std::move(text);
  return SettingResult::Refused;
}

SettingResult Accept(std::string* message, std::string text = {}) {
  if (message) *message = std::move(text);
  return SettingResult::Ok;
}

// An entry the Set Data editor changes: listed, with a choice line that is more than
// the bare "DATA" cell.
bool SetDataEntry(const FunctionEntry& e) { return EntryListed(e) && !e.choices.empty(); }

int IndexOf(const std::vector<EntryRef>& refs, EntryRef ref) {
  const auto at = std::find(refs.begin(), refs.end(), ref);
  return at == refs.end() ? -1 : static_cast<int>(at - refs.begin());
}

// The address or capcode slots of the list, in the order the screens number them.
std::vector<EntryRef> AddressSlots(const RomMap& map) {
  return TraitsOf(map).capcodes ? FlexSlots(map) : AddressEntries(map);
}

// "No Function" from the address edit choice; the basic ERMES address is never cleared.
SettingResult ClearAddressSlot(SettingModel& m, EntryRef ref, const FunctionEntry& e, std::string* message) {
  const int slot = IndexOf(AddressSlots(m.map), ref);
  const ProtocolTraits& traits = TraitsOf(m.map);
  if (traits.batchAddresses && slot == 0)
    return Refuse(message, Quoted(e.display) + " is the basic address: it can be edited, not cleared");
  if (traits.capcodes && IsFlexPartner(m.map, m.tables.flex, slot))
    return Refuse(message, Quoted(e.display) + " holds the second half of the long capcode before it");
  ForgetAddress(m.map, m.tables, ref, slot);
  if (traits.capcodes) DerivePhase(m.map, m.tables.flex, slot);
  return Accept(message);
}

int FrequencySlotOf(const RomMap& map, EntryRef ref) {
  for (size_t i = 0; i < map.frequencySlots.size(); ++i)
    if (map.frequencySlots[i].frequency == ref) return static_cast<int>(i);
  return -1;
}

// ---- addresses and capcodes -------------------------------------------------------

// The POCSAG address editor: the digits (and an ADDRESSMA entry's function letter) in
// the entry's range, then every address encoded again, which refuses a group mismatch.
SettingResult SetPocsagAddress(SettingModel& m, EntryRef ref, FunctionEntry& e, std::string_view value,
                               std::string* message) {
  std::string_view digits = value;
  char letter = 0;
  if (e.type == kTypeAddressMa && !digits.empty() && !(digits.back() >= '0' && digits.back() <= '9')) {
    letter = UpperAscii(digits.back());
    digits.remove_suffix(1);
    if (letter < 'A' || letter > 'D') return Refuse(message, std::string(kInputIdError));
  }
  long v = 0;
  const AddressRange range = PocsagAddressRange(e);
  if (!AllDigits(digits) || digits.size() > kPocsagDigits || !ParseDecimal(digits, v) || v < range.lo ||
      v > range.hi)
    return Refuse(message, std::string(kInputIdError));
  // The sub-address box starts on the letter the entry holds.
  if (e.type == kTypeAddressMa && letter == 0) letter = static_cast<char>('A' + PocsagFunctionOf(e));

  const std::string oldValue = e.value;
  const uint16_t oldFlags = e.flags;
  e.value = std::string(digits);
  if (e.type == kTypeAddressMa) e.value.push_back(letter);
  e.flags = kEntryAddressSet;
  RomImage scratch;
  scratch.areas = AreasFromMap(m.map);
  RecordingSink said;
  if (EncodePocsagAddresses(m.map, scratch, MultiGroupEnabled(m.map), said) == EncodeResult::Stopped) {
    if (FunctionEntry* back = EntryAt(m.map, ref)) {
      back->value = oldValue;
      back->flags = oldFlags;
    }
    return Refuse(message, said.messages.empty() ? std::string(kInputIdError) : said.messages.back());
  }
  return Accept(message);
}

// The ERMES address editor: the text in the form's radix and scale, its range, the
// batch rules; the second address may follow the basic one.
SettingResult SetErmesAddress(SettingModel& m, EntryRef ref, FunctionEntry& e, std::string_view value,
                              std::string* message) {
  const std::vector<EntryRef> slots = AddressEntries(m.map);
  const int slot = IndexOf(slots, ref);
  if (slot < 0 || slot >= kErmesSlots) return Refuse(message, std::string(kInputIdError));
  ErmesBatchState& batch = m.tables.ermes;
  const ErmesBatchState before = batch;
  // What drawing the list does first: batches from the values, no valid bit without an address.
  ErmesBatchesFromValues(m.map, batch);
  for (size_t k = 0; k < slots.size() && k < static_cast<size_t>(kErmesSlots); ++k)
    if (const FunctionEntry* s = EntryAt(m.map, slots[k]); s && !AddressSet(*s))
      batch.SlotValid = static_cast<uint16_t>(batch.SlotValid & ~(1u << k));

  const long old = e.type == kTypeAddress ? ErmesEntryValue(m.map, e) : -1;
  long v = 0;
  switch (CheckErmesTyped(m.map, e, batch, slot, value, &v)) {
    case ErmesTyped::Accepted:
      break;
    case ErmesTyped::BatchMismatch:
      batch = before;
      return Refuse(message, std::string(msg::kBatchMismatch));
    case ErmesTyped::OutOfRange:
    case ErmesTyped::SecondBatch:
      batch = before;
      return Refuse(message, std::string(kInputIdError));
  }
  // The edit choice marks the entry set before its editor runs.
  if (e.type == kTypeAddressMa) e.flags = kEntryAddressSet;
  if (StoreErmesAddress(m.map, batch, slots, slot, v, old))
    return Accept(message, "2nd_Batch was changed, because Basic Address was changed.");
  return Accept(message);
}

// The FLEX capcode entry: a letter and the number, its class in the slot's range and
// the same-frame test; then the type check, the phase and the frame as the screen
// derives them after the entry.
SettingResult SetFlexCapcode(SettingModel& m, EntryRef ref, FunctionEntry& e, std::string_view value,
                             std::string* message) {
  const std::vector<EntryRef> slots = FlexSlots(m.map);
  const int slot = IndexOf(slots, ref);
  FlexTables& t = m.tables.flex;
  if (slot < 0) return Refuse(message, std::string(kInputIdError));
  if (IsFlexPartner(m.map, t, slot))
    return Refuse(message, Quoted(e.display) + " holds the second half of the long capcode before it");
  const std::string_view number = value.empty() ? value : value.substr(std::isalpha(static_cast<unsigned char>(value[0])) ? 1 : 0);
  if (value.size() > kCapcodeWidth || !AllDigits(number)) return Refuse(message, std::string(kInputIdError));
  const FlexFieldNumber typed = ReadFlexField(value);
  const CapcodeClass kind = CheckEnteredCapcode(m.map, t, e, slot, typed, m.flexSameFrame);
  if (kind == kCapcodeInvalid) return Refuse(message, std::string(kInputIdError));
  StoreFlexCapcode(m.map, t, slot, typed, kind);
  RecordingSink said;
  FollowCapcodeEdit(m.map, t, slot, said);
  if (m.map.CapcodeE) {
    const int frame = DeriveFrame(m.map, t, slot, slot + 1);
    if (FlexSlotSet(m.map, ref)) t.FRAME[static_cast<size_t>(slot)] = static_cast<uint16_t>(frame);
  } else {
    DeriveFrame(m.map, t, 0, FlexSlotCount(m.map));
  }
  return Accept(message, said.messages.empty() ? std::string() : said.messages.back());
}

// ---- frequencies ------------------------------------------------------------------

// The frequency input: digits and '.', at most 8; the first band whose range holds the
// frequency and gives whole counters (with its alternative range) takes it.
SettingResult SetFrequency(SettingModel& m, EntryRef ref, FunctionEntry& e, std::string_view value,
                           std::string* message) {
  const int slot = FrequencySlotOf(m.map, ref);
  const bool fieldText =
      !value.empty() && value.size() <= kFrequencyWidth &&
      std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
      std::count(value.begin(), value.end(), '.') <= 1 && value != ".";
  if (slot < 0 || !fieldText) return Refuse(message, std::string(kInputDataError));
  const long double f = Round4(std::strtold(std::string(value).c_str(), nullptr));
  for (const Band& band : BandsOf(e)) {
    CounterValues values;
    int used = -1;
    if (!CountersForBand(m.map, e, band, f, values, &used)) continue;
    StoreFrequency(m.map, slot, f, values, used);
    return Accept(message);
  }
  return Refuse(message, std::string(kInputDataError));
}

// ---- Set Data entries -------------------------------------------------------------

// What the refusal of a Set Data value says: the editor refuses without a word, so the
// message names what the entry's cells would have taken.
std::string NoCellTakes(const FunctionEntry& e, std::string_view value) {
  std::string takes;
  auto add = [&](const std::string& what) { takes += (takes.empty() ? "" : ", ") + what; };
  if (e.type == kTypeNByteNull) add(Quoted(kNullCellText));
  for (const DataChoice& c : e.choices) {
    if (c.kind == kChoiceRange && (e.type == kTypeNBit || e.type == kType1Byte) && ReadRange(c.value).max >= 0)
      add(NumberBoxTitle(e, ReadRange(c.value), kTitleSeparator));
    else if (c.kind == kChoiceRange && e.type == kTypeBBit && ReadBinaryRange(c.value).range.max >= 0)
      add(BinaryBoxTitle(ReadBinaryRange(c.value), kTitleSeparator));
    else if (c.kind == kChoiceRange && (e.type == kTypeNByte || e.type == kTypeNByteNull))
      add(FormatText("a text of at most %u characters the DATA: field takes", unsigned(e.valueLength)));
    else if (e.type == kType4Bit) {
      const AllowedList table = CharTableOf(e);
      add(FormatText("at most %u of the characters \"%s\"", unsigned(e.valueLength),
                     std::string(table.begin(), table.end()).c_str()));
    }
    else
      add(Quoted(c.label));
  }
  return e.display + " takes none of " + Quoted(value) + ": " + takes;
}

// A field of `length` bytes typed with `text`; false when a character is not allowed
// or the text is longer than the field.
bool FieldBuffer(std::string_view text, size_t length, const AllowedList& allowed, std::vector<uint8_t>& buffer) {
  if (text.size() > length) return false;
  buffer.assign(length, 0xFF);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (std::find(allowed.begin(), allowed.end(), b) == allowed.end()) return false;
    buffer[i] = b;
  }
  return true;
}

// The number as its box takes it: at most 4 characters, the whole of them an integer
// literal.
bool WholeLiteral(std::string_view text, size_t width) {
  long v = 0;
  size_t used = 0;
  return !text.empty() && text.size() <= width && ParseIntegerLiteral(text, v, &used) && used == text.size();
}

bool WholeBinary(std::string_view text, size_t width) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.back() == 'b' || digits.back() == 'B')) digits.remove_suffix(1);
  return !digits.empty() && text.size() <= width &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0' || c == '1'; });
}

// The Set Data editor's Enter, on the cell the value names: a choice's label first, the
// NULL cell, then each box of a range or template choice in choice order.
SettingResult SetDataValue(FunctionEntry& e, std::string_view value, std::string* message) {
  if (e.type == kType4Bit) {
    std::vector<uint8_t> buffer;
    if (!FieldBuffer(value, std::min<size_t>(e.valueLength, 128), CharTableOf(e), buffer))
      return Refuse(message, NoCellTakes(e, value));
    StoreCharTableBuffer(e, buffer);
    return Accept(message);
  }
  for (const DataChoice& c : e.choices) {
    if (c.kind != kChoiceRange && EqualNoCase(Trim(c.label), Trim(value))) {
      StoreChoice(e, c);
      return Accept(message);
    }
  }
  if (e.type == kTypeNByteNull && EqualNoCase(Trim(value), kNullCellText)) {
    StoreNullCell(e);
    return Accept(message);
  }
  for (const DataChoice& c : e.choices) {
    if (c.kind != kChoiceRange) continue;
    switch (e.type) {
      case kTypeNByte:
      case kTypeNByteNull: {
        std::vector<uint8_t> buffer;
        if (!FieldBuffer(value, std::min<size_t>(e.valueLength, 128), BuildAllowedList(c.value), buffer)) continue;
        StoreTemplateBuffer(e, buffer);
        return Accept(message);
      }
      case kTypeNBit:
      case kType1Byte:
        if (ReadRange(c.value).max < 0) break;  // a lower bound alone: a fixed value
        if (WholeLiteral(value, kNumberBoxWidth) && StoreNumberText(e, c, value)) return Accept(message);
        continue;
      case kTypeBBit:
        if (ReadBinaryRange(c.value).range.max < 0) break;
        if (WholeBinary(value, static_cast<size_t>(BinaryBoxWidth(ReadBinaryRange(c.value)))) &&
            StoreBinaryText(e, c, value))
          return Accept(message);
        continue;
      default:
        break;
    }
    // A range choice the editor sets as it stands: chosen by its label only.
  }
  return Refuse(message, NoCellTakes(e, value));
}

// The text of a byte field up to its first filler (or zero) byte.
std::string FieldText(const FunctionEntry& e) {
  std::string out;
  for (char c : std::string_view(e.value).substr(0, e.valueLength)) {
    if (c == '\xFF' || c == '\0') break;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::vector<SettingName> SetNames(const RomMap& map) {
  std::vector<SettingName> names;
  auto add = [&](EntryRef ref) {
    if (const FunctionEntry* e = EntryAt(map, ref)) names.push_back({e->key, e->display, ref});
  };
  for (EntryRef ref : AddressSlots(map)) add(ref);
  for (int slot = kSlotFirstMenu; slot <= kSlotLastMenu; ++slot) {
    const FunctionSection& s = map.sections[static_cast<size_t>(slot)];
    if (s.kind != kSlotKindListed) continue;
    for (size_t i = 0; i < s.entries.size(); ++i)
      if (SetDataEntry(s.entries[i])) add(EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(i)});
  }
  for (const FrequencySlot& fs : map.frequencySlots)
    if (fs.frequency.valid()) add(fs.frequency);
  return names;
}

EntryRef FindSetting(const RomMap& map, std::string_view name) {
  const std::vector<SettingName> names = SetNames(map);
  for (const SettingName& n : names)
    if (EqualNoCase(n.key, name)) return n.entry;
  EntryRef found;
  for (const SettingName& n : names) {
    if (!EqualNoCase(n.display, name)) continue;
    if (found.valid()) return EntryRef{};  // two entries bear that title: only a key tells them apart
    found = n.entry;
  }
  return found;
}

SettingResult ApplySetting(SettingModel& model, std::string_view name, std::string_view value, std::string* message) {
  const EntryRef ref = FindSetting(model.map, name);
  FunctionEntry* e = EntryAt(model.map, ref);
  if (e == nullptr) {
    if (message) *message = "no setting is named \"" + std::string(name) + "\"";
    return SettingResult::UnknownName;
  }
  if (ref.slot == kSlotAddress) {
    const std::string_view typed = Trim(value);
    if (EqualNoCase(typed, kTextNoFunction)) return ClearAddressSlot(model, ref, *e, message);
    const ProtocolTraits& traits = TraitsOf(model.map);
    if (traits.capcodes) return SetFlexCapcode(model, ref, *e, typed, message);
    if (traits.batchAddresses) return SetErmesAddress(model, ref, *e, typed, message);
    return SetPocsagAddress(model, ref, *e, typed, message);
  }
  if (e->type == kTypeFrequency) return SetFrequency(model, ref, *e, Trim(value), message);
  return SetDataValue(*e, value, message);
}

std::string SettingText(const RomMap& map, const CodecTables& tables, EntryRef ref) {
  const FunctionEntry* e = EntryAt(map, ref);
  if (e == nullptr) return {};
  if (ref.slot == kSlotAddress) {
    const ProtocolTraits& traits = TraitsOf(map);
    if (traits.capcodes) {
      const int slot = IndexOf(FlexSlots(map), ref);
      if (!FlexSlotSet(map, ref) || e->value.empty()) return std::string(kTextNoFunction);
      const char letter = slot >= 0 ? tables.flex.CapcodeLetter[static_cast<size_t>(slot)] : '\0';
      return (letter != 0 ? std::string(1, letter) : std::string()) + e->value;
    }
    // The list's cell, which the editor takes back; an ADDRESSMA entry adds its letter.
    const std::string cell = traits.batchAddresses ? ErmesAddressCell(map, *e) : PocsagAddressCell(*e);
    if (cell.empty()) return std::string(kTextNoFunction);
    return e->type == kTypeAddressMa ? cell + SubAddressLetter(*e) : cell;
  }
  if (e->type == kTypeFrequency) return FrequencyCellText(e->value);
  if (e->type == kType4Bit) return FieldText(*e);
  if (e->type == kTypeNByteNull && !e->value.empty() &&
      AllBytes(std::string_view(e->value).substr(0, e->valueLength), '\0'))
    return std::string(kNullCellText);
  for (const DataChoice& c : e->choices)
    if (c.kind != kChoiceRange && ChoiceMatchesValue(*e, c)) return c.label;
  switch (e->type) {
    case kTypeNByte:
    case kTypeNByteNull: return FieldText(*e);
    case kTypeNBit: return std::to_string(ReadHexText(e->value));
    default: return e->value;
  }
}

}  // namespace korv
