// The FLEX capcode tables on the cell screen, driven by scripted keys: OSPREY (four
// slots, one frame) and MERLIN ([CAPCODE_E], sixteen-slot table with groups and BSC).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "app/main/main_screen.h"
#include "model/codec/encode.h"
#include "model/flex/flex_rules.h"
#include "model/lint/start_checks.h"
#include "model/pocsag/pocsag_addresses.h"
#include "tests/app/screen_rig.h"

namespace korv::test {
namespace {

// Phase names by the number the rules give, for expected cells.
const char* const kPhase[] = {" No", " A ", " B ", " C ", " D ", " ", "ANY", "ALL"};
int PhaseOf(long v) { return static_cast<int>((v >> 2) & 3) + 1; }
int FrameOf(long v) { return static_cast<int>((v >> 4) & 127); }

// A map text with the capcode DATA ranges taken out: every slot takes 1 to 1075843072.
std::string WithoutCapcodeRanges(std::string plain) {
  for (const std::string line : {"DATA:1,2031614\n", "DATA:1,1075843072\n"}) {
    for (size_t at = plain.find(line); at != std::string::npos; at = plain.find(line)) plain.erase(at, line.size());
  }
  return plain;
}

FunctionEntry& Slot(ScreenRig& rig, int i) { return *EntryAt(rig.map, FlexSlots(rig.map)[static_cast<size_t>(i)]); }

// Runs the FLEX main screen over the keys given, then F5 (next unit).
void RunScreen(ScreenRig& rig, std::initializer_list<uint16_t> keys) {
  rig.Keys(keys);
  rig.Keys({key::F5});
  ASSERT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit) << rig.LastScreen();
}
const CellScreen& Last(const ScreenRig& rig) { return rig.keys.snaps.back(); }

// Opens the capcode entry of the current Item row ("Edit Data"), types `text`, Enter.
void EnterCapcode(ScreenRig& rig, std::string_view text) {
  rig.Keys({key::Enter, key::Enter});
  rig.Type(text);
  rig.Keys({key::Enter});
}

// ---- 4-slot screen --------------------------------------------------------------------

TEST(FlexFourSlots, TableShowsTheSlotsTheirPhasesAndTheFrame) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  RunScreen(rig, {});
  const CellScreen& s = Last(rig);
  EXPECT_NE(s.Row(0).find("[FLEX MODE]"), std::string::npos);
  EXPECT_EQ(s.Row(3, 6, 4), "Item");
  EXPECT_EQ(s.Row(3, 18, 7), "Address");
  EXPECT_EQ(s.Row(3, 31, 4), "Type");
  EXPECT_EQ(s.Row(3, 38, 5), "Phase");
  EXPECT_EQ(s.Row(5, 2, 13), " Capcode 1   ");
  EXPECT_EQ(s.Row(5, 17, 10), "0001234567");
  EXPECT_EQ(s.Row(5, 32, 1), "S");
  EXPECT_EQ(s.Row(5, 39, 3), kPhase[PhaseOf(1234567)]);
  EXPECT_EQ(s.Row(6, 17, 10), "0001234583");
  EXPECT_EQ(s.Row(6, 39, 3), kPhase[PhaseOf(1234583)]);
  EXPECT_EQ(s.Row(7, 17, 11), "No Function");
  EXPECT_EQ(s.Row(8, 17, 11), "No Function");
  EXPECT_EQ(s.Row(4, 60, 10), "Frame_data");
  EXPECT_EQ(s.Row(5, 62, 3), FormatText("%03d", FrameOf(1234567)));
  EXPECT_EQ(s.At(2, 5).attr, 0x07) << "the cursor on slot 1's Item cell";
  EXPECT_EQ(s.At(20, 6).attr, 0x70);
  EXPECT_EQ(s.Row(13, 14, 4), "Item") << "the frequency panel at column 3, row 12";
  EXPECT_EQ(s.Row(23, 66, 9), "Next Unit");

  ScreenRig none(PlainExample("OSPREY.ROM"));
  for (int i = 0; i < 2; ++i) {
    Slot(none, i).value.clear();
    Slot(none, i).flags = kEntryAddressUnset;
  }
  RunScreen(none, {});
  EXPECT_EQ(Last(none).Row(5, 62, 4), "----") << "no slot holds a capcode";
}

TEST(FlexFourSlots, LongCapcodeInSlotTwoTakesThePartnerAndOnePhase) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  rig.Keys({key::Down});
  EnterCapcode(rig, "2101249");
  // Phase column, then "A N Y" in the phase chooser.
  rig.Keys({key::Right, key::Enter, key::Right, key::Right, key::Right, key::Right, key::Right, key::Enter});
  RunScreen(rig, {});
  const CellScreen* prompt = rig.FirstShowing("Data(0000000001~1075843072):");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->Row(13, 5, 28), "Data(0000000001~1075843072):");
  const CellScreen* chooser = rig.FirstShowing(" None    A      B      C      D    A N Y  ");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Row(12, 4, 6), " None ");
  EXPECT_EQ(chooser->At(4 + 7 * PhaseOf(2101249), 12).attr, 0x07) << "the slot's phase is current";

  const CellScreen& s = Last(rig);
  EXPECT_EQ(s.Row(6, 17, 10), "0002101249");
  EXPECT_EQ(s.Row(6, 32, 1), "L");
  EXPECT_EQ(s.Row(7, 17, 11), "-----------");
  EXPECT_EQ(s.Row(6, 39, 3), "ANY");
  EXPECT_EQ(s.Row(7, 39, 3), "ANY");
  EXPECT_EQ(rig.codec.flex.PHASE[1], 6);
  EXPECT_EQ(rig.codec.flex.PHASE[2], 6);
  EXPECT_EQ(rig.codec.flex.TYPE[1], 2);
  EXPECT_EQ(rig.codec.flex.TYPE[2], 2);
  EXPECT_EQ(Slot(rig, 2).flags, kEntryAddressSet);
  EXPECT_EQ(Slot(rig, 2).value, "");
}

