// Frequency values, the counter formulas, the frequency check and the tables that
// the checks after loading build.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "model/rommap/frequency_values.h"
#include "model/rommap/reader.h"
#include "tests/model/rommap/rommap_test_support.h"

namespace korv {
namespace {

using test::Entry;
using test::Loaded;
using test::LoadPlain;

const std::string kCounterItems =
    "[ROM_MAP]\n"
    "0x10:A7,A6,A5,A4,A3,A2,A1,A0\n"
    "0x30:C7,,,,,,,C0\n0x31:D7,,,,,,,D0\n0x32:E7,,,,,,,E0\n0x33:F7,,,,,,,F0\n"
    "0x40,0x43:FD\n";

TEST(FrequencyValues, Round4PrintsAndReadsBack) {
  EXPECT_EQ(Round4(280.01249999L), Round4(280.0125L));
  EXPECT_EQ(Round4(1.23456L), 1.2346L);
  EXPECT_EQ(Round4(96.4L), std::strtold("96.4000", nullptr));
  EXPECT_EQ(FrequencyText(96.4L), "0964000");
  EXPECT_EQ(FrequencyText(280.0125L), "2800125");
  EXPECT_EQ(FrequencyText(1000.5L), "10005000");
}

TEST(FrequencyValues, IntegerPartSaturatesOutsideLong) {
  EXPECT_EQ(IntegerPart(12.9L), 12);
  EXPECT_EQ(IntegerPart(-12.9L), -12);
  EXPECT_EQ(IntegerPart(1e30L), std::numeric_limits<long>::max());
  EXPECT_EQ(IntegerPart(-1e30L), std::numeric_limits<long>::min());
  EXPECT_EQ(IntegerPart(std::numeric_limits<long double>::quiet_NaN()), 0);
  // A default far outside any frequency stays a defined text.
  Loaded l;
  LoadPlain(l, "[FREQUENCY]\nF1:F,FREQUENCY\nDEFAULT:1e30\nEND\n", false);
  ASSERT_EQ(l.result, MapLoad::Loaded);
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, std::to_string(std::numeric_limits<long>::max()));
}

TEST(FrequencyValues, DefaultsThatAreNoNumberStayAsWritten) {
  // strtold would read NAN and INF; a frequency text of them is no frequency.
  for (const char* text : {"N", "NAN", "INF", "-INFINITY"}) {
    Loaded l;
    LoadPlain(l, std::string("[FREQUENCY]\nF1:F,FREQUENCY\nDEFAULT:") + text + "\nEND\n", false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << text;
    EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, text);
  }
}

TEST(FrequencyValues, TextsAndLabels) {
  FunctionEntry e;
  e.value = "2800125";
  EXPECT_EQ(ReadFrequencyText(e), Round4(280.0125L));
  e.value = "N";
  EXPECT_EQ(ReadFrequencyText(e), 0);
  EXPECT_EQ(RangeLabel("270,290,1,1024,12.8,21.4,1"), "1");
  EXPECT_EQ(RangeLabel("270,290,1,1024,12.8,21.4,0,1"), "0,1");
  EXPECT_EQ(RangeLabel("270,290,1,1024,12.8,21.4"), "");
  FrequencyRange r;
  ASSERT_TRUE(ParseFrequencyRange("90.0,100.0,1,1024,12.8,21.4,LOW", r));
  EXPECT_EQ(r.Q, 1024);
  EXPECT_EQ(r.O, 21.4L);
  EXPECT_FALSE(ParseFrequencyRange("90.0,100.0,1,1024,12.8", r));
}

TEST(FrequencyValues, FormulasOfTheWorkedExamples) {
  FrequencyRange plain{90, 100, 1, 1024, 12.8L, 21.4L};
  EXPECT_EQ(PlainFrequency(12000, plain, plain.Q), Round4(96.4L));
  FrequencyRange swallow{270, 290, 12.8L, 4096, 1, 0};
  EXPECT_EQ(SwallowFrequency(1400, 36, swallow), Round4(280.1125L));
  EXPECT_EQ(SwallowFrequency(1400, 64, swallow), Round4(280.2L));
  // Every factor other than 1 and every field different, so that one taken from the
  // wrong field (or left out) shows:
  // 20000 x 2 x 6.25 / (2 x 1000) + 10.7 = 125 + 10.7 = 135.7;
  // 16000 x 4 x 3.2 / (2 x 2048) + 100 = 50 + 100 = 150.
  FrequencyRange a{130, 140, 2, 1000, 6.25L, 10.7L};
  EXPECT_EQ(PlainFrequency(20000, a, a.Q), Round4(135.7L));
  FrequencyRange b{140, 160, 4, 2048, 3.2L, 100};
  EXPECT_EQ(PlainFrequency(16000, b, b.Q), Round4(150.0L));
  // The divisor is the one given (the reference counter), not the range's Q:
  // 16000 x 4 x 3.2 / (2 x 1024) + 100 = 100 + 100 = 200.
  EXPECT_EQ(PlainFrequency(16000, b, 1024), Round4(200.0L));
  // Swallow with S = 2 and O = 10: 2 x 3.125 x 64 = 400;
  // 400 x (1400 + 36/64) / 1000 + 10 = 400 x 1400.5625 / 1000 + 10 = 570.225.
  FrequencyRange swallow2{560, 580, 6.4L, 2048, 2, 10};
  EXPECT_EQ(SwallowFrequency(1400, 36, swallow2), Round4(570.225L));
  EXPECT_EQ(SwallowFrequency(1400, 64, swallow2), Round4(570.4L));  // 400 x 1401 / 1000 + 10
}

TEST(CountersFromFrequency, PlainSwallowAndAlternative) {
  CounterValues v;
  FrequencyRange plain{90, 100, 1, 1024, 12.8L, 21.4L};
  ASSERT_TRUE(CountersFromFrequency(Round4(96.4L), plain, nullptr, false, v));
  EXPECT_EQ(v.N, 12000);
  EXPECT_EQ(v.reference, 1024);
  EXPECT_FALSE(v.usedAlternative);

  FrequencyRange swallow{270, 290, 12.8L, 4096, 1, 0};
  ASSERT_TRUE(CountersFromFrequency(Round4(280.1125L), swallow, nullptr, true, v));
  EXPECT_EQ(v.N, 1400);
  EXPECT_EQ(v.A, 36);
  EXPECT_EQ(v.reference, 4096);

  FrequencyRange coarse{90, 100, 1, 1000, 12.8L, 21.4L};  // gives N = 11718.75
  EXPECT_FALSE(CountersFromFrequency(Round4(96.4L), coarse, nullptr, false, v));
  ASSERT_TRUE(CountersFromFrequency(Round4(96.4L), coarse, &plain, false, v));
  EXPECT_TRUE(v.usedAlternative);
  EXPECT_EQ(v.N, 12000);
  EXPECT_FALSE(CountersFromFrequency(Round4(96.4L), coarse, &coarse, false, v));

  // Other reference values (hand working as for PlainFrequency and SwallowFrequency):
  // (135.7 - 10.7) x 1000 x 2 / (2 x 6.25) = 250000 / 12.5 = 20000;
  // (150 - 100) x 2048 x 2 / (4 x 3.2) = 204800 / 12.8 = 16000.
  FrequencyRange a{130, 140, 2, 1000, 6.25L, 10.7L};
  ASSERT_TRUE(CountersFromFrequency(Round4(135.7L), a, nullptr, false, v));
  EXPECT_EQ(v.N, 20000);
  EXPECT_EQ(v.reference, 1000);
  FrequencyRange b{140, 160, 4, 2048, 3.2L, 100};
  ASSERT_TRUE(CountersFromFrequency(Round4(150.0L), b, nullptr, false, v));
  EXPECT_EQ(v.N, 16000);
  EXPECT_EQ(v.reference, 2048);
  // Swallow, S = 2, O = 10: x = (570.225 - 10) x 1000 / 400 = 1400.5625, so N = 1400 and
  // A = 0.5625 x 64 = 36; the reference is M x 1000 / 3.125 = 6.4 x 320 = 2048.
  FrequencyRange swallow2{560, 580, 6.4L, 2048, 2, 10};
  ASSERT_TRUE(CountersFromFrequency(Round4(570.225L), swallow2, nullptr, true, v));
  EXPECT_EQ(v.N, 1400);
  EXPECT_EQ(v.A, 36);
  EXPECT_EQ(v.reference, 2048);
  // x = (570.2 - 10) x 1000 / 400 = 1400.5; A = 32.
  ASSERT_TRUE(CountersFromFrequency(Round4(570.2L), swallow2, nullptr, true, v));
  EXPECT_EQ(v.N, 1400);
  EXPECT_EQ(v.A, 32);
  // x = (570.201 - 10) x 1000 / 400 = 1400.5025: A = 32.16, no whole swallow count.
  EXPECT_FALSE(CountersFromFrequency(Round4(570.201L), swallow2, nullptr, true, v));

  // A range with a zero factor gives an infinite counter: refused, not taken as whole.
  FrequencyRange zeroStep{90, 100, 1, 1024, 0, 21.4L};
  EXPECT_FALSE(CountersFromFrequency(Round4(96.4L), zeroStep, nullptr, false, v));
  FrequencyRange zeroSwallowStep{270, 290, 12.8L, 4096, 0, 0};
  EXPECT_FALSE(CountersFromFrequency(Round4(280.1125L), zeroSwallowStep, nullptr, true, v));
  ASSERT_TRUE(CountersFromFrequency(Round4(96.4L), zeroStep, &plain, false, v));
  EXPECT_EQ(v.N, 12000);
}

struct CheckCase {
  const char* name;
  std::string frequencyLines;  // the [FREQUENCY] section
  int selected;
  const char* text;  // the FREQUENCY entry's value afterwards
};

TEST(FrequencyCheck, PresenceCodes) {
  const std::string plainRanges =
      "RANGE:80.0,90.0,LOW,1,2048,12.8,21.4\nRANGE:90.0,100.0,HIGH,1,1024,12.8,21.4\n";
  const std::string otherRanges = "RANGE:130,140,A,2,1000,6.25,10.7\nRANGE:140,160,B,4,2048,3.2,100\n";
  const CheckCase cases[] = {
      {"nothing", "F1:F,FREQUENCY\n" + plainRanges + "DEFAULT:N\nEND\nN1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:\nEND\n",
       0, "N"},
      {"frequency_alone", "F1:F,FREQUENCY\n" + plainRanges + "DEFAULT:96.4\nEND\n", 1, "0964000"},
      {"main_counter_alone_writes_the_text",
       "F1:F,FREQUENCY\n" + plainRanges + "DEFAULT:N\nEND\nN1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:12000\nEND\n", 1,
       "0964000"},
      {"reference_alone", "F1:F,FREQUENCY\n" + plainRanges + "DEFAULT:N\nEND\nR1:R,FREQ_REF_M,C7,D0\nDATA:F1\nDEFAULT:2048\nEND\n",
       0, "N"},
      {"reference_and_frequency",
       "F1:F,FREQUENCY\n" + plainRanges + "DEFAULT:95\nEND\nR1:R,FREQ_REF_M,C7,D0\nDATA:F1\nDEFAULT:1024\nEND\n", 1,
       "0950000"},
      {"reference_main_and_frequency",
       "F1:F,FREQUENCY\n" + plainRanges +
           "DEFAULT:96.4\nEND\nN1:N,FREQ_COUNT_L,C0,D7\nDATA:F1\nDEFAULT:12000\nEND\nR1:R,FREQ_REF_M,E7,F0\nDATA:F1\nDEFAULT:1024\nEND\n",
       1, "0964000"},
      {"swallow_counters_agree",
       "F1:F,FREQUENCY\nRANGE:270,290,B,12.8,4096,1,0\nDEFAULT:280.1125\nEND\n"
       "N1:N,FREQ_COUNT_F,C7,D0\nDATA:F1\nDEFAULT:1400\nEND\n"
       "A1:A,FREQ_COUNT_A,A5,A0\nDATA:F1\nDEFAULT:36\nEND\n"
       "R1:R,FREQ_REF_F,E7,F0\nDATA:F1\nDEFAULT:4096\nEND\n",
       0, "2801125"},
      // Ranges whose fields all differ, none of them 1: the counter is worked with the
      // range's own M, Q, S and O (hand working at FormulasOfTheWorkedExamples).
      {"main_counter_first_range_other_values",
       "F1:F,FREQUENCY\n" + otherRanges + "DEFAULT:N\nEND\nN1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:20000\nEND\n", 0,
       "1357000"},
      // 16000 in the first range gives 110.7, outside it; the second gives 150.
      {"main_counter_second_range_other_values",
       "F1:F,FREQUENCY\n" + otherRanges + "DEFAULT:N\nEND\nN1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:16000\nEND\n", 1,
       "1500000"},
      {"reference_chooses_the_range_other_values",
       "F1:F,FREQUENCY\n" + otherRanges + "DEFAULT:N\nEND\nR1:R,FREQ_REF_M,C7,D0\nDATA:F1\nDEFAULT:2048\nEND\n", 1, "N"},
      {"reference_and_frequency_other_values",
       "F1:F,FREQUENCY\n" + otherRanges + "DEFAULT:135.7\nEND\nR1:R,FREQ_REF_M,C7,D0\nDATA:F1\nDEFAULT:1000\nEND\n", 0,
       "1357000"},
      {"reference_main_and_frequency_other_values",
       "F1:F,FREQUENCY\n" + otherRanges +
           "DEFAULT:150\nEND\nN1:N,FREQ_COUNT_L,C0,D7\nDATA:F1\nDEFAULT:16000\nEND\nR1:R,FREQ_REF_M,E7,F0\nDATA:F1\nDEFAULT:2048\nEND\n",
       1, "1500000"},
      // S = 2, O = 10, Q = 2048: 1400 and 36 give 570.225 (worked at the formulas above).
      {"swallow_counters_agree_other_values",
       "F1:F,FREQUENCY\nRANGE:270,290,B,12.8,4096,1,0\nRANGE:560,580,C,6.4,2048,2,10\nDEFAULT:570.225\nEND\n"
       "N1:N,FREQ_COUNT_F,C7,D0\nDATA:F1\nDEFAULT:1400\nEND\n"
       "A1:A,FREQ_COUNT_A,A5,A0\nDATA:F1\nDEFAULT:36\nEND\n"
       "R1:R,FREQ_REF_F,E7,F0\nDATA:F1\nDEFAULT:2048\nEND\n",
       1, "5702250"},
      // An unreadable range keeps its place and never fits, not even by its divisor.
      {"unreadable_range_keeps_its_place",
       "F1:F,FREQUENCY\nRANGE:x,y,BAD,1,1024,12.8,21.4\n" + plainRanges + "DEFAULT:96.4\nEND\n", 2, "0964000"},
      {"unreadable_range_with_the_reference_divisor",
       "F1:F,FREQUENCY\nRANGE:80,90,BAD,1,2048,12.8,z\n" + plainRanges +
           "DEFAULT:N\nEND\nR1:R,FREQ_REF_M,C7,D0\nDATA:F1\nDEFAULT:2048\nEND\n",
       1, "N"},
  };
  for (const CheckCase& c : cases) {
    Loaded l;
    LoadPlain(l, kCounterItems + "[FREQUENCY]\n" + c.frequencyLines);
    ASSERT_EQ(l.result, MapLoad::Loaded) << c.name << ": " << (l.sink.messages.empty() ? "" : l.sink.messages[0]);
    ASSERT_EQ(l.map.frequencySlots.size(), 1u) << c.name;
    EXPECT_EQ(l.map.frequencySlots[0].selectedRange, c.selected) << c.name;
    EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, c.text) << c.name;
  }
}

