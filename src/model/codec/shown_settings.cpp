#include "model/codec/shown_settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/entry_values.h"
#include "model/rommap/frequency_values.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {

namespace {

constexpr std::string_view kAddressSection = "Address";
constexpr std::string_view kCapcodeSection = "Capcode";
constexpr std::string_view kFrequencySection = "Frequency";
constexpr std::string_view kUnitMHz = "MHz";
// The words of the Yes/No choosers that set an address's or a frequency's display.
constexpr std::string_view kYes = "Yes", kNo = "No";
// A synthesizer counter whose bits are all set holds no value.
constexpr std::string_view kUnsetCounter = "unset";
// What the 4-slot screen's frame box shows while no slot holds a capcode.
constexpr std::string_view kNoFrame = "----";

size_t U(int i) { return static_cast<size_t>(i); }

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Printable ASCII as it is, every other byte (and the backslash) as \xNN.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') out += c;
    else out += FormatText("\\x%02X", b);
  }
  return out;
}

bool IsCounter(uint16_t type) {
  switch (type) {
    case kTypeFreqCountL: case kTypeFreqCountM: case kTypeFreqRefL: case kTypeFreqRefM:
    case kTypeFreqCountF: case kTypeFreqCountA: case kTypeFreqRefF:
      return true;
    default:
      return false;
  }
}

// The raw value of a function or frequency entry: one text per value, whichever way it
// came in (an image gives "0x05", a data file may give "5").
std::string RawEntryValue(const FunctionEntry& e) {
  switch (e.type) {
    case kTypeNBit:
    case kType1Byte:
      return FormatText("%ld", ReadIntegerLiteral(e.value));
    case kTypeNByte:
    case kTypeNByteNull: {
      // The text up to its end mark, as the pager shows it: a field filled after it
      // with 0x00 or with 0xFF holds the same text.
      const std::string bytes = RawValueBytes(e.value, e.valueLength);
      return Escaped(bytes.substr(0, bytes.find_first_of(std::string_view("\0\xFF", 2))));
    }
    default:
      return Escaped(e.value);
  }
}

// Counts entries of the address list per kind, as the decoder and the data file do:
// the k-th PHASE entry is slot k's phase, the k-th display entry display slot k.
struct Ordinals {
  int capcode = 0, type = 0, phase = 0, frame = 0, group = 0, bsc = 0, tone = 0, display = 0;
};

class Builder {
 public:
  Builder(const RomMap& map, const CodecTables& tables) : map_(map), t_(tables.flex) {}

  std::vector<ShownSetting> Build() {
    std::vector<ShownSetting> out;
    auto add = [&](const FunctionEntry& e, std::string_view section, std::string value, std::string raw,
                   std::string_view unit = {}) {
      out.push_back(ShownSetting{std::string(section), e.key, Displayable(e.display), std::move(value),
                                 std::move(raw), std::string(unit)});
    };

    // As the data file lists them: the address list, the edit menus, the frequencies.
    const std::string_view addressSection = TraitsOf(map_).capcodes ? kCapcodeSection : kAddressSection;
    Ordinals k;
    for (const FunctionEntry& e : map_.sections[kSlotAddress].entries) AddAddressListEntry(e, addressSection, k, add);

    for (int slot = kSlotFirstMenu; slot <= kSlotLastMenu; ++slot) {
      const FunctionSection& s = map_.sections[U(slot)];
      if (s.kind != kSlotKindListed) continue;
      const std::string title = s.title.empty() ? FormatText("Menu %d", slot - 1) : Displayable(s.title);
      for (const FunctionEntry& e : s.entries)
        if (EntryListed(e)) add(e, title, EntryValueText(e, ValueLayout::Compact), RawEntryValue(e));
    }

    const auto& frequencyEntries = map_.sections[kSlotFrequency].entries;
    for (size_t i = 0; i < frequencyEntries.size(); ++i) {
      const FunctionEntry& e = frequencyEntries[i];
      const EntryRef ref{static_cast<int16_t>(kSlotFrequency), static_cast<int16_t>(i)};
      if (e.type == kTypeFrequency) {
        add(e, kFrequencySection, FrequencyCellText(e.value), Escaped(e.value), kUnitMHz);
      } else if (e.type == kTypeFreqDis) {
        const int slot = FrequencySlotOfDisplay(ref);
        const bool on = slot >= 0 && (FrequencyDisplayWord(map_, slot) & 0x10) != 0;
        add(e, kFrequencySection, std::string(on ? kYes : kNo), Escaped(e.value));
      } else if (IsCounter(e.type)) {
        add(e, kFrequencySection, e.value.empty() ? std::string(kUnsetCounter) : e.value, Escaped(e.value));
      } else if (EntryListed(e) && !e.choices.empty()) {
        // Without choices (the band selector) an entry follows from the frequency.
        add(e, kFrequencySection, EntryValueText(e, ValueLayout::Compact), RawEntryValue(e));
      }
    }
    return out;
  }