TEST(FlexFourSlots, CapcodeRangesAndTheLastSlotCap) {
  struct Case {
    int slot;
    std::string typed;
    bool accepted;
  };
  const Case cases[] = {
      {0, "1", true},          {0, "2031614", true},     {0, "2031615", false}, {0, "2101248", false},
      {0, "2101249", true},    {0, "1075843072", true},  {0, "1075843073", false}, {0, "0", false},
      {2, "2101249", true},    {3, "2031614", true},     {3, "2101249", false},
  };
  for (const Case& c : cases) {
    ScreenRig rig(WithoutCapcodeRanges(PlainExample("OSPREY.ROM")));
    for (int i = 0; i < c.slot; ++i) rig.Keys({key::Down});
    EnterCapcode(rig, c.typed);
    if (!c.accepted) rig.Keys({key::Enter, key::Esc, key::Esc});  // the error box, then leave
    const std::string before = Slot(rig, c.slot).value;
    RunScreen(rig, {});
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), !c.accepted) << c.slot << " " << c.typed;
    EXPECT_EQ(AddressSet(Slot(rig, c.slot)), c.accepted || !before.empty()) << c.slot << " " << c.typed;
    if (c.accepted || !before.empty()) {
      EXPECT_EQ(Slot(rig, c.slot).value, c.accepted ? c.typed : before) << c.slot << " " << c.typed;
    }
    const std::string hi = c.slot == 3 ? "0002031614" : "1075843072";
    EXPECT_TRUE(rig.EverShown("Data(0000000001~" + hi + "):")) << c.slot;
  }
}

TEST(FlexFourSlots, LetterBeforeTheCapcode) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  rig.Keys({key::Down, key::Down});
  EnterCapcode(rig, "b1234567");
  RunScreen(rig, {});
  EXPECT_EQ(rig.codec.flex.CapcodeLetter[2], 'B');
  EXPECT_EQ(Slot(rig, 2).value, "1234567");
  EXPECT_EQ(rig.codec.flex.PHASE[2], static_cast<int>(((1234567 - 1) >> 2) & 3) + 1);
  // The letter stands in front of the first significant digit.
  EXPECT_EQ(Last(rig).Row(7, 17, 10), "00B1234567");
}

// The keys of `typed`, then `then`.
std::vector<uint16_t> TypedThen(std::string_view typed, std::initializer_list<uint16_t> then) {
  std::vector<uint16_t> keys(typed.begin(), typed.end());
  keys.insert(keys.end(), then);
  return keys;
}

TEST(FlexFourSlots, NumericFieldStepsWrapAndEscRestores) {
  // Capcode 1 takes 1 to 2031614.
  struct Case {
    const char* name;
    std::string start;
    std::vector<uint16_t> keys;  // after Enter, Enter (the capcode entry); the last one is Enter
    std::string shown;           // the field as that last Enter is read
    std::string after;
  };
  const Case cases[] = {
      {"Inc on the upper bound", "2031614", {key::F6, key::Enter}, "1", "1"},
      {"Dec on the lower bound", "1", {key::F7, key::Enter}, "2031614", "2031614"},
      {"Up, Up, Down", "100", {key::Up, key::Up, key::Down, key::Enter}, "101", "101"},
      {"typed then Esc", "1234567", {'9', '9', key::Esc, key::Enter}, "1234567", "1234567"},
      {"stepping then Esc", "1234567", {key::F6, key::Esc, key::Enter}, "1234567", "1234567"},
      // Typing ends with a step key, and the steps go on from what was typed.
      {"typed then Inc", "1234567", TypedThen("5", {key::F6, key::Enter}), "6", "6"},
      {"typed then Dec", "1234567", TypedThen("5", {key::F7, key::Enter}), "4", "4"},
      {"typed then Up, Up", "1234567", TypedThen("70", {key::Up, key::Up, key::Enter}), "72", "72"},
      {"typed then Down", "1234567", TypedThen("70", {key::Down, key::Enter}), "69", "69"},
      {"typed upper bound then Inc", "1234567", TypedThen("2031614", {key::F6, key::Enter}), "1", "1"},
      {"typed lower bound then Dec", "1234567", TypedThen("1", {key::F7, key::Enter}), "2031614", "2031614"},
      {"typed below the upper bound then Inc", "1", TypedThen("2031613", {key::F6, key::Enter}), "2031614",
       "2031614"},
      {"typed, a place backed over, then Inc", "1234567", TypedThen("56", {key::Backspace, key::F6, key::Enter}), "6",
       "6"},
      {"typed with a letter then Inc", "1234567", TypedThen("b5", {key::F6, key::Enter}), "B6", "6"},
      {"typed, stepped, then Esc", "1234567", TypedThen("5", {key::F6, key::Esc, key::Enter}), "1234567", "1234567"},
  };
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    Slot(rig, 0).value = c.start;
    rig.Keys({key::Enter, key::Enter});
    for (uint16_t k : c.keys) rig.Keys({k});
    RunScreen(rig, {});
    EXPECT_EQ(Slot(rig, 0).value, c.after) << c.name;
    // The field: window column 4 + 1, 30 on; row 12 + 1.
    std::string shown = c.shown;
    shown.resize(11, ' ');
    EXPECT_EQ(rig.keys.snaps.at(1 + c.keys.size()).Row(13, 35, 11), shown) << c.name;
    EXPECT_TRUE(rig.EverShown("Inc      ")) << c.name << ": the Inc/Dec bar while the field is open";
  }
}