// Each end of a range fits, and where two ranges meet the first one wins; one step past
// the outer ends fits none (the text becomes "N" and the load says why). By hand, with
// the main counter N: the first range gives t = N x 1 x 12.8 / (2 x 2048) + 21.4 = N / 320
// + 21.4, so 80 is N = 58.6 x 320 = 18752 and 90 is 21952 (21953 gives 90.0031); the
// second gives N / 160 + 21.4: 90 is 10976, 100 is 12576 (12577 gives 100.0063; 10975
// gives 89.9938). None of these fits the other range (18752 there is 138.6, 10976 in the
// first one 55.7).
TEST(FrequencyCheck, EachEndOfARangeFitsAndTheFirstRangeWinsWhereTheyMeet) {
  const std::string ranges =
      "RANGE:80.0,90.0,LOW,1,2048,12.8,21.4\nRANGE:90.0,100.0,HIGH,1,1024,12.8,21.4\n";
  struct Case {
    std::string defaultText;  // the FREQUENCY entry's default
    const char* counter;      // the main counter's default; nullptr: none
    const char* reference;    // the reference counter's; nullptr: none
    int selected;             // -1: no range fits
    const char* text;
  };
  const Case cases[] = {
      // The frequency alone.
      {"79.9999", nullptr, nullptr, -1, "N"},
      {"80", nullptr, nullptr, 0, "0800000"},
      {"90", nullptr, nullptr, 0, "0900000"},
      {"90.0001", nullptr, nullptr, 1, "0900001"},
      {"100", nullptr, nullptr, 1, "1000000"},
      {"100.0001", nullptr, nullptr, -1, "N"},
      // The frequency with the reference counter: only the ranges it divides by.
      {"90", nullptr, "1024", 1, "0900000"},
      {"89.9999", nullptr, "1024", -1, "N"},
      {"90", nullptr, "2048", 0, "0900000"},
      {"90.0001", nullptr, "2048", -1, "N"},
      // The main counter alone.
      {"N", "18751", nullptr, -1, "N"},
      {"N", "18752", nullptr, 0, "0800000"},
      {"N", "21952", nullptr, 0, "0900000"},
      {"N", "21953", nullptr, -1, "N"},
      {"N", "10975", nullptr, -1, "N"},
      {"N", "10976", nullptr, 1, "0900000"},
      {"N", "12576", nullptr, 1, "1000000"},
      {"N", "12577", nullptr, -1, "N"},
  };
  for (const Case& c : cases) {
    std::string lines = "F1:F,FREQUENCY\n" + ranges + "DEFAULT:" + c.defaultText + "\nEND\n";
    if (c.counter != nullptr) lines += std::string("N1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:") + c.counter + "\nEND\n";
    if (c.reference != nullptr) lines += std::string("R1:R,FREQ_REF_M,E7,F0\nDATA:F1\nDEFAULT:") + c.reference + "\nEND\n";
    const std::string what = c.defaultText + " " + (c.counter ? c.counter : "-") + " " + (c.reference ? c.reference : "-");
    Loaded l;
    LoadPlain(l, kCounterItems + "[FREQUENCY]\n" + lines);
    ASSERT_EQ(l.map.frequencySlots.size(), 1u) << what;
    EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, c.text) << what;
    const bool grammar = std::find(l.sink.messages.begin(), l.sink.messages.end(),
                                   "Rom Map[Frequency Range]:Grammar Error") != l.sink.messages.end();
    EXPECT_EQ(grammar, c.selected < 0) << what;
    if (c.selected >= 0) {
      EXPECT_EQ(l.result, MapLoad::Loaded) << what << ": " << (l.sink.messages.empty() ? "" : l.sink.messages[0]);
      EXPECT_EQ(l.map.frequencySlots[0].selectedRange, c.selected) << what;
    } else {
      EXPECT_NE(l.result, MapLoad::Loaded) << what;
    }
  }
}

