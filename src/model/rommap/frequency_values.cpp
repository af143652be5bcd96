// Frequency texts, ranges and the synthesizer counter arithmetic.
#include "model/rommap/frequency_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/rommap/messages.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv {
namespace {

constexpr char kNoFrequency = 'N';  // the frequency text of no frequency
constexpr long double kPlainDivisor = 2.0L;
constexpr long double kSwallowStep = 3.125L;
constexpr long double kSwallowModulus = 64.0L;
constexpr long double kSwallowScale = 1000.0L;

long double ReadNumber(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// The fraction of x as "%08.08Lf" prints it, read back with "%08Lf" (seven digits).
long double PrintedFraction(long double x) {
  std::string text = FormatText("%08.08Lf", x);
  size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  return std::strtold(text.substr(point, 8).c_str(), nullptr);
}

// Whether "%08.04Lf" shows no fraction. An infinite or NaN counter (a range with a
// zero factor) prints no point at all and is no whole number.
bool PrintsWhole(long double x) {
  if (!std::isfinite(x)) return false;
  std::string text = FormatText("%08.04Lf", x);
  size_t point = text.find('.');
  return point == std::string::npos || std::strtol(text.c_str() + point + 1, nullptr, 10) == 0;
}

long double SwallowUnit(const FrequencyRange& r) { return r.S * kSwallowStep * kSwallowModulus; }
// F in swallow units: the whole part is the main counter, the printed fraction gives
// the swallow counter.
long double SwallowPosition(long double F, const FrequencyRange& r) {
  return (F - r.O) * kSwallowScale / SwallowUnit(r);
}
long double SwallowCount(long double position) { return PrintedFraction(position) * kSwallowModulus; }

bool IsMainCounter(uint16_t t) { return t == kTypeFreqCountL || t == kTypeFreqCountM || t == kTypeFreqCountF; }
bool IsReferenceCounter(uint16_t t) { return t == kTypeFreqRefL || t == kTypeFreqRefM || t == kTypeFreqRefF; }

const DataChoice* FirstDataChoice(const FunctionEntry& e) {
  for (const DataChoice& c : e.choices)
    if (c.kind == kChoiceFrequencyData) return &c;
  return nullptr;
}

}  // namespace

long double Round4(long double x) {
  return std::strtold(FormatText("%08.04Lf", x).c_str(), nullptr);
}

long IntegerPart(long double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<long double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
  if (x <= static_cast<long double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
  return static_cast<long>(x);
}

long double ReadFrequencyText(const FunctionEntry& entry) {
  if (!entry.value.empty() && entry.value[0] == kNoFrequency) return 0;
  return Round4(ReadNumber(entry.value) / kFrequencyUnitsPerMHz);
}

std::string FrequencyText(long double mhz) {
  return FormatText("%07ld", IntegerPart(Round4(mhz * kFrequencyUnitsPerMHz)));
}

bool ParseFrequencyRange(std::string_view text, FrequencyRange& range) {
  std::string s(text);
  long double v[6] = {};
  const char* p = s.c_str();
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    v[i] = std::strtold(p, &end);
    if (end == p) return false;
    p = end;
    if (i < 5) {
      if (*p != ',') return false;
      ++p;
    }
  }
  range = FrequencyRange{v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

std::string RangeLabel(std::string_view choiceText) {
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    pos = choiceText.find(',', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  return std::string(choiceText.substr(pos));
}

std::vector<int> RangeChoices(const FunctionEntry& frequencyEntry) {
  std::vector<int> out;
  for (size_t i = 0; i < frequencyEntry.choices.size(); ++i)
    if (frequencyEntry.choices[i].kind == kChoiceFrequencyRange) out.push_back(static_cast<int>(i));
  return out;
}

long double PlainFrequency(long double N, const FrequencyRange& r, long double divisor) {
  return Round4(N * r.M * r.S / (kPlainDivisor * divisor) + r.O);
}

long double SwallowFrequency(long double N, long double A, const FrequencyRange& r) {
  return Round4(SwallowUnit(r) * (N + A / kSwallowModulus) / kSwallowScale + r.O);
}

bool CountersFromFrequency(long double F, const FrequencyRange& range, const FrequencyRange* alternative,
                           bool swallowModel, CounterValues& out) {
  auto attempt = [&](const FrequencyRange& r) {
    if (swallowModel) {
      const long double x = SwallowPosition(F, r);
      out.A = SwallowCount(x);
      out.N = std::trunc(x);
      out.reference = r.M * kSwallowScale / kSwallowStep;
      return std::isfinite(x) && PrintsWhole(out.A);
    }
    out.N = Round4((F - r.O) * r.Q * kPlainDivisor / (r.M * r.S));
    out.A = 0;
    out.reference = r.Q;
    return PrintsWhole(out.N);
  };
  out.usedAlternative = false;
  if (attempt(range)) return true;
  if (!alternative) return false;
  out.usedAlternative = true;
  return attempt(*alternative);
}

void ApplyCounters(RomMap& map, const FrequencySlot& slot, long double F, const CounterValues& values,
                   std::string_view rangeLabel) {
  std::string shown = FormatText("%08.04Lf", F);
  shown.erase(std::remove(shown.begin(), shown.end(), '.'), shown.end());
  if (FunctionEntry* e = EntryAt(map, slot.frequency)) e->value = shown;
  if (FunctionEntry* e = EntryAt(map, slot.display)) e->value = shown;
  // Whole by the check above; rounding keeps a value printed as 36.0000 at 36.
  if (FunctionEntry* e = EntryAt(map, slot.mainCounter)) e->value = FormatText("%ld", IntegerPart(values.N));
  if (FunctionEntry* e = EntryAt(map, slot.referenceCounter))
    e->value = FormatText("%ld", IntegerPart(std::roundl(values.reference)));
  if (map.FlexCounters)
    if (FunctionEntry* e = EntryAt(map, slot.swallowCounter))
      e->value = FormatText("%ld", IntegerPart(std::roundl(values.A)));
  if (FunctionEntry* e = EntryAt(map, map.FrequencyBitEntry)) e->value = std::string(rangeLabel);
}

namespace {

// Presence bits of a slot: which of its values the map and the image give.
constexpr int kHasFrequency = 0x01;    // F
constexpr int kHasMainCounter = 0x02;  // N
constexpr int kHasReference = 0x04;    // R
constexpr int kHasSwallow = 0x08;      // A

// Stands in for a range choice that cannot be read: it keeps its place among the
// ranges but never fits (its lower bound lies above its upper one, and its divisor
// is one no reference counter holds).
constexpr FrequencyRange kRangeThatNeverFits{1, 0, 0, -2, 0, 0};

bool IsSwallowCounter(uint16_t t) { return t == kTypeFreqCountA; }
bool IsDisplay(uint16_t t) { return t == kTypeFreqDis; }

// The entries that belong to a frequency slot: which link of the slot each fills,
// the value it gives (none for the display), and the message when no slot is named.
struct LinkedKind {
  bool (*is)(uint16_t type);
  EntryRef FrequencySlot::*link;
  long double FrequencySlot::*value;
  const char* unlinked;
};
constexpr LinkedKind kLinkedKinds[] = {
    {IsSwallowCounter, &FrequencySlot::swallowCounter, &FrequencySlot::A, msg::kFrequencyCountName},
    {IsMainCounter, &FrequencySlot::mainCounter, &FrequencySlot::N, msg::kFrequencyCountName},
    {IsReferenceCounter, &FrequencySlot::referenceCounter, &FrequencySlot::R, msg::kFrequencyReferenceName},
    {IsDisplay, &FrequencySlot::display, nullptr, msg::kFrequencyDisplaySlot},
};

const LinkedKind* LinkedKindOf(uint16_t type) {
  for (const LinkedKind& k : kLinkedKinds)
    if (k.is(type)) return &k;
  return nullptr;
}

// The FREQUENCY entries name map items, but no 1BIT or GBIT entry selects among them.
bool SelectorMissing(const RomMap& map) { return map.FrequencyRefCount >= 1 && !map.FrequencyBitEntry.valid(); }

// One slot per FREQUENCY entry, in list order, with nothing linked yet.
void BuildSlots(RomMap& map) {
  auto& list = map.sections[kSlotFrequency].entries;
  auto& slots = map.frequencySlots;
  slots.clear();
  for (size_t i = 0; i < list.size() && slots.size() < static_cast<size_t>(kFrequencySlots); ++i) {
    FunctionEntry& e = list[i];
    if (e.type != kTypeFrequency) continue;
    FrequencySlot s;
    s.frequency = EntryRef{kSlotFrequency, static_cast<int16_t>(i)};
    if (e.value.empty()) e.value.assign(1, kNoFrequency);
    if (e.value[0] != kNoFrequency) s.F = ReadFrequencyText(e);
    slots.push_back(s);
  }
}

// The slot whose FREQUENCY entry the entry's first DATA choice names, or null.
FrequencySlot* SlotNamedBy(RomMap& map, const FunctionEntry& e) {
  const DataChoice* link = FirstDataChoice(e);
  if (!link) return nullptr;
  for (FrequencySlot& s : map.frequencySlots)
    if (EntryAt(map, s.frequency)->key == link->value) return &s;
  return nullptr;
}

// Links every counter and display entry to its slot and reads the counter values.
// False when an entry names no slot and the user ends the check there.
bool LinkEntries(RomMap& map, MessageSink& sink) {
  const auto& list = map.sections[kSlotFrequency].entries;
  for (size_t i = 0; i < list.size(); ++i) {
    const FunctionEntry& e = list[i];
    const LinkedKind* kind = LinkedKindOf(e.type);
    if (!kind) continue;
    FrequencySlot* slot = SlotNamedBy(map, e);
    if (!slot) {
      if (sink.Message(kMsgIgnore, kind->unlinked) == MessageAnswer::Ok) return false;
      continue;
    }
    slot->*kind->link = EntryRef{kSlotFrequency, static_cast<int16_t>(i)};
    if (kind->value && !e.value.empty()) slot->*kind->value = ReadNumber(e.value);
  }
  return true;
}

int PresenceOf(const FrequencySlot& s) {
  return (s.A >= 0 ? kHasSwallow : 0) | (s.R >= 0 ? kHasReference : 0) | (s.N >= 0 ? kHasMainCounter : 0) |
         (s.F >= 0 ? kHasFrequency : 0);
}

// The range choices of a FREQUENCY entry, read, in order.
std::vector<FrequencyRange> ReadRanges(const FunctionEntry& f) {
  std::vector<FrequencyRange> ranges;
  for (int c : RangeChoices(f)) {
    FrequencyRange r;
    if (!ParseFrequencyRange(f.choices[static_cast<size_t>(c)].value, r)) r = kRangeThatNeverFits;
    ranges.push_back(r);
  }
  return ranges;
}

bool InRange(const FrequencyRange& r, long double x) { return r.lo <= x && x <= r.hi; }

// Selects the first range that fits (none: the slot stays without a range).
template <class Fits>
void SelectFirstFit(FrequencySlot& s, const std::vector<FrequencyRange>& ranges, Fits fits) {
  for (size_t k = 0; k < ranges.size(); ++k)
    if (fits(ranges[k])) {
      s.selectedRange = static_cast<int16_t>(k);
      return;
    }
}

// A slot with a main counter: the first range (with the reference counter, one whose
// divisor it is) in which the counters' frequency lies is accepted and gives the
// frequency text. A frequency text must agree with it, and a swallow counter with the
// swallow position of that frequency. False after a message when they disagree.
bool AcceptCounters(FunctionEntry& f, FrequencySlot& s, const std::vector<FrequencyRange>& ranges, int presence,
                    MessageSink& sink) {
  const bool byReference = (presence & kHasReference) != 0;
  const bool swallow = (presence & kHasSwallow) != 0;
  for (size_t k = 0; k < ranges.size(); ++k) {
    const FrequencyRange& r = ranges[k];
    if (byReference && r.Q != s.R) continue;
    const long double t = swallow ? SwallowFrequency(s.N, s.A, r) : PlainFrequency(s.N, r, byReference ? s.R : r.Q);
    if (!InRange(r, t)) continue;
    if ((presence & kHasFrequency) && t != s.F) {
      sink.Message(kMsgOk, msg::kFrequencyData);
      return false;
    }
    if (swallow && s.A != SwallowCount(SwallowPosition(t, r))) {
      sink.Message(kMsgOk, msg::kSwallowCounter);
      return false;
    }
    s.selectedRange = static_cast<int16_t>(k);
    f.value = FrequencyText(t);
    return true;
  }
  return true;
}

// Selects the slot's range by what it has. False after a message when its values
// are inconsistent.
bool SelectRange(RomMap& map, FrequencySlot& s, MessageSink& sink) {
  FunctionEntry& f = *EntryAt(map, s.frequency);
  const std::vector<FrequencyRange> ranges = ReadRanges(f);
  const int presence = PresenceOf(s);
  switch (presence) {
    case 0:
    case kHasSwallow:
      s.selectedRange = 0;
      return true;
    case kHasFrequency:
      SelectFirstFit(s, ranges, [&](const FrequencyRange& r) { return InRange(r, s.F); });
      return true;
    case kHasReference:
      SelectFirstFit(s, ranges, [&](const FrequencyRange& r) { return r.Q == s.R; });
      return true;
    case kHasReference | kHasFrequency:
      SelectFirstFit(s, ranges, [&](const FrequencyRange& r) { return r.Q == s.R && InRange(r, s.F); });
      return true;
    case kHasMainCounter:
    case kHasMainCounter | kHasFrequency:
    case kHasReference | kHasMainCounter:
    case kHasReference | kHasMainCounter | kHasFrequency:
    case kHasSwallow | kHasReference | kHasMainCounter:
    case kHasSwallow | kHasReference | kHasMainCounter | kHasFrequency:
      return AcceptCounters(f, s, ranges, presence, sink);
    default:  // a swallow counter without both the main and the reference counter
      sink.Message(kMsgOk, msg::kFrequencyVeska);
      return false;
  }
}

// Every slot still without a range gets the first one and no frequency. False when
// there was any.
bool EverySlotPlaced(RomMap& map) {
  bool all = true;
  for (FrequencySlot& s : map.frequencySlots) {
    if (s.selectedRange >= 0) continue;
    s.selectedRange = 0;
    EntryAt(map, s.frequency)->value.assign(1, kNoFrequency);
    all = false;
  }
  return all;
}

}  // namespace

FrequencyCheckResult FrequencyCheck(RomMap& map, MessageSink& sink) {
  if (map.sections[kSlotFrequency].entries.empty()) return FrequencyCheckResult::Passed;
  if (SelectorMissing(map)) {
    sink.Message(kMsgOk, msg::kFrequencyRangeGrammar);
    return FrequencyCheckResult::MapFault;
  }
  BuildSlots(map);
  if (!LinkEntries(map, sink)) return FrequencyCheckResult::MapFault;
  for (FrequencySlot& s : map.frequencySlots)
    if (!SelectRange(map, s, sink)) return FrequencyCheckResult::Inconsistent;
  if (!EverySlotPlaced(map)) {
    sink.Message(kMsgOk, msg::kFrequencyRangeGrammar);
    return FrequencyCheckResult::MapFault;
  }
  return FrequencyCheckResult::Passed;
}

std::vector<Band> BandsOf(const FunctionEntry& frequencyEntry) {
  const std::vector<int> ranges = RangeChoices(frequencyEntry);
  std::vector<Band> bands;
  for (size_t i = 0; i < ranges.size(); ++i) {
    Band band{ranges[i], -1};
    if (i + 1 < ranges.size()) {
      const std::string& a = frequencyEntry.choices[static_cast<size_t>(ranges[i])].value;
      const std::string& b = frequencyEntry.choices[static_cast<size_t>(ranges[i + 1])].value;
      if (a.compare(0, kBandKeyLength, b, 0, kBandKeyLength) == 0) {
        band.alternative = ranges[i + 1];
        ++i;
      }
    }
    bands.push_back(band);
  }
  return bands;
}

bool RangeOfChoice(const FunctionEntry& entry, int choice, FrequencyRange& range) {
  if (choice < 0 || choice >= static_cast<int>(entry.choices.size())) return false;
  return ParseFrequencyRange(entry.choices[static_cast<size_t>(choice)].value, range);
}

bool CountersForBand(const RomMap& map, const FunctionEntry& frequencyEntry, const Band& band, long double F,
                     CounterValues& values, int* usedChoice) {
  FrequencyRange range, alternative;
  if (!RangeOfChoice(frequencyEntry, band.range, range)) return false;
  const bool hasAlternative = RangeOfChoice(frequencyEntry, band.alternative, alternative);
  // A swallow model: any FREQ_COUNT_F, FREQ_COUNT_A or FREQ_REF_F entry.
  if (F < range.lo || F > range.hi ||
      !CountersFromFrequency(F, range, hasAlternative ? &alternative : nullptr, map.FlexCounters, values))
    return false;
  *usedChoice = values.usedAlternative ? band.alternative : band.range;
  return true;
}

void StoreFrequency(RomMap& map, int slot, long double F, const CounterValues& values, int usedChoice) {
  if (slot < 0 || static_cast<size_t>(slot) >= map.frequencySlots.size()) return;
  FrequencySlot& fs = map.frequencySlots[static_cast<size_t>(slot)];
  const FunctionEntry* entry = EntryAt(map, fs.frequency);
  if (entry == nullptr || usedChoice < 0 || static_cast<size_t>(usedChoice) >= entry->choices.size()) return;
  const std::string label = RangeLabel(entry->choices[static_cast<size_t>(usedChoice)].value);
  ApplyCounters(map, fs, F, values, label);
  fs.F = F;
  const std::vector<int> ranges = RangeChoices(*entry);
  const auto at = std::find(ranges.begin(), ranges.end(), usedChoice);
  fs.selectedRange = static_cast<int16_t>(at == ranges.end() ? -1 : at - ranges.begin());
}

int FrequencyCount(const RomMap& map) {
  return std::min<int>(map.frequencyCount, static_cast<int>(map.frequencySlots.size()));
}

FunctionEntry* FrequencyEntry(RomMap& map, int slot) {
  if (slot < 0 || slot >= FrequencyCount(map)) return nullptr;
  return EntryAt(map, map.frequencySlots[static_cast<size_t>(slot)].frequency);
}
const FunctionEntry* FrequencyEntry(const RomMap& map, int slot) {
  if (slot < 0 || slot >= FrequencyCount(map)) return nullptr;
  return EntryAt(map, map.frequencySlots[static_cast<size_t>(slot)].frequency);
}

std::string FrequencyCellText(std::string_view valueText) {
  if (!valueText.empty() && valueText[0] == 'N') return "No function";
  std::string text(valueText.substr(0, std::min<size_t>(valueText.size(), 3)));
  if (valueText.size() > 3) {
    text.push_back('.');
    text.append(valueText.substr(3));
  }
  return text;
}

namespace {
// The display states are kept per FREQ_DIS entry in list order; a slot's word is the one
// of its own display entry.
int DisplayOrdinal(const RomMap& map, int slot) {
  if (slot < 0 || slot >= static_cast<int>(map.frequencySlots.size())) return -1;
  const EntryRef display = map.frequencySlots[static_cast<size_t>(slot)].display;
  if (!display.valid() || display.slot != kSlotFrequency) return -1;
  const auto& entries = map.sections[kSlotFrequency].entries;
  int ordinal = 0;
  for (int i = 0; i < display.index && i < static_cast<int>(entries.size()); ++i)
    if (entries[static_cast<size_t>(i)].type == kTypeFreqDis) ++ordinal;
  return ordinal < static_cast<int>(map.FrequencyDisplayState.size()) ? ordinal : -1;
}
}  // namespace

uint16_t FrequencyDisplayWord(const RomMap& map, int slot) {
  const int k = DisplayOrdinal(map, slot);
  return k < 0 ? uint16_t{0} : map.FrequencyDisplayState[static_cast<size_t>(k)];
}

void SetFrequencyDisplayWord(RomMap& map, int slot, uint16_t word) {
  const int k = DisplayOrdinal(map, slot);
  if (k >= 0) map.FrequencyDisplayState[static_cast<size_t>(k)] = word;
}

}  // namespace korv