// The letter table on the editor, worked by hand. 1234560 = 16 x 77160 and 77160 =
// 128 x 602 + 104: 1234560 has phase A ((1234560 >> 2) & 3 = 0) and frame 104; the three
// numbers below it (1234557..1234559) phase D (308639 & 3 = 3) and frame 103; 1234556 =
// 4 x 308639 has phase D and frame 103, and 1234553..1234555 phase C (308638 & 3 = 2),
// frame 103. A letter of offset o turns the typed n into n - o.
TEST(FlexFourSlots, EveryLetterTakesItsRowsOffsetOrItsPhase) {
  const std::string typed[] = {"1234556", "1234560", "1234561", "1234562"};
  struct Row {
    std::string letters;
    const char* phase[4];
    const char* frame[4];
  };
  const Row rows[] = {
      {"AEIaei", {" D ", " A ", " A ", " A "}, {"103", "104", "104", "104"}},  // offset 0
      {"BFJbfj", {" C ", " D ", " A ", " A "}, {"103", "103", "104", "104"}},  // offset 1
      {"CGKcgk", {" C ", " D ", " D ", " A "}, {"103", "103", "103", "104"}},  // offset 2
      {"DHLdhl", {" C ", " D ", " D ", " D "}, {"103", "103", "103", "103"}},  // offset 3
      // No offset; the phase from the number itself.
      {"MNOPQRSTmnopqrst", {" D ", " A ", " A ", " A "}, {"103", "104", "104", "104"}},
      // A fixed phase each; no offset for the frame.
      {"Uu", {" A ", " A ", " A ", " A "}, {"103", "104", "104", "104"}},
      {"Vv", {" B ", " B ", " B ", " B "}, {"103", "104", "104", "104"}},
      {"Ww", {" C ", " C ", " C ", " C "}, {"103", "104", "104", "104"}},
      {"Xx", {" D ", " D ", " D ", " D "}, {"103", "104", "104", "104"}},
      {"Yy", {"ANY", "ANY", "ANY", "ANY"}, {"103", "104", "104", "104"}},
      {"Zz", {"ALL", "ALL", "ALL", "ALL"}, {"103", "104", "104", "104"}},
  };
  std::string covered;
  for (const Row& row : rows) {
    for (char letter : row.letters) {
      covered += letter;
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      for (size_t n = 0; n < std::size(typed); ++n) {
        ScreenRig rig(PlainExample("OSPREY.ROM"));
        EnterCapcode(rig, std::string(1, letter) + typed[n]);
        RunScreen(rig, {});
        const std::string what = std::string(1, letter) + typed[n];
        EXPECT_FALSE(rig.EverShown("Input ID Error !!")) << what;
        EXPECT_EQ(Slot(rig, 0).value, typed[n]) << what;
        EXPECT_EQ(rig.codec.flex.CapcodeLetter[0], upper) << what;
        const CellScreen& s = Last(rig);
        EXPECT_EQ(s.Row(5, 17, 10), "00" + std::string(1, upper) + typed[n]) << what;
        EXPECT_EQ(s.Row(5, 39, 3), row.phase[n]) << what;
        EXPECT_EQ(s.Row(5, 62, 3), row.frame[n]) << what;
      }
    }
  }
  std::sort(covered.begin(), covered.end());
  EXPECT_EQ(covered, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") << "the table holds every letter once";

  // Without a letter: the number alone.
  for (size_t n = 0; n < std::size(typed); ++n) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    EnterCapcode(rig, typed[n]);
    RunScreen(rig, {});
    EXPECT_EQ(rig.codec.flex.CapcodeLetter[0], 0) << typed[n];
    EXPECT_EQ(Last(rig).Row(5, 17, 10), "000" + typed[n]);
    EXPECT_EQ(Last(rig).Row(5, 39, 3), n == 0 ? " D " : " A ") << typed[n];
    EXPECT_EQ(Last(rig).Row(5, 62, 3), n == 0 ? "103" : "104") << typed[n];
  }
}

// The 16-slot screen keeps each slot's frame: one letter of each offset row, typed
// into the first slot's Address cell (numbers worked as above).
TEST(FlexSixteenSlots, LetterOffsetReachesTheSlotsFrame) {
  struct Case {
    std::string typed;
    const char* phase;
    const char* frame;
  };
  const Case cases[] = {{"E1234560", " A ", "104"}, {"F1234560", " D ", "103"}, {"G1234561", " D ", "103"},
                        {"K1234562", " A ", "104"}, {"L1234562", " D ", "103"}, {"W1234556", " C ", "103"}};
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("MERLIN.ROM"));
    // Address column, Edit Data, the capcode, Address Display Yes.
    rig.Keys({key::Right, key::Enter, key::Enter});
    rig.Type(c.typed);
    rig.Keys({key::Enter, key::Enter});
    RunScreen(rig, {});
    const CellScreen& s = Last(rig);
    EXPECT_EQ(s.Row(5, 26, 10), "00" + c.typed) << c.typed;
    EXPECT_EQ(s.Row(5, 48, 3), c.phase) << c.typed;
    EXPECT_EQ(s.Row(5, 56, 3), c.frame) << c.typed;
  }
}