TEST(FrequencyCheck, IgnoreGoesOnPastAnUnlinkedCounter) {
  Loaded l;
  l.sink.SetAnswer(MessageAnswer::Second);  // IGNORE
  LoadPlain(l, kCounterItems +
                   "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90.0,100.0,LOW,1,1024,12.8,21.4\nDEFAULT:96.4\nEND\n"
                   "N1:N,FREQ_COUNT_M,C7,D0\nDATA:F9\nDEFAULT:12000\nEND\n");
  EXPECT_EQ(l.result, MapLoad::Loaded);
  ASSERT_EQ(l.sink.messages.size(), 1u);
  EXPECT_EQ(l.sink.kinds[0], kMsgIgnore);
}

TEST(FrequencyReader, DefaultsSelectorAndCapcodeE) {
  Loaded l;
  LoadPlain(l,
            "[SYSTEM]\nPAGING_SYSTEM:FLEX\n" + kCounterItems +
                "[CAPCODE_E]\n"
                "[FREQUENCY]\n"
                "F1:F,FREQUENCY,A0\nRANGE:270,290,LOW,1,1024,12.8,21.4,0\nRANGE:1,2,LOW,4,5,6,7,8\nDEFAULT:280.0125\nEND\n"
                "FS:S,1BIT,A0\nDEFAULT:0\nEND\n"
                "F2:F,FREQUENCY\nDEFAULT:N\nEND\n"
                "FD:D,FREQ_DIS,FD,X\nDATA:F1\nEND\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  const FunctionEntry& f1 = Entry(m, kSlotFrequency, 0);
  EXPECT_EQ(f1.value, "2800125");
  EXPECT_EQ(f1.flags, 3);
  ASSERT_EQ(f1.choices.size(), 2u);
  EXPECT_EQ(f1.choices[1].label, "LOW");
  EXPECT_EQ(f1.choices[1].value, "1,2,4,5,6,7,8");
  EXPECT_EQ(f1.choices[1].kind, kChoiceFrequencyRange);
  EXPECT_EQ(m.FrequencyBitEntry, (EntryRef{kSlotFrequency, 1}));
  EXPECT_EQ(Entry(m, kSlotFrequency, 2).type, kTypeNone);  // a second FREQUENCY after [CAPCODE_E]
  EXPECT_EQ(Entry(m, kSlotFrequency, 2).value, "N");
  EXPECT_EQ(m.frequencyCount, 1);
  const FunctionEntry& fd = Entry(m, kSlotFrequency, 3);
  EXPECT_EQ(fd.references.size(), 1u);  // the last reference is dropped
  EXPECT_EQ(fd.valueLength, 4);
  EXPECT_TRUE(m.FrequencyDisplay);
  EXPECT_EQ(m.FrequencyDisplayState, std::vector<uint16_t>{0x11});
}

TEST(ApplyCounters, WritesEveryLinkedText) {
  Loaded l;
  LoadPlain(l, kCounterItems +
                   "[FREQUENCY]\nF1:F,FREQUENCY,A7\nRANGE:270,290,LOW,1,1024,12.8,21.4,0\n"
                   "RANGE:290,310,HIGH,1,1024,12.8,21.4,1\nDEFAULT:280.0125\nEND\n"
                   "FS:S,1BIT,A7\nDEFAULT:0\nEND\n"
                   "N1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:41378\nEND\n"
                   "R1:R,FREQ_REF_M,E7,F0\nDATA:F1\nDEFAULT:1024\nEND\n"
                   "FD:D,FREQ_DIS\nDATA:F1\nEND\n");
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const FrequencySlot& slot = l.map.frequencySlots.at(0);
  FrequencyRange high;
  ASSERT_TRUE(ParseFrequencyRange(Entry(l.map, kSlotFrequency, 0).choices[1].value, high));
  CounterValues v;
  long double F = Round4(300.0125L);
  ASSERT_TRUE(CountersFromFrequency(F, high, nullptr, false, v));
  ApplyCounters(l.map, slot, F, v, RangeLabel(Entry(l.map, kSlotFrequency, 0).choices[1].value));
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, "3000125");
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 4).value, "3000125");
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 2).value, "44578");
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 3).value, "1024");
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 1).value, "1");
  RecordingSink again;
  EXPECT_EQ(FrequencyCheck(l.map, again), FrequencyCheckResult::Passed);  // the written counters agree with the text
  EXPECT_EQ(l.map.frequencySlots[0].selectedRange, 1);
}

