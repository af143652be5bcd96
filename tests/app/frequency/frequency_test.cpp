// The frequency panel, the band chooser and the frequency input.
#include <gtest/gtest.h>

#include "app/frequency/frequency_editor.h"
#include "app/frequency/frequency_list.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "tests/app/screen_rig.h"

namespace korv::test {
namespace {

// Channel 1 has a band of two ranges with the same bounds (the second with an offset of
// 0.125 MHz) and a counter; channel 2 has no frequency; channels 3.. fill the list.
std::string FrequencyMap(int channels = 3, std::string_view display = {}) {
  std::string map(kMapHead);
  map += R"([ADDRESS]
ID1:"Address 1",ADDRESS
DEFAULT:1234560
END
[FREQUENCY]
FRQ1:"Channel 1",FREQUENCY
RANGE:270,300,LOW,1,1,0.5,0
RANGE:270,300,ALT,1,1,0.5,0.125
RANGE:400,470,HIGH,1,1,0.00625,0
DEFAULT:281.0
END
CNT1:"Counter 1",FREQ_COUNT_L,CL,CH
DATA:FRQ1
DEFAULT:1124
END
FRQ2:"Channel 2",FREQUENCY
RANGE:270,300,LOW,1,1,0.5,0
DEFAULT:N
END
)";
  for (int i = 3; i <= channels; ++i)
    map += "FRQ" + std::to_string(i) + ":\"Channel " + std::to_string(i) +
           "\",FREQUENCY\nRANGE:270,300,LOW,1,1,0.5,0\nDEFAULT:280.0\nEND\n";
  map += display;
  return map;
}

// The display digits of channel n, on at first.
std::string DisplayEntry(int n) {
  const std::string k = std::to_string(n);
  return "FD" + k + ":\"Display " + k + "\",FREQ_DIS,DS1,DS1\nDATA:FRQ" + k + "\nDEFAULT:281.0\nEND\n";
}

// Draws the main screen's panel and walks it with the scripted keys (ended by Tab).
void EditPanel(ScreenRig& rig) {
  PocsagAddressScreen(rig.session, rig.context);
  EditFrequencies(rig.session, rig.context.frequencyPanel);
}

TEST(FrequencyList, PanelLayout) {
  // The frame in code page 437 and in the double-byte set.
  struct Case {
    bool doubleByte;
    char tl, h, down, tr, v, lj, up, rj, bl, br;
  };
  const Case cases[] = {
      {false, '\xDA', '\xC4', '\xC2', '\xBF', '\xB3', '\xC3', '\xC1', '\xB4', '\xC0', '\xD9'},
      {true, '\x01', '\x06', '\x16', '\x02', '\x05', '\x19', '\x15', '\x17', '\x03', '\x04'},
  };
  for (const Case& c : cases) {
    ScreenRig rig(FrequencyMap());
    SetDoubleByte(rig.ui, c.doubleByte);
    PocsagAddressScreen(rig.session, rig.context);
    const std::string v(1, c.v), h21(21, c.h), h13(13, c.h);
    EXPECT_EQ(rig.Row(2, 41, 37), c.tl + h21 + c.down + h13 + c.tr) << c.doubleByte;
    EXPECT_EQ(rig.Row(3, 41, 37), v + "          Item       " + v + "  Frequency  " + v);
    EXPECT_EQ(rig.Row(4, 41, 37), c.lj + h21 + c.up + h13 + c.rj);
    EXPECT_EQ(rig.Row(5, 42, 35), " Channel 1             281.0000    ");
    EXPECT_EQ(rig.Row(6, 42, 35), " Channel 2             No function ");
    EXPECT_EQ(rig.Row(16, 41, 37), v + std::string(35, ' ') + v);
    EXPECT_EQ(rig.Row(17, 41, 37), c.bl + std::string(35, c.h) + c.br);
    EXPECT_EQ(rig.Attr(42, 5), 0x70);
    EXPECT_EQ(rig.Attr(41, 5), 0x30);
  }
}

TEST(FrequencyList, PlacementByProtocol) {
  struct Case {
    uint16_t protocol;
    bool capcodeE;
    int x, y, rows, dialogX, dialogY;
  };
  const Case cases[] = {
      {kPocsag, false, 41, 2, 12, 40, 17},
      {kFlex, true, 1, 15, 1, 2, 19},
      {kFlex, false, 3, 12, 4, 2, 19},
  };
  for (const Case& c : cases) {
    ScreenRig rig(FrequencyMap());
    rig.map.protocol = c.protocol;
    rig.map.CapcodeE = c.capcodeE;
    FrequencyPanel& panel = rig.context.frequencyPanel;
    DrawFrequencyList(rig.session, panel);
    EXPECT_EQ(panel.x, c.x);
    EXPECT_EQ(panel.rows, c.rows);
    EXPECT_EQ(panel.dialogX, c.dialogX);
    EXPECT_EQ(panel.dialogY, c.dialogY);
    EXPECT_EQ(rig.Row(c.y, c.x, 1), "\xDA") << c.x;
    EXPECT_EQ(rig.Row(c.y + 3, c.x + 2, 9), "Channel 1");
    EXPECT_EQ(rig.Row(c.y + 3 + c.rows, c.x, 1), "\xC0") << "the box holds its rows only";
  }
  // ERMES stands beside its address box, also after a FLEX placement, which would
  // overlap the box's twelve rows.
  ScreenRig rig(FrequencyMap());
  FrequencyPanel& panel = rig.context.frequencyPanel;
  PlacePanel(panel, PanelModel::Flex);
  rig.map.protocol = kErmes;
  DrawFrequencyList(rig.session, panel);
  EXPECT_EQ(panel.x, 41);
  EXPECT_EQ(panel.rows, 12);
  EXPECT_EQ(panel.dialogX, 40);
  EXPECT_EQ(panel.dialogY, 17);
  EXPECT_EQ(rig.Row(5, 43, 9), "Channel 1");
}

TEST(FrequencyList, ModelWithoutFrequenciesDrawsNoPanel) {
  std::string map(kMapHead);
  map += "[ADDRESS]\nID1:\"Address 1\",ADDRESS\nDEFAULT:1234560\nEND\n";
  ScreenRig rig(map);
  PocsagAddressScreen(rig.session, rig.context);
  for (int y = 2; y <= 17; ++y) EXPECT_EQ(rig.Row(y, 41, 37), std::string(37, ' ')) << y;
  // Tab on the main screen then does nothing.
  rig.Keys({key::Tab, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
}

TEST(FrequencyList, FifteenFrequenciesScrollAfterTheTwelfthRow) {
  ScreenRig rig(FrequencyMap(15));
  for (int i = 0; i < 12; ++i) rig.Keys({key::Down});
  rig.Keys({key::Tab});
  EditPanel(rig);
  const CellScreen& before = rig.keys.snaps[11];  // after 11 Downs: the twelfth row, no scroll yet
  EXPECT_EQ(before.Row(16, 43, 10), "Channel 12");
  EXPECT_EQ(before.At(42, 16).attr, 0x07);
  const CellScreen& after = rig.keys.snaps[12];
  EXPECT_EQ(after.Row(5, 43, 9), "Channel 2");
  EXPECT_EQ(after.Row(16, 43, 10), "Channel 13");
  EXPECT_EQ(after.At(42, 16).attr, 0x07);
  EXPECT_EQ(after.At(42, 15).attr, 0x70);
  EXPECT_EQ(rig.context.frequencyPanel.first, 1);
}

TEST(FrequencyList, TabFromTheMainScreenAndBack) {
  ScreenRig rig(FrequencyMap());
  rig.Keys({key::Tab, key::Tab, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  const CellScreen& inList = rig.keys.snaps[1];
  EXPECT_EQ(inList.At(2, 5).attr, 0x70) << "the address cursor rests meanwhile";
  EXPECT_EQ(inList.At(42, 5).attr, 0x07);
  EXPECT_EQ(inList.At(62, 5).attr, 0x07) << "columns +1 to +21";
  EXPECT_EQ(inList.At(63, 5).attr, 0x70);
  const CellScreen& back = rig.keys.snaps[2];
  EXPECT_EQ(back.At(2, 5).attr, 0x07);
  EXPECT_EQ(back.At(42, 5).attr, 0x70);
  EXPECT_EQ(back.Row(23, 6, 4), "Read") << "the bar is drawn again";
}

TEST(FrequencyList, SmallPanelKeepsTheHighlightInsideItsRows) {
  // The FLEX panel has 4 rows: the fifth frequency scrolls them instead of leaving the box.
  ScreenRig rig(FrequencyMap(6));
  rig.map.protocol = kFlex;
  FrequencyPanel& panel = rig.context.frequencyPanel;
  DrawFrequencyList(rig.session, panel);
  for (int i = 0; i < 5; ++i) rig.Keys({key::Down});
  rig.Keys({key::Tab});
  EditFrequencies(rig.session, panel);
  const CellScreen& last = rig.keys.snaps[5];
  EXPECT_EQ(last.Row(15, 5, 9), "Channel 3");
  EXPECT_EQ(last.Row(18, 5, 9), "Channel 6");
  EXPECT_EQ(last.At(4, 18).attr, 0x07);
  EXPECT_EQ(last.Row(19, 3, 1), "\xC0") << "the bottom border stays";
  EXPECT_EQ(last.Row(20, 3, 37), std::string(37, ' ')) << "nothing drawn below the box";
  EXPECT_EQ(panel.first, 2);
}

// Channel 1's first band with a step that gives a whole counter for every frequency of
// four decimals, (F - 0) x 1 x 2 / (1 x 0.0002) = 10000 F: only the band's bounds refuse.
void FineStep(FunctionEntry& frequency) {
  frequency.choices.at(0).value = "270,300,1,1,0.0002,0";
  frequency.choices.at(1).value = "270,300,1,1,0.0002,0.125";
}

struct TypedCase {
  std::string name;
  std::string typed;
  std::vector<uint16_t> keys;  // after the typed text
  std::string frequencyText, counterText, shown;
  bool errorShown;
  bool fine = false;  // FineStep
};

TEST(EnterFrequency, TypedValues) {
  const TypedCase cases[] = {
      // The first range gives 1120.5, its alternative (offset 0.125 MHz) a whole 1120.
      {"alternative range", "280.1250", {}, "2801250", "1120", "280.1250", false},
      // A ninth character is dropped.
      {"nine characters", "280.1250", {'9'}, "2801250", "1120", "280.1250", false},
      // The band's ends are in it: (F - 0) x 1 x 2 / (1 x 0.5) = 4 F.
      {"lowest frequency of the band", "270", {}, "2700000", "1080", "270.0000", false},
      {"highest frequency of the band", "300", {}, "3000000", "1200", "300.0000", false},
      // With FineStep, a step of the shown digits inside either end.
      {"just above the band's lowest", "270.0001", {}, "2700001", "2700001", "270.0001", false, true},
      {"just below the band's highest", "299.9999", {}, "2999999", "2999999", "299.9999", false, true},
  };
  for (const TypedCase& c : cases) {
    ScreenRig rig(FrequencyMap());
    if (c.fine) FineStep(rig.Entry(kSlotFrequency, "FRQ1"));
    rig.Keys({key::Enter, key::Enter});
    rig.Type(c.typed);
    for (uint16_t k : c.keys) rig.Keys({k});
    rig.Keys({key::Enter, key::Tab});
    EditPanel(rig);
    EXPECT_EQ(rig.Entry(kSlotFrequency, "FRQ1").value, c.frequencyText) << c.name;
    EXPECT_EQ(rig.Entry(kSlotFrequency, "CNT1").value, c.counterText) << c.name;
    EXPECT_EQ(rig.Row(5, 65, 8), c.shown) << c.name;
    EXPECT_EQ(rig.EverShown("Input Data Error !!"), c.errorShown) << c.name;
    EXPECT_TRUE(rig.EverShown("Data(270.0000~300.0000):"));
    EXPECT_EQ(WindowCount(rig.ui), 0);
  }
}

TEST(EnterFrequency, RefusedInputsAskAgain) {
  struct Case {
    std::string name;
    std::vector<uint16_t> keys;
    bool fine = false;  // FineStep
  };
  const Case cases[] = {
      // Left first starts a text without marking the input present.
      {"left first", {key::Left, '2', '8', '0', key::Enter}},
      {"outside the band", {'3', '1', '0', key::Enter}},
      {"just below the band", {'2', '6', '9', '.', '9', '9', '9', '9', key::Enter}, true},
      {"just above the band", {'3', '0', '0', '.', '0', '0', '0', '1', key::Enter}, true},
      {"nothing typed", {key::Enter}},
  };
  for (const Case& c : cases) {
    ScreenRig rig(FrequencyMap());
    if (c.fine) FineStep(rig.Entry(kSlotFrequency, "FRQ1"));
    rig.Keys({key::Enter, key::Enter});
    for (uint16_t k : c.keys) rig.Keys({k});
    rig.Keys({key::Space, key::Esc, key::Esc, key::Tab});  // the error's key, leave the input and the chooser
    EditPanel(rig);
    const CellScreen* error = rig.FirstShowing("Input Data Error !!");
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_EQ(error->Row(10, 40, 1), "\xC9") << "a window at column 40, row 10";
    EXPECT_EQ(error->Row(11, 44, 19), "Input Data Error !!");
    EXPECT_EQ(error->Row(12, 44, 13), "HIT ANY KEY !");
    EXPECT_EQ(error->Row(13, 44, 31), "Please Try again to set Data !!");
    EXPECT_EQ(error->At(44, 11).attr, 0x30);
    EXPECT_EQ(rig.Entry(kSlotFrequency, "FRQ1").value, "2810000") << c.name;
    EXPECT_EQ(rig.Entry(kSlotFrequency, "CNT1").value, "1124") << c.name;
  }
}

TEST(EnterFrequency, EscapeLeavesNoFunctionAsItWas) {
  ScreenRig rig(FrequencyMap());
  rig.Keys({key::Down, key::Enter, key::Enter, key::Esc, key::Esc, key::Tab});
  EditPanel(rig);
  EXPECT_EQ(rig.Entry(kSlotFrequency, "FRQ2").value, "N");
  EXPECT_EQ(rig.Row(6, 65, 11), "No function");
}

TEST(ChooseBand, PairsShownAsOneBandAndTheViewMoves) {
  ScreenRig rig(FrequencyMap());
  rig.Keys({key::Enter, key::Right, key::Esc, key::Tab});
  EditPanel(rig);
  const CellScreen& open = rig.keys.snaps[1];
  // No range label after the sixth number (no selector): the range lines' names.
  EXPECT_EQ(open.Row(18, 42, 18), "LOW               ");
  EXPECT_EQ(open.Row(18, 60, 18), "HIGH              ");
  EXPECT_EQ(open.At(42, 18).attr, 0x07);
  const CellScreen& moved = rig.keys.snaps[2];
  EXPECT_EQ(moved.At(42, 18).attr, 0x70);
  EXPECT_EQ(moved.At(60, 18).attr, 0x07);
  EXPECT_EQ(BandsOf(rig.Entry(kSlotFrequency, "FRQ1")).size(), 2u);
}

TEST(ChooseBand, ShowsTheRangeLabels) {
  // KESTREL's ranges end in the selector value after their sixth number: those are
  // the labels, not the RANGE lines' names ("BAND A", "BAND B").
  ScreenRig rig(PlainExample("KESTREL.ROM"));
  rig.map.frequencySlots[0].selectedRange = 0;
  rig.Keys({key::Enter, key::Esc, key::Tab});
  EditPanel(rig);
  const CellScreen& open = rig.keys.snaps[1];
  EXPECT_EQ(open.Row(18, 42, 18), "0                 ");
  EXPECT_EQ(open.Row(18, 60, 18), "1                 ");
}

TEST(ChooseBand, OpensOnTheBandOfTheFrequency) {
  struct Case {
    std::string name, value;
    int16_t selectedRange;
    std::string left, right;
    int highlightX;
  };
  const Case cases[] = {
      {"first band", "2810000", 0, "LOW", "HIGH", 42},
      {"a later band stands right of the one before", "4500000", 1, "LOW", "HIGH", 60},
      {"no range chosen yet: empty cells", "2810000", -1, "", "", 42},
  };
  for (const Case& c : cases) {
    ScreenRig rig(FrequencyMap());
    rig.Entry(kSlotFrequency, "FRQ1").value = c.value;
    rig.map.frequencySlots[0].selectedRange = c.selectedRange;
    rig.Keys({key::Enter, key::Esc, key::Tab});
    EditPanel(rig);
    const CellScreen& open = rig.keys.snaps[1];
    auto cell = [](std::string label) {
      label.resize(18, ' ');
      return label;
    };
    EXPECT_EQ(open.Row(18, 42, 18), cell(c.left)) << c.name;
    EXPECT_EQ(open.Row(18, 60, 18), cell(c.right)) << c.name;
    EXPECT_EQ(open.At(c.highlightX, 18).attr, 0x07) << c.name;
    EXPECT_EQ(open.At(c.highlightX == 42 ? 60 : 42, 18).attr, 0x70) << c.name;
  }
}

TEST(FrequencyList, NoDisplayMarkOverNoFunction) {
  ScreenRig rig(FrequencyMap(3, DisplayEntry(2)));
  ASSERT_TRUE(rig.map.FrequencyDisplay);
  rig.Entry(kSlotFrequency, "FRQ2").value = "N";
  SetFrequencyDisplayWord(rig.map, 1, 0x11);
  PocsagAddressScreen(rig.session, rig.context);
  EXPECT_EQ(rig.Row(6, 65, 11), "No function");
  EXPECT_EQ(rig.Row(7, 74, 1), "-") << "a frequency that is there shows its mark";
}

TEST(EnterFrequency, DisplayQuestionSwitchesTheDigits) {
  ScreenRig rig(FrequencyMap(3, DisplayEntry(1)));
  ASSERT_TRUE(rig.map.FrequencyDisplay);
  ASSERT_EQ(FrequencyDisplayWord(rig.map, 0), 0x11);
  rig.Keys({key::Enter, key::Enter});
  rig.Type("280.5");
  rig.Keys({key::Enter, key::Right, key::Enter, key::Tab});  // No
  EditPanel(rig);
  EXPECT_TRUE(rig.EverShown("Frequency Display"));
  EXPECT_EQ(FrequencyDisplayWord(rig.map, 0), 0x01);
  EXPECT_EQ(rig.Row(5, 74, 1), "-");
  EXPECT_EQ(rig.Entry(kSlotFrequency, "FRQ1").value, "2805000");
}

}  // namespace
}  // namespace korv::test