// The slot's first DATA choice bounds the entry: its bounds made positive, the lower one
// raised to 1 and the upper one lowered to 1075843072; inside them the short and long
// classes still hold.
TEST(FlexFourSlots, CapcodeEntryKeepsToTheDataRange) {
  struct Case {
    const char* data;
    const char* prompt;
    std::vector<std::pair<std::string, bool>> typed;  // accepted?
  };
  const Case cases[] = {
      {"1000,2000", "Data(0000001000~0000002000):", {{"999", false}, {"1000", true}, {"2000", true}, {"2001", false}}},
      {"-1000,-2000",
       "Data(0000001000~0000002000):",
       {{"999", false}, {"1000", true}, {"2000", true}, {"2001", false}}},
      {"0,2000000000",
       "Data(0000000001~1075843072):",
       {{"0", false}, {"1", true}, {"1075843072", true}, {"1075843073", false}}},
      {"2031613,2101250",
       "Data(0002031613~0002101250):",
       {{"2031612", false},
        {"2031613", true},
        {"2031614", true},
        {"2031615", false},
        {"2101248", false},
        {"2101249", true},
        {"2101250", true},
        {"2101251", false}}},
  };
  for (const Case& c : cases) {
    for (const auto& [typed, accepted] : c.typed) {
      const std::string what = std::string(c.data) + " " + typed;
      ScreenRig rig(PlainExample("OSPREY.ROM"));
      Slot(rig, 0).choices.front().value = c.data;
      EnterCapcode(rig, typed);
      if (!accepted) rig.Keys({key::Enter, key::Esc, key::Esc});  // the error box, then leave
      RunScreen(rig, {});
      EXPECT_TRUE(rig.EverShown(c.prompt)) << what;
      EXPECT_EQ(rig.EverShown("Input ID Error !!"), !accepted) << what;
      if (accepted) {
        EXPECT_EQ(Slot(rig, 0).value, typed) << what;
        EXPECT_EQ(Slot(rig, 0).flags, kEntryAddressSet) << what;
        EXPECT_EQ(Last(rig).Row(5, 17, 10), std::string(10 - typed.size(), '0') + typed) << what;
      } else {
        EXPECT_NE(Slot(rig, 0).value, typed) << what;
      }
    }
  }
}

// Inc on the DATA range's upper bound gives its lower bound and Dec the other way, not
// the bounds of the short class.
TEST(FlexFourSlots, StepsWrapAtTheDataRangesEnds) {
  struct Case {
    std::string start;
    uint16_t step;
    std::string after;
  };
  const Case cases[] = {{"2000", key::F6, "1000"}, {"1000", key::F7, "2000"}, {"1999", key::F6, "2000"},
                        {"1001", key::F7, "1000"}};
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    Slot(rig, 0).choices.front().value = "1000,2000";
    Slot(rig, 0).value = c.start;
    rig.Keys({key::Enter, key::Enter, c.step, key::Enter});
    RunScreen(rig, {});
    EXPECT_EQ(Slot(rig, 0).value, c.after) << c.start;
  }
}

// Frames 0 to 127; the field holds three characters.
TEST(FlexFourSlots, FrameEntryTakesZeroToOneHundredTwentySeven) {
  struct Case {
    std::vector<uint16_t> keys;  // in the frame entry, up to its Enter
    bool accepted;
    int frame;  // the single frame afterwards
  };
  const int kept = FrameOf(1234567);  // slot 1's default: 77160 & 127 = 104
  ASSERT_EQ(kept, 104);
  const Case cases[] = {
      {TypedThen("0", {key::Enter}), true, 0},
      {TypedThen("000", {key::Enter}), true, 0},
      {TypedThen("127", {key::Enter}), true, 127},
      {TypedThen("128", {key::Enter}), false, kept},
      {TypedThen("-1", {key::Enter}), false, kept},
      {TypedThen("999", {key::Enter}), false, kept},
      {TypedThen("1271", {key::Enter}), true, 127},  // the fourth character is not taken
      {TypedThen("127", {key::F6, key::Enter}), true, 0},
      {TypedThen("0", {key::F7, key::Enter}), true, 127},
      {TypedThen("126", {key::F6, key::Enter}), true, 127},
      {TypedThen("1", {key::F7, key::Enter}), true, 0},
  };
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    rig.Keys({key::Right, key::Right, key::Enter, key::Enter});  // the Frame box, Edit Data
    for (uint16_t k : c.keys) rig.Keys({k});
    if (!c.accepted) rig.Keys({key::Enter, key::Esc, key::Esc});  // the error box, the entry, the chooser
    RunScreen(rig, {});
    const std::string what(c.keys.begin(), c.keys.end() - 1);
    EXPECT_EQ(rig.EverShown("Input Frame data ERROR"), !c.accepted) << what;
    EXPECT_EQ(rig.codec.flex.frame, c.frame) << what;
    EXPECT_EQ(Last(rig).Row(5, 62, 3), FormatText("%03d", c.frame)) << what;
  }
}

// Every cell of the phase chooser, and a step past each end. Slot 1's 1234567 has phase
// ((1234567 >> 2) & 3) + 1 = (308641 & 3) + 1 = 2, so the chooser opens on " B ".
TEST(FlexFourSlots, PhaseChooserStoresEachCellAndStopsAtItsEnds) {
  struct Case {
    int lefts, rights;
    int cell;   // highlighted as Enter is read
    int phase;  // stored
    const char* shown;
  };
  const Case cases[] = {
      {3, 0, 0, 0, " No"}, {2, 0, 0, 0, " No"}, {1, 0, 1, 1, " A "}, {0, 0, 2, 2, " B "},
      {0, 1, 3, 3, " C "}, {0, 2, 4, 4, " D "}, {0, 3, 5, 6, "ANY"}, {0, 4, 5, 6, "ANY"},
  };
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    rig.Keys({key::Right, key::Enter});
    for (int i = 0; i < c.lefts; ++i) rig.Keys({key::Left});
    for (int i = 0; i < c.rights; ++i) rig.Keys({key::Right});
    rig.Keys({key::Enter});
    RunScreen(rig, {});
    const std::string what = std::to_string(c.lefts) + " left, " + std::to_string(c.rights) + " right";
    const CellScreen& atEnter = rig.keys.snaps.at(static_cast<size_t>(2 + c.lefts + c.rights));
    ASSERT_EQ(atEnter.Row(12, 4, 42), " None    A      B      C      D    A N Y  ") << what;
    for (int cell = 0; cell < 6; ++cell)
      EXPECT_EQ(atEnter.At(4 + 7 * cell, 12).attr, cell == c.cell ? 0x07 : 0x70) << what << ", cell " << cell;
    EXPECT_EQ(rig.codec.flex.PHASE[0], c.phase) << what;
    EXPECT_EQ(Last(rig).Row(5, 39, 3), c.shown) << what;
  }
}