const std::string kAreaMap =
    "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n"
    "[ROM_MAP]\n0x00,0x03:ID1\n0x04,0x07:ID2\n0x08,0x0B:ID3\n0x20:BAUD1,BAUD2\n0x30:C7,,,,,,,C0\n0x31:D7,,,,,,,D0\n"
    "0x100,0x107:AREA1\n0x108,0x10F:AREA2\n"
    "[ADDRESS]\nID1:a,ADDRESS\nDEFAULT:1000000\nEND\nID2:b,ADDRESS\nEND\nID3:c,ADDRESS\nEND\n"
    "[SYSTEM_FUNCTION]\n;@W\"Areas\"\nBAUD1:b1,1BIT\nDEFAULT:0\nEND\nBAUD2:b2,1BIT\nDEFAULT:1\nEND\n"
    "AREA1:n1,NBYTE\nDEFAULT:\"NORTH\"\nEND\nAREA2:n2,NBYTE\nDEFAULT:\"SOUTH\"\nEND\n"
    "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90,100,L,1,1024,12.8,21.4\nDEFAULT:96.4\nEND\n"
    "F2:F,FREQUENCY\nRANGE:90,100,L,1,1024,12.8,21.4\nDEFAULT:97.4\nEND\n";

TEST(AreaTables, RecordsInOrder) {
  Loaded l;
  LoadPlain(l, kAreaMap +
                   "[AREA_FUNCTION]\narea1:\"North\",AREA\nDATA:id1,f1,baud1\nEND\n"
                   "AREA2:\"South\",AREA\nEND\n"
                   "LONELY:\"Far away\",AREA\nDATA:ID2,ID3\nDATA:F2\nEND\n");
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  EXPECT_TRUE(m.AreaMode);
  ASSERT_EQ(m.AreaTable.size(), 3u);
  const AreaRecord& a = m.AreaTable[0];
  EXPECT_EQ(a.fixedName, "North");  // choices only (flags exactly 1): the text comes first
  EXPECT_EQ(a.name, (EntryRef{2, 2}));
  EXPECT_EQ(a.frequencyIndex, 0);
  EXPECT_EQ(a.baud, (EntryRef{2, 0}));
  EXPECT_EQ(a.addresses, (std::vector<EntryRef>{{kSlotAddress, 0}}));
  EXPECT_EQ(m.AreaTable[1].fixedName, "");  // no choices: the name entry alone
  EXPECT_EQ(m.AreaTable[1].name, (EntryRef{2, 3}));
  EXPECT_EQ(m.AreaTable[2].fixedName, "Far away");
  EXPECT_FALSE(m.AreaTable[2].name.valid());
  EXPECT_EQ(m.AreaTable[2].frequencyIndex, 1);
  EXPECT_EQ(m.areaAddressCount, 3);
}

