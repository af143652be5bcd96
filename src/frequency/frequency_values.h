#pragma once
// Receive frequencies and the synthesizer counters that encode them. A frequency
// text counts units of 100 Hz ("2801250" is 280.1250 MHz) or is "N" for none.
#include <string>
#include <string_view>
#include <vector>

#include "rommap/rommap.h"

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

// Links counters to their frequencies, checks them, selects each frequency's range
// and writes the frequency texts. 0 ok, 1 inconsistent counters, -1 a map fault
// (a message has been shown either way).
int FrequencyCheck(RomMap& map, MessageSink& sink);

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