TEST(FlexFourSlots, FrameChooserEntryAndCancel) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  // Frame column; Edit Data; 200 is refused; 12 is taken.
  rig.Keys({key::Right, key::Right, key::Enter, key::Enter});
  rig.Type("200");
  rig.Keys({key::Enter, key::Enter});
  rig.Type("12");
  rig.Keys({key::Enter});
  RunScreen(rig, {});
  const CellScreen* chooser = rig.FirstShowing("  Edit Data    Cancel   ");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Row(8, 54, 24), "  Edit Data    Cancel   ");
  EXPECT_EQ(chooser->At(55, 8).attr, 0x07);
  const CellScreen* entry = rig.FirstShowing("Data(000~127):");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Row(9, 55, 14), "Data(000~127):");
  const CellScreen* error = rig.FirstShowing("Input Frame data ERROR");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Row(8, 5, 22), "Input Frame data ERROR");
  EXPECT_EQ(error->Row(9, 5, 13), "HIT ANY KEY !");
  EXPECT_EQ(error->Row(10, 5, 37), "Please Try again to set Frmae data !!");
  EXPECT_EQ(rig.codec.flex.frame, 12);
  EXPECT_EQ(Last(rig).Row(5, 62, 3), "012");

  // Cancel takes the slot's capcode away; on a long pair's first slot the partner goes too.
  struct Cancel {
    const char* name;
    int slot;
    std::string value;  // the slot's capcode before
    std::vector<int> cleared;
  };
  for (const Cancel& c : {Cancel{"short", 0, "1234567", {0}}, Cancel{"long pair", 1, "2101249", {1, 2}}}) {
    ScreenRig cancel(PlainExample("OSPREY.ROM"));
    Slot(cancel, c.slot).value = c.value;
    for (int i = 0; i < c.slot; ++i) cancel.Keys({key::Down});
    RunScreen(cancel, {key::Right, key::Right, key::Enter, key::Right, key::Enter});
    for (int i : c.cleared) {
      EXPECT_EQ(Slot(cancel, i).flags, kEntryAddressUnset) << c.name << " slot " << i;
      EXPECT_EQ(Last(cancel).Row(5 + i, 17, 11), "No Function") << c.name << " slot " << i;
      EXPECT_EQ(cancel.codec.flex.TYPE[static_cast<size_t>(i)], 0) << c.name << " slot " << i;
      EXPECT_EQ(cancel.codec.flex.PHASE[static_cast<size_t>(i)], 0) << c.name << " slot " << i;
    }
  }
}

TEST(FlexFourSlots, CursorTreatsALongPairAsOneRow) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  Slot(rig, 1).value = "2101249";  // slots 1 and 2 pair up; slot 3 is empty
  struct Step {
    uint16_t key;
    int x, y;  // the highlighted cell afterwards
  };
  const Step steps[] = {
      {key::Down, 2, 6},    // slot 1
      {key::Down, 2, 8},    // over the partner to slot 3
      {key::Right, 2, 8},   // slot 3 has no capcode: stays in the Item column
      {key::Up, 2, 6},      // back onto the pair's first slot
      {key::Up, 2, 5},      //
      {key::Right, 39, 5},  // the Phase column
      {key::Down, 39, 6},   // the nearest slot with a capcode
      {key::Down, 39, 6},   // the partner and the empty slot 3 are passed: stays
      {key::Right, 61, 5},  // the Frame box
      {key::Down, 61, 5},   // nothing in the Frame column
      {key::Left, 39, 6},
      {key::Left, 2, 6},
  };
  for (const Step& s : steps) rig.Keys({s.key});
  RunScreen(rig, {});
  ASSERT_EQ(rig.keys.snaps.size(), std::size(steps) + 1);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const CellScreen& s = rig.keys.snaps[i + 1];
    EXPECT_EQ(s.At(steps[i].x, steps[i].y).attr, 0x07) << "after step " << i;
    int lit = 0;
    for (int y = 5; y <= 8; ++y)
      for (int x = 2; x < 70; ++x) lit += s.At(x, y).attr == 0x07;
    EXPECT_LE(lit, 13) << "one cell lit after step " << i;
  }
}

TEST(FlexFourSlots, SameFrameOptionRefusesACapcodeOfAnotherFrame) {
  struct Case {
    bool option;
    long capcode;
    bool accepted;
  };
  const long otherFrame = 1234567 + 16, sameFrame = 1234567 + 16 * 128;
  ASSERT_NE(FrameOf(otherFrame), FrameOf(1234567));
  ASSERT_EQ(FrameOf(sameFrame), FrameOf(1234567));
  for (const Case& c : {Case{true, otherFrame, false}, Case{false, otherFrame, true}, Case{true, sameFrame, true}}) {
    ScreenRig rig(PlainExample("OSPREY.ROM"));
    rig.session.options.flexSameFrame = c.option;
    rig.Keys({key::Down, key::Down});
    EnterCapcode(rig, std::to_string(c.capcode));
    if (!c.accepted) rig.Keys({key::Enter, key::Esc, key::Esc});
    RunScreen(rig, {});
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), !c.accepted) << c.option << " " << c.capcode;
    EXPECT_EQ(AddressSet(Slot(rig, 2)), c.accepted) << c.option << " " << c.capcode;
  }
}

TEST(FlexFourSlots, TabRunsTheFrequencyEditor) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  RunScreen(rig, {key::Tab, key::Tab});
  EXPECT_EQ(rig.keys.snaps[1].At(4, 15).attr, 0x07) << "the panel's first row";
  EXPECT_EQ(rig.keys.snaps[1].At(2, 5).attr, 0x70) << "the Item cell meanwhile";
  EXPECT_EQ(Last(rig).At(2, 5).attr, 0x07);
  EXPECT_EQ(Last(rig).At(4, 15).attr, 0x70);
}

