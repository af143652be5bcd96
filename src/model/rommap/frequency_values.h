#pragma once
// Receive frequencies and the synthesizer counters that encode them. A frequency
// text counts units of 100 Hz ("2801250" is 280.1250 MHz) or is "N" for none.
#include <string>
#include <string_view>
#include <vector>

#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

inline constexpr long double kFrequencyUnitsPerMHz = 10000.0L;
inline constexpr long double kAbsent = -1.0L;

// Printed with "%08.04Lf" and read back.
long double Round4(long double x);
// The integer part as a long, saturating outside its range (NaN gives 0): what
// "%ld" prints for a value taken from a map or a typed text.
long IntegerPart(long double x);

// F of a FREQUENCY entry: 0 when its text begins with 'N', else Round4(text / 10000).
long double ReadFrequencyText(const FunctionEntry& entry);
// The frequency text of `mhz`: Round4(mhz * 10000) cut to an integer, "%07ld".
std::string FrequencyText(long double mhz);

// One range choice "lo,hi,M,Q,S,O[,label]".
struct FrequencyRange {
  long double lo = 0, hi = 0;  // bounds in MHz
  long double M = 0;           // multiplier
  long double Q = 0;           // divisor; equals the reference counter when there is one
  long double S = 0;           // step factor
  long double O = 0;           // offset in MHz
};
// False when fewer than six numbers can be read.
bool ParseFrequencyRange(std::string_view text, FrequencyRange& range);
// The text after the sixth comma (empty when there is none).
std::string RangeLabel(std::string_view choiceText);
// The range choices of a FREQUENCY entry (DATA choices of the range kind), in order:
// indices into entry.choices.
std::vector<int> RangeChoices(const FunctionEntry& frequencyEntry);

// The range of choice `choice` of a FREQUENCY entry; false when there is no such
// choice or it is no range.
bool RangeOfChoice(const FunctionEntry& entry, int choice, FrequencyRange& range);

// Frequency from counters.
long double PlainFrequency(long double N, const FrequencyRange& range, long double divisor);
long double SwallowFrequency(long double N, long double A, const FrequencyRange& range);

// Counters for a typed frequency.
struct CounterValues {
  long double N = 0;          // main counter
  long double A = 0;          // swallow counter (swallow models)
  long double reference = 0;  // reference counter
  bool usedAlternative = false;
};
// Step 1..4 of the inverse: false when neither range gives whole counters.
bool CountersFromFrequency(long double F, const FrequencyRange& range, const FrequencyRange* alternative,
                           bool swallowModel, CounterValues& out);
// Writes the results as value texts of the slot's entries (frequency, display, counters,
// and the frequency selector's label `rangeLabel`).
void ApplyCounters(RomMap& map, const FrequencySlot& slot, long double F, const CounterValues& values,
                   std::string_view rangeLabel);

// One band: a range choice, or two consecutive ones with the same bounds (their value
// texts agree in the first 17 characters); the second is the alternative range.
struct Band {
  int range = -1;        // index into the FREQUENCY entry's choices
  int alternative = -1;  // index of the paired choice, -1 none
};
inline constexpr size_t kBandKeyLength = 17;
// The bands of a FREQUENCY entry, in choice order.
std::vector<Band> BandsOf(const FunctionEntry& frequencyEntry);

// What the frequency input makes of F typed into `band` of a FREQUENCY entry: false
// ("Input Data Error !!") when F lies outside the band's first range or neither of its
// ranges gives whole counters; else the counters and, in *usedChoice, the choice they
// came from.
bool CountersForBand(const RomMap& map, const FunctionEntry& frequencyEntry, const Band& band, long double F,
                     CounterValues& values, int* usedChoice);
// An accepted frequency into frequency slot `slot`: the texts of its entries (frequency,
// display, counters, the selector's label), its F and its selected range.
void StoreFrequency(RomMap& map, int slot, long double F, const CounterValues& values, int usedChoice);

// Links counters to their frequencies, checks them, selects each frequency's range
// and writes the frequency texts. A message has been shown for either failure.
enum class [[nodiscard]] FrequencyCheckResult {
  Passed,        // 0
  Inconsistent,  // 1: a frequency's values do not agree
  MapFault,      // -1
};
FrequencyCheckResult FrequencyCheck(RomMap& map, MessageSink& sink);

// Number of frequencies the lists show.
int FrequencyCount(const RomMap& map);
// The FREQUENCY entry of slot i, or null.
FunctionEntry* FrequencyEntry(RomMap& map, int slot);
const FunctionEntry* FrequencyEntry(const RomMap& map, int slot);

// "No function" for a text beginning with 'N', else the digits with a decimal point
// after the third (2801250 shows as 280.1250).
std::string FrequencyCellText(std::string_view valueText);

// The slot's FrequencyDisplayState word (0 when the model has none for it).
uint16_t FrequencyDisplayWord(const RomMap& map, int slot);
void SetFrequencyDisplayWord(RomMap& map, int slot, uint16_t word);

}  // namespace korv
