// Frequency texts, ranges and the synthesizer counter arithmetic.
#include "frequency/frequency_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "rommap/messages.h"
#include "rommap/reader.h"
#include "ui/sink.h"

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

int FrequencyCheck(RomMap& map, MessageSink& sink) {
  auto& list = map.sections[kSlotFrequency].entries;
  if (list.empty()) return 0;
  if (map.FrequencyRefCount >= 1 && !map.FrequencyBitEntry.valid()) {
    sink.Message(kMsgOk, msg::kFrequencyRangeGrammar);
    return -1;
  }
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

  for (size_t i = 0; i < list.size(); ++i) {
    const FunctionEntry& e = list[i];
    bool counter = IsMainCounter(e.type) || e.type == kTypeFreqCountA;
    bool reference = IsReferenceCounter(e.type);
    bool display = e.type == kTypeFreqDis;
    if (!counter && !reference && !display) continue;
    const DataChoice* link = FirstDataChoice(e);
    FrequencySlot* slot = nullptr;
    if (link)
      for (FrequencySlot& s : slots)
        if (EntryAt(map, s.frequency)->key == link->value) {
          slot = &s;
          break;
        }
    EntryRef self{kSlotFrequency, static_cast<int16_t>(i)};
    if (!slot) {
      const char* text = counter ? msg::kFrequencyCountName : reference ? msg::kFrequencyReferenceName
                                                                        : msg::kFrequencyDisplaySlot;
      if (sink.Message(kMsgIgnore, text) == 1) return -1;
      continue;
    }
    bool hasValue = !e.value.empty();
    if (e.type == kTypeFreqCountA) {
      slot->swallowCounter = self;
      if (hasValue) slot->A = ReadNumber(e.value);
    } else if (counter) {
      slot->mainCounter = self;
      if (hasValue) slot->N = ReadNumber(e.value);
    } else if (reference) {
      slot->referenceCounter = self;
      if (hasValue) slot->R = ReadNumber(e.value);
    } else {
      slot->display = self;
    }
  }

  for (FrequencySlot& s : slots) {
    FunctionEntry& f = *EntryAt(map, s.frequency);
    std::vector<FrequencyRange> ranges;
    for (int c : RangeChoices(f)) {
      FrequencyRange r;
      if (!ParseFrequencyRange(f.choices[static_cast<size_t>(c)].value, r)) r = FrequencyRange{1, 0, 0, -2, 0, 0};
      ranges.push_back(r);  // an unreadable range keeps its place but never fits
    }
    int p = (s.A >= 0 ? 8 : 0) + (s.R >= 0 ? 4 : 0) + (s.N >= 0 ? 2 : 0) + (s.F >= 0 ? 1 : 0);
    auto inRange = [](const FrequencyRange& r, long double x) { return r.lo <= x && x <= r.hi; };
    int accepted = -1;
    long double t = 0;
    switch (p) {
      case 0: case 8: s.selectedRange = 0; break;
      case 1: case 4: case 5:
        for (size_t k = 0; k < ranges.size(); ++k) {
          const FrequencyRange& r = ranges[k];
          bool ok = (p == 1) ? inRange(r, s.F) : (p == 4) ? r.Q == s.R : (r.Q == s.R && inRange(r, s.F));
          if (ok) {
            s.selectedRange = static_cast<int16_t>(k);
            break;
          }
        }
        break;
      case 2: case 3: case 6: case 7: case 14: case 15:
        for (size_t k = 0; k < ranges.size(); ++k) {
          const FrequencyRange& r = ranges[k];
          if (p >= 6 && r.Q != s.R) continue;
          long double x = p >= 14 ? SwallowFrequency(s.N, s.A, r) : PlainFrequency(s.N, r, p >= 6 ? s.R : r.Q);
          if (!inRange(r, x)) continue;
          accepted = static_cast<int>(k);
          t = x;
          break;
        }
        if (accepted >= 0) {
          const FrequencyRange& r = ranges[static_cast<size_t>(accepted)];
          if ((p & 1) && t != s.F) {
            sink.Message(kMsgOk, msg::kFrequencyData);
            return 1;
          }
          if (p >= 14) {
            if (s.A != SwallowCount(SwallowPosition(t, r))) {
              sink.Message(kMsgOk, msg::kSwallowCounter);
              return 1;
            }
          }
          s.selectedRange = static_cast<int16_t>(accepted);
          f.value = FrequencyText(t);
        }
        break;
      default:
        sink.Message(kMsgOk, msg::kFrequencyVeska);
        return 1;
    }
  }

  bool missing = false;
  for (FrequencySlot& s : slots) {
    if (s.selectedRange >= 0) continue;
    s.selectedRange = 0;
    EntryAt(map, s.frequency)->value.assign(1, kNoFrequency);
    missing = true;
  }
  if (missing) {
    sink.Message(kMsgOk, msg::kFrequencyRangeGrammar);
    return -1;
  }
  return 0;
}

}  // namespace korv