TEST(FlexFourSlots, ShortCapcodeOutsideItsRangeIsClearedWhenDrawn) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  Slot(rig, 0).choices.front().value = "2000000,2031614";
  RunScreen(rig, {});
  EXPECT_EQ(Slot(rig, 0).flags, kEntryAddressUnset);
  EXPECT_EQ(Last(rig).Row(5, 17, 11), "No Function");
  EXPECT_EQ(Last(rig).Row(6, 17, 10), "0001234583") << "the next slot is in its range";
}

TEST(FlexFourSlots, LongCapcodeInTheLastSlotWaitsForAKey) {
  ScreenRig rig(WithoutCapcodeRanges(PlainExample("OSPREY.ROM")));
  Slot(rig, 3).value = "2101249";  // a default the last of four slots cannot pair
  Slot(rig, 3).flags = kEntryValueText;
  RunScreen(rig, {key::Enter});
  const CellScreen* notice = rig.FirstShowing("Cann't set long type CAPCODE ! ");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(rig.keys.snaps.size(), 2u) << "the notice took a key of its own";
  EXPECT_EQ(rig.FirstShowing("Cann't set long type CAPCODE ! "), &rig.keys.snaps[0]);
  EXPECT_EQ(rig.codec.flex.TYPE[3], 0);
  EXPECT_EQ(Last(rig).Row(8, 17, 10), "0002101249") << "kept, as a long slot";
}

// The edit-only start must show and write the tables derived from the defaults.
TEST(FlexSixteenSlots, EditOnlyStartPreparesTheTablesBeforeAWrite) {
  ScreenRig rig(PlainExample("MERLIN.ROM"), /*onLine=*/false);
  rig.Keys({key::F1});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainLeaveEditOnly);
  RecordingSink sink;
  ASSERT_EQ(EncodeForWrite(rig.map, rig.image, rig.codec, 0, sink), EncodeResult::Encoded);
  // FR1 and FR2: bits 6..0 of 0x028 and 0x02A.
  EXPECT_EQ(rig.image.rom[0x028] & 0x7F, FrameOf(1234567));
  EXPECT_EQ(rig.image.rom[0x02A] & 0x7F, FrameOf(1234583));
}

// What pagersim and a Write from the defaults start from: the start-up check leaves the
// tables as the FLEX screen first shows them.
TEST(FlexSixteenSlots, StartUpCheckLeavesTheTablesAsTheScreenShowsThem) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  RecordingSink sink;
  ASSERT_EQ(RunProtocolStartChecks(rig.map, rig.image, rig.codec, 0, sink), StartCheckResult::Passed);
  const FlexTables& t = rig.codec.flex;
  EXPECT_EQ(t.FRAME[0], FrameOf(1234567));
  EXPECT_EQ(t.FRAME[1], FrameOf(1234583));
  EXPECT_EQ(t.BSC[0], 4);
  EXPECT_EQ(t.groupBSC[0], 4);
}

// ---- 16-slot screen -----------------------------------------------------------------

// MERLIN with four more capcode slots, so that the list scrolls.
std::string MerlinTenSlots() {
  std::string plain = PlainExample("MERLIN.ROM");
  const std::string item = "0x01E,0x023:CAP6\n";
  std::string items, entries;
  for (int i = 7; i <= 10; ++i) {
    items += FormatText("0x%03X,0x%03X:CAP%d\n", 0x070 + 6 * (i - 7), 0x075 + 6 * (i - 7), i);
    entries += FormatText("CAP%d:\"Capcode %d\",CAPCODE,CAP%d\nDATA:1,1075843072\nDEFAULT:%d\nEND\n", i, i, i,
                          1000 * i);
  }
  plain.insert(plain.find(item) + item.size(), items);
  const std::string cap6 = "CAP6:\"Capcode 6\",CAPCODE,CAP6\nDATA:1,1075843072\nEND\n";
  const size_t at = plain.find(cap6);
  EXPECT_NE(at, std::string::npos);
  plain.insert(at + cap6.size(), entries);
  return plain;
}

TEST(FlexSixteenSlots, TableAndBscBox) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  RunScreen(rig, {});
  const CellScreen& s = Last(rig);
  for (const auto& [x, text] : {std::pair{6, "Item"}, {18, "Group"}, {27, "Address"}, {40, "Type"}, {47, "Phase"},
                                {55, "Frame"}})
    EXPECT_EQ(s.Row(3, x, static_cast<int>(std::string(text).size())), text);
  EXPECT_EQ(s.Row(5, 2, 13), " Capcode 1   ");
  EXPECT_EQ(s.Row(5, 18, 3), "1st");
  EXPECT_EQ(s.Row(5, 26, 10), "0001234567");
  EXPECT_EQ(s.Row(5, 41, 1), "S");
  EXPECT_EQ(s.Row(5, 48, 3), kPhase[PhaseOf(1234567)]);
  EXPECT_EQ(s.Row(5, 56, 3), FormatText("%03d", FrameOf(1234567)));
  EXPECT_EQ(s.Row(7, 26, 10), "0002101249");
  EXPECT_EQ(s.Row(7, 41, 1), "L");
  EXPECT_EQ(s.Row(8, 17, 11), "No Function");
  EXPECT_EQ(s.Row(16, 46, 5), "Group");
  EXPECT_EQ(s.Row(16, 56, 3), "BSC");
  EXPECT_EQ(s.Row(18, 46, 3), "1st");
  EXPECT_EQ(s.Row(19, 46, 3), "2nd");
  EXPECT_EQ(s.Row(20, 46, 5), "Multi");
  EXPECT_EQ(s.Row(18, 57, 1), "4");
  EXPECT_EQ(s.Row(16, 1 + 11, 4), "Item") << "the frequency panel at column 1, row 15";
}