TEST(AreaTables, UnknownKeyFailsSilentlyAndNoAreasMeansNoAreaMode) {
  Loaded l;
  LoadPlain(l, kAreaMap + "[AREA_FUNCTION]\nA1:North,AREA\nDATA:ID1,NOPE\nEND\n", false);
  ASSERT_EQ(l.result, MapLoad::Loaded);
  ASSERT_EQ(RunLoadChecks(l.map, l.sink), MapLoad::Failed);
  EXPECT_TRUE(l.sink.messages.empty());
  EXPECT_EQ(BuildAreaTables(l.map, l.sink), AreaTables::FailedSilent);

  Loaded none;
  LoadPlain(none, kAreaMap);
  ASSERT_EQ(none.result, MapLoad::Loaded);
  EXPECT_FALSE(none.map.AreaMode);
}

TEST(AreaTables, FortyAddressesAreAccepted) {
  std::string map = "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_MAP]\n";
  std::string entries = "[ADDRESS]\n", first, second;
  for (int i = 0; i < 40; ++i) {
    map += "0x" + std::to_string(100 + i) + ":ID" + std::to_string(i) + "\n";
    entries += "ID" + std::to_string(i) + ":a,ADDRESS\nEND\n";
    std::string& keys = i < 25 ? first : second;
    keys += (keys.empty() ? "" : ",") + std::string("ID") + std::to_string(i);
  }
  Loaded l;
  LoadPlain(l, map + entries + "[AREA_FUNCTION]\nA1:One,AREA\nDATA:" + first + "\nEND\nA2:Two,AREA\nDATA:" + second +
                   "\nEND\n");
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  EXPECT_EQ(l.map.areaAddressCount, 40);
}