 private:
  template <typename Add>
  void AddAddressListEntry(const FunctionEntry& e, std::string_view section, Ordinals& k, Add& add) {
    // A table slot of the k-th entry of a kind; the decoder keeps storing into the last.
    auto slot = [&](int& counter) { return std::min(counter++, kFlexSlotsMax - 1); };
    switch (e.type) {
      case kTypeAddress:
      case kTypeAddressMa: {
        const bool ermes = TraitsOf(map_).batchAddresses;
        const std::string cell = ermes ? ErmesAddressCell(map_, e) : PocsagAddressCell(e);
        const bool ma = e.type == kTypeAddressMa;
        const std::string letter = ma ? std::string(1, SubAddressLetter(e)) : std::string();
        std::string raw;
        if (AddressSet(e))
          raw = (ermes ? ErmesValueText(map_, ErmesEntryValue(map_, e)) : FormatText("%07ld", PocsagAddressValue(e))) +
                letter;
        add(e, section, cell.empty() ? std::string(kTextNoFunction) : cell + (ma ? " " + letter : ""), raw);
        return;
      }
      case kTypeCapcode: {
        const int i = k.capcode++;
        std::string value(kTextNoFunction);
        if (IsFlexPartner(map_, t_, i)) value = kFlexPartnerText;
        else if (FlexCapcodeShown(map_, t_, i)) value = FlexCapcodeCellOf(map_, t_, i).Text();
        add(e, section, value, e.flags == kEntryAddressSet ? Escaped(e.value) : std::string());
        return;
      }
      case kTypeType: {
        const uint16_t v = t_.TYPE[U(slot(k.type))];
        add(e, section, std::string(FlexTypeName(v)), FormatText("%u", v));
        return;
      }
      case kTypePhase: {
        const uint16_t v = t_.PHASE[U(slot(k.phase))];
        add(e, section, Trimmed(FlexPhaseName(v)), FormatText("%u", v));
        return;
      }
      case kTypeFrame: {
        const uint16_t v = map_.CapcodeE ? t_.FRAME[U(slot(k.frame))] : t_.frame;
        const bool shown = map_.CapcodeE || AnyFlexCapcode();
        add(e, section, shown ? FormatText("%03d", static_cast<int>(v)) : std::string(kNoFrame), FormatText("%u", v));
        return;
      }
      case kTypeGrpF: {
        const uint16_t v = t_.GRP_F[U(slot(k.group))];
        add(e, section, std::string(FlexGroupName(v)), FormatText("%u", v));
        return;
      }
      case kTypeBsc: {
        const uint16_t v = t_.BSC[U(slot(k.bsc))];
        add(e, section, FormatText("%01d", static_cast<int>(v)), FormatText("%u", v));
        return;
      }
      case kTypeTone: {
        // No screen shows the tone: its choice's label, as Set Data names choices.
        const uint16_t v = t_.TONE[U(slot(k.tone))];
        const std::string raw = FormatText("%u", v);
        std::string value = raw;
        for (const DataChoice& c : e.choices)
          if (c.kind == kChoiceSingle && ReadIntegerLiteral(c.value) == v) value = Displayable(c.label);
        add(e, section, value, raw);
        return;
      }
      case kTypeAddDis:
      case kTypeCapDis: {
        const int d = k.display++;
        const bool on = d < kDisplaySlots && map_.AddressDisplayFlag[U(d)] != 0;
        add(e, section, std::string(on ? kYes : kNo), on ? "1" : "0");
        return;
      }
      default:
        // GROUP and BATCH fields follow from the addresses; nothing else is listed.
        return;
    }
  }

  bool AnyFlexCapcode() const {
    const std::vector<EntryRef> slots = FlexSlots(map_);
    for (size_t i = 0; i < slots.size() && i < 4; ++i)
      if (FlexSlotSet(map_, slots[i])) return true;
    return false;
  }

  int FrequencySlotOfDisplay(EntryRef display) const {
    for (size_t i = 0; i < map_.frequencySlots.size(); ++i)
      if (map_.frequencySlots[i].display == display) return static_cast<int>(i);
    return -1;
  }

  const RomMap& map_;
  const FlexTables& t_;
};

}  // namespace

std::vector<ShownSetting> ShownSettings(const RomMap& map, const CodecTables& tables) {
  return Builder(map, tables).Build();
}

std::string ValueWithUnit(const ShownSetting& s) {
  const bool digits = std::any_of(s.value.begin(), s.value.end(), [](char c) { return c >= '0' && c <= '9'; });
  return s.unit.empty() || !digits ? s.value : s.value + " " + s.unit;
}

std::vector<std::string> SettingDifferences(const std::vector<ShownSetting>& a, const std::vector<ShownSetting>& b) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const ShownSetting& x = a[i];
    const ShownSetting& y = b[i];
    if (x.value == y.value && x.raw == y.raw) continue;
    std::string from = ValueWithUnit(x), to = ValueWithUnit(y);
    if (x.value == y.value) {
      from += " [" + x.raw + "]";
      to += " [" + y.raw + "]";
    }
    std::string line = x.section;
    line.append(" / ").append(x.label).append(": ").append(from).append(" -> ").append(to);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace korv