TEST(FlexSixteenSlots, AddressAndPhaseColumns) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  // Address column: "Y" before the number asks for any phase; the Address Display
  // question follows (MERLIN has display codes).
  rig.Keys({key::Right, key::Enter, key::Enter});
  rig.Type("y1234599");
  rig.Keys({key::Enter, key::Enter});
  // Phase column: the chooser opens on "A N Y"; five Lefts reach None.
  rig.Keys({key::Right, key::Enter, key::Left, key::Left, key::Left, key::Left, key::Left, key::Enter});
  RunScreen(rig, {});
  const CellScreen* prompt = rig.FirstShowing("Data(0000000001~1075843072):");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->Row(16, 5, 28), "Data(0000000001~1075843072):") << "row 15 with [CAPCODE_E]";
  EXPECT_TRUE(rig.EverShown("Address Display"));
  const CellScreen* any = rig.FirstShowing("00Y1234599");
  ASSERT_NE(any, nullptr) << rig.LastScreen();
  EXPECT_EQ(any->Row(5, 26, 10), "00Y1234599");
  EXPECT_EQ(any->Row(5, 48, 3), "ANY");
  EXPECT_EQ(any->Row(5, 56, 3), FormatText("%03d", FrameOf(1234599))) << "the frame of the new capcode";
  const CellScreen* chooser = rig.FirstShowing(" None    A      B      C      D    A N Y  ");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Row(14, 5, 6), " None ") << "the chooser at column 4, row 13";
  EXPECT_EQ(chooser->At(5 + 7 * 5, 14).attr, 0x07);
  EXPECT_EQ(rig.codec.flex.PHASE[0], 0);
  EXPECT_EQ(Last(rig).Row(5, 48, 3), " No");
  EXPECT_EQ(rig.codec.flex.CapcodeLetter[0], 'Y');
  EXPECT_EQ(Slot(rig, 0).value, "1234599");
}

TEST(FlexSixteenSlots, FrameReachesTheOtherSlotsOfTheGroup) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  // Slot 3 (long capcode) goes to group Multi first: it keeps its own frame.
  rig.Keys({key::Down, key::Down, key::Enter, key::Right, key::Right, key::Enter});
  rig.Keys({key::Enter, key::Enter, key::Enter});  // Edit Data, the capcode as it is, Address Display Yes
  rig.Keys({key::Up, key::Up, key::Right, key::Right, key::Right, key::Enter});  // the first slot's Frame cell
  rig.Type("50");
  rig.Keys({key::Enter});
  RunScreen(rig, {});
  const FlexTables& t = rig.codec.flex;
  EXPECT_EQ(t.GRP_F[2], 2);
  EXPECT_EQ(t.FRAME[0], 50);
  EXPECT_EQ(t.FRAME[1], 50) << "the same group takes the frame";
  EXPECT_EQ(t.FRAME[2], FrameOf(2101249)) << "a Multi slot keeps its own";
  EXPECT_EQ(Last(rig).Row(6, 56, 3), "050");
  EXPECT_EQ(Last(rig).Row(7, 18, 5), "Multi");
  const CellScreen* chooser = rig.FirstShowing("   1st      2nd     Multi  ");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Row(14, 3, 27), "   1st      2nd     Multi  ");
  EXPECT_TRUE(rig.EverShown("Data(000~127):"));
}

TEST(FlexSixteenSlots, GroupChooserKeepsTheGroupWhenTheCapcodeEditIsEscaped) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  // The group chooser on slot 1: 2nd, then Esc in the edit choice; the chooser stays
  // open with the group as it was; Esc closes it.
  RunScreen(rig, {key::Enter, key::Right, key::Enter, key::Esc, key::Esc});
  ASSERT_EQ(rig.keys.snaps.size(), 6u);
  const CellScreen& afterEdit = rig.keys.snaps[4];  // as the chooser's Esc is read
  EXPECT_EQ(afterEdit.Row(14, 3, 27), "   1st      2nd     Multi  ");
  EXPECT_EQ(afterEdit.Row(15, 4, 26).find("Edit Data"), std::string::npos) << "the edit choice closed";
  EXPECT_EQ(rig.codec.flex.GRP_F[0], 0);
  EXPECT_EQ(Last(rig).Row(5, 18, 3), "1st");
  EXPECT_EQ(Slot(rig, 0).value, "1234567");
  EXPECT_EQ(Slot(rig, 0).flags, kEntryAddressSet);
}

TEST(FlexSixteenSlots, BscEntryRefusesValuesAboveSeven) {
  ScreenRig rig(PlainExample("MERLIN.ROM"));
  // Tab: the frequency editor (Tab leaves it), then the BSC column.
  rig.Keys({key::Tab, key::Tab, key::Down, key::Enter});
  rig.Type("9");
  rig.Keys({key::Enter, key::Enter});
  rig.Type("6");
  rig.Keys({key::Enter, key::Tab});
  RunScreen(rig, {});
  const CellScreen* error = rig.FirstShowing("Input BSC data ERROR");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Row(8, 5, 20), "Input BSC data ERROR");
  EXPECT_EQ(error->Row(10, 5, 35), "Please Try again to set BSC data !!");
  const CellScreen* entry = rig.FirstShowing("Data(0~7):");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Row(20, 61, 10), "Data(0~7):");
  EXPECT_EQ(rig.codec.flex.groupBSC[1], 6);
  EXPECT_EQ(Last(rig).Row(19, 57, 1), "6");
}