TEST(AddressDisplay, LinksAndKeepsDecodedFlags) {
  Loaded l;
  LoadPlain(l,
            "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_AREA]\nFUNCTION_AREA:0x40,0xFF\n"
            "[ROM_MAP]\n0x00,0x03:ID1\n0x04,0x07:ID2\n0x10,0x13:D1\n0x14,0x17:D2\n"
            "[ADDRESS]\nID1:a,ADDRESS\nEND\nD1:d1,ADD_DIS\nDATA:ID2\nEND\nID2:b,ADDRESS\nDEFAULT:1234\nEND\n"
            "D2:d2,ADD_DIS\nDATA:ID1\nEND\nGHOST:g,ADD_DIS,ID1\nDATA:ID1\nEND\n");
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  ASSERT_EQ(m.addressDisplayCount, 3);  // GHOST's item is ID1, which exists
  EXPECT_EQ(m.addressDisplay[0].address, (EntryRef{kSlotAddress, 2}));
  EXPECT_EQ(m.addressDisplay[0].addressPosition, 2);
  EXPECT_EQ(m.addressDisplay[0].imageOffset, 0x50);
  EXPECT_EQ(Entry(m, kSlotAddress, 1).value, "1234");
  EXPECT_EQ(m.AddressDisplayFlag[0], 1);
  EXPECT_EQ(m.AddressDisplayFlag[1], 0);  // ID1 has no value
  RomMap copy = m;
  copy.AddressDisplayFlag[1] = 1;
  RecordingSink sink;
  EXPECT_EQ(CheckAddressDisplay(copy, 1, sink), MapCheck::Passed);
  EXPECT_EQ(copy.AddressDisplayFlag[1], 1);
  EXPECT_EQ(CheckAddressDisplay(copy, 0, sink), MapCheck::Passed);
  EXPECT_EQ(copy.AddressDisplayFlag[1], 0);
}

TEST(FrequencyDisplay, FrequencyTakesTheDisplayValue) {
  Loaded l;
  LoadPlain(l, kCounterItems +
                   "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90,100,L,1,1024,12.8,21.4\nDEFAULT:96.4\nEND\n"
                   "FD:D,FREQ_DIS\nDATA:F1\nDEFAULT:95.0\nEND\n");
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  EXPECT_EQ(Entry(l.map, kSlotFrequency, 0).value, "0950000");
}

}  // namespace
}  // namespace korv