// BSC 0 to 7 in a one-character field.
TEST(FlexSixteenSlots, BscEntryTakesZeroToSeven) {
  struct Case {
    std::vector<uint16_t> keys;  // in the BSC entry, up to its Enter
    bool accepted;
    int bsc;  // the 2nd group's BSC afterwards (4 as prepared)
  };
  const Case cases[] = {
      {TypedThen("0", {key::Enter}), true, 0},
      {TypedThen("7", {key::Enter}), true, 7},
      {TypedThen("8", {key::Enter}), false, 4},
      {TypedThen("71", {key::Enter}), true, 7},  // the second character is not taken
      {TypedThen("7", {key::F6, key::Enter}), true, 0},
      {TypedThen("0", {key::F7, key::Enter}), true, 7},
      {TypedThen("6", {key::F6, key::Enter}), true, 7},
      {TypedThen("1", {key::F7, key::Enter}), true, 0},
  };
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("MERLIN.ROM"));
    rig.Keys({key::Tab, key::Tab, key::Down, key::Enter});  // the BSC column, the 2nd group
    for (uint16_t k : c.keys) rig.Keys({k});
    if (!c.accepted) rig.Keys({key::Enter, key::Esc});  // the error box, the entry
    rig.Keys({key::Tab});
    RunScreen(rig, {});
    const std::string what(c.keys.begin(), c.keys.end() - 1);
    EXPECT_EQ(rig.EverShown("Input BSC data ERROR"), !c.accepted) << what;
    EXPECT_EQ(rig.codec.flex.groupBSC[1], c.bsc) << what;
    EXPECT_EQ(Last(rig).Row(19, 57, 1), std::to_string(c.bsc)) << what;
  }
}

// A slot's own frame, 0 to 127; the slot of the same group takes it too.
TEST(FlexSixteenSlots, FrameEntryTakesZeroToOneHundredTwentySeven) {
  struct Case {
    std::string typed;
    bool accepted;
    int frame;
  };
  const int kept = FrameOf(1234567);  // 104
  const Case cases[] = {{"0", true, 0}, {"127", true, 127}, {"128", false, kept}, {"-1", false, kept}};
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("MERLIN.ROM"));
    rig.Keys({key::Right, key::Right, key::Right, key::Enter});  // the first slot's Frame cell
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (!c.accepted) rig.Keys({key::Enter, key::Esc});
    RunScreen(rig, {});
    EXPECT_TRUE(rig.EverShown("Data(000~127):")) << c.typed;
    EXPECT_EQ(rig.EverShown("Input Frame data ERROR"), !c.accepted) << c.typed;
    EXPECT_EQ(rig.codec.flex.FRAME[0], c.frame) << c.typed;
    EXPECT_EQ(Last(rig).Row(5, 56, 3), FormatText("%03d", c.frame)) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(rig.codec.flex.FRAME[1], c.frame) << c.typed;
    }
  }
}

// With room for a long capcode in every slot, the fourth slot takes the whole long range.
TEST(FlexSixteenSlots, FourthSlotTakesLongCapcodes) {
  struct Case {
    std::string typed;
    bool accepted;
    const char* type;
  };
  for (const Case& c : {Case{"2101249", true, "L"}, Case{"1075843072", true, "L"}, Case{"1075843073", false, ""},
                        Case{"2031614", true, "S"}, Case{"2031615", false, ""}}) {
    ScreenRig rig(PlainExample("MERLIN.ROM"));
    // The fourth slot has no capcode: its Item cell, the group chooser's 1st, Edit Data.
    rig.Keys({key::Down, key::Down, key::Down, key::Enter, key::Enter, key::Enter});
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (c.accepted) rig.Keys({key::Enter});                    // Address Display: Yes
    else rig.Keys({key::Enter, key::Esc, key::Esc, key::Esc});  // the error box, entry, choice, chooser
    RunScreen(rig, {});
    EXPECT_TRUE(rig.EverShown("Data(0000000001~1075843072):")) << c.typed;
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), !c.accepted) << c.typed;
    EXPECT_EQ(AddressSet(Slot(rig, 3)), c.accepted) << c.typed;
    EXPECT_FALSE(AddressSet(Slot(rig, 4))) << c.typed << ": no partner slot is taken";
    if (c.accepted) {
      EXPECT_EQ(Slot(rig, 3).value, c.typed);
      EXPECT_EQ(Last(rig).Row(8, 41, 1), c.type) << c.typed;
    }
  }
}

TEST(FlexSixteenSlots, ScrollingAndMovesOnlyOntoCapcodes) {
  ScreenRig rig(MerlinTenSlots());
  // Item column: eight Downs bring slot 9 (index 8) onto row 12 by scrolling.
  for (int i = 0; i < 8; ++i) rig.Keys({key::Down});
  // Eight Ups: at row 5 the first slot scrolls back into view.
  for (int i = 0; i < 8; ++i) rig.Keys({key::Up});
  RunScreen(rig, {});
  EXPECT_EQ(Last(rig).Row(5, 2, 13), " Capcode 1   ");
  EXPECT_EQ(Last(rig).Row(12, 2, 13), " Capcode 8   ");
  EXPECT_EQ(Last(rig).At(2, 5).attr, 0x07);
  const CellScreen& scrolled = rig.keys.snaps[8];
  EXPECT_EQ(scrolled.Row(12, 2, 13), " Capcode 9   ");
  EXPECT_EQ(scrolled.Row(12, 26, 10), "0000009000");
  EXPECT_EQ(scrolled.Row(5, 2, 13), " Capcode 2   ");
  EXPECT_EQ(scrolled.At(2, 12).attr, 0x07);

  // Slot 10 lies out of view: its range is kept all the same.
  ScreenRig ranges(MerlinTenSlots());
  Slot(ranges, 9).choices.front().value = "20000,30000";
  RunScreen(ranges, {});
  EXPECT_EQ(Slot(ranges, 9).flags, kEntryAddressUnset);

  // Address column: the fourth slot holds no capcode, so Down stops on the third.
  ScreenRig moves(MerlinTenSlots());
  RunScreen(moves, {key::Right, key::Down, key::Down, key::Down, key::Down});
  EXPECT_EQ(Last(moves).At(25, 7).attr, 0x07);
  EXPECT_EQ(Last(moves).At(25, 8).attr, 0x70);
}

}  // namespace
}  // namespace korv::test
