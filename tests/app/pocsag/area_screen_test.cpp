// POCSAG service areas: the area screen, its column editor, the area chooser and the
// overview.
#include <gtest/gtest.h>

#include "app/main/main_screen.h"
#include "app/pocsag/pocsag_area_screen.h"
#include "tests/app/screen_rig.h"

namespace korv::test {
namespace {

// Area 1 has a name entry, two addresses, a frequency and a baud entry; area 2 only a
// fixed name, one address and a frequency that is "N"; area 3 (when asked for) an
// address alone.
std::string AreaMap(bool threeAreas = true, bool oneArea = false) {
  // Area 1 takes its name from the AREA1 entry, so the screen shows TOKYO and not the label "Tokyo
  // area". Areas 2 and 3 have no such entry and show their labels.
  std::string map(kMapHead);
  map += R"([SYSTEM_FUNCTION]
;@W"Area settings"
AREA1:"Area 1 name",NBYTE-NULL,NM1
"HOME":"HOME"
"TYPED":0x20,0x7E
DEFAULT:"TOKYO"
END
BAUD1:"Baud 1",NBIT,B1,B0
"512 bps":0
"1200 bps":1
"2400 bps":2
DEFAULT:1
END
[ADDRESS]
ID1:"Address 1",ADDRESS
DEFAULT:123
END
ID2:"Address 2",ADDRESSMA
END
ID3:"Address 3",ADDRESS
DEFAULT:1234560
END
ID4:"Address 4",ADDRESS
END
[EXTRA]
MULTI_GROUP:MG,NBIT
DEFAULT:1
END
[FREQUENCY]
FRQ1:"Channel 1",FREQUENCY
RANGE:270,300,LOW,1,1,0.5,0
DEFAULT:281.0
END
FRQ2:"Channel 2",FREQUENCY
RANGE:270,300,LOW,1,1,0.5,0
DEFAULT:N
END
[AREA_FUNCTION]
AREA1:"Tokyo area",AREA
DATA:ID1,ID2,FRQ1,BAUD1
END
)";
  // Returns before the second flag's area is considered, so oneArea wins over threeAreas.
  if (oneArea) return map;
  map += "AREA2:\"Osaka\",AREA\nDATA:ID3,FRQ2\nEND\n";
  if (threeAreas) map += "AREA3:\"Nagoya\",AREA\nDATA:ID4\nEND\n";
  return map;
}

int RunToQuit(ScreenRig& rig) {
  // Queued behind whatever the test has scripted, so every box and field must be closed by then.
  rig.Keys({key::F10, key::Enter});
  return MainScreen(rig.session, rig.context);
}

TEST(PocsagAreaScreen, LayoutOfTheFirstArea) {
  ScreenRig rig(AreaMap());
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  // The first snapshot is the screen before any key, with the cursor still in the address column.
  const CellScreen& s = rig.keys.snaps.front();
  EXPECT_EQ(s.Row(2, 36, 43), "\xDA" + std::string(21, '\xC4') + "\xC2" + std::string(10, '\xC4') + "\xC2" +
                                  std::string(8, '\xC4') + "\xBF");
  EXPECT_EQ(s.Row(3, 43, 9), "Area Name");
  EXPECT_EQ(s.Row(3, 61, 4), "Xtal") << "the slot has no reference counter";
  // Each cell is formatted from its stored value: 281.0 gets four decimals and baud value 1
  // appears as 1200.
  EXPECT_EQ(s.Row(5, 37, 41), " TOKYO                 281.0000    1200  ");
  EXPECT_EQ(s.Row(5, 3, 9), "Address 1");
  EXPECT_EQ(s.Row(5, 17, 7), "0000123");
  EXPECT_EQ(s.Row(24, 21, 9), "Area-Chg ");
  EXPECT_EQ(s.At(37, 5).attr, 0x70);
  EXPECT_EQ(s.Row(10, 41, 37), std::string(37, ' ')) << "no frequency list beside the areas";
}

TEST(PocsagAreaScreen, FrequencyHeadingAndDisplayMark) {
  // A reference counter for channel 1 makes the heading "Frequency"; its display digits,
  // on, give the mark beside the area's frequency.
  std::string map = AreaMap();
  const std::string extra = "REF1:\"Reference 1\",FREQ_REF_L,CL,CH\nDATA:FRQ1\nDEFAULT:1\nEND\n"
                            "FD1:\"Display 1\",FREQ_DIS,DS1,DS1\nDATA:FRQ1\nDEFAULT:281.0\nEND\n";
  // Inserting before the next header places both entries at the end of [FREQUENCY].
  map.insert(map.find("[AREA_FUNCTION]"), extra);
  ScreenRig rig(map);
  ASSERT_TRUE(rig.map.FrequencyDisplay);
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  const CellScreen& s = rig.keys.snaps.front();
  EXPECT_EQ(s.Row(3, 60, 9), "Frequency");
  EXPECT_EQ(s.Row(5, 60, 10), "281.0000 *");
}

TEST(PocsagAreaScreen, DisplayMarksFollowTheirAddresses) {
  // Display 1 belongs to ID1 (area 1), display 2 to ID3, the first row of area 2.
  std::string map = AreaMap();
  map.insert(map.find("[EXTRA]"),
             "DIS1:\"Disp 1\",ADD_DIS,DS1\nDATA:ID1\nEND\nDIS3:\"Disp 3\",ADD_DIS,DS1\nDATA:ID3\nEND\n");
  struct Case {
    uint16_t flag1, flag3;
    std::string area1, area2;
  };
  // The flags are opposite in both cases, so a mark read from the wrong display shows the wrong
  // sign. Flag 0 belongs to ID1 and flag 1 to ID3, although both addresses are drawn on row 5 of
  // their areas.
  for (const Case& c : {Case{1, 0, "*", "-"}, Case{0, 1, "-", "*"}}) {
    ScreenRig rig(map);
    ASSERT_TRUE(rig.map.DisplayCodes);
    rig.map.AddressDisplayFlag[0] = c.flag1;
    rig.map.AddressDisplayFlag[1] = c.flag3;
    rig.Keys({key::F7, key::Down, key::Enter});
    EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
    EXPECT_EQ(rig.keys.snaps.front().Row(5, 25, 1), c.area1) << c.flag1 << c.flag3;
    // Confirms that area 2 is on screen before its mark is judged.
    EXPECT_EQ(rig.keys.snaps.back().Row(5, 17, 7), "1234560");
    EXPECT_EQ(rig.keys.snaps.back().Row(5, 25, 1), c.area2) << c.flag1 << c.flag3;
  }
  // Answering the question on area 2's first row switches display 2, not display 1.
  ScreenRig rig(map);
  rig.map.AddressDisplayFlag[0] = 1;
  rig.map.AddressDisplayFlag[1] = 1;
  rig.Keys({key::F7, key::Down, key::Enter});           // area 2
  rig.Keys({key::Enter, key::Enter, key::Enter});       // Edit Data, keep the address
  rig.Keys({key::Right, key::Enter});                   // No
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  EXPECT_TRUE(rig.EverShown("Address Display"));
  EXPECT_EQ(rig.map.AddressDisplayFlag[0], 1);
  EXPECT_EQ(rig.map.AddressDisplayFlag[1], 0);
}

TEST(PocsagAreaScreen, SingleAreaOffersNoAreaChange) {
  ScreenRig rig(AreaMap(false, true));
  // F7 must be ignored here. If it opened a box, the F10 and Enter that follow would go there
  // instead of ending the program.
  rig.Keys({key::F7});
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  EXPECT_EQ(rig.keys.snaps.front().Row(24, 16, 14), " F7           ");
  EXPECT_FALSE(rig.EverShown(" Area Change "));
  EXPECT_EQ(rig.context.singleArea, 1);
}

TEST(PocsagAreaScreen, AreaChangeShowsTheOtherAreaAndItsLockedCells) {
  ScreenRig rig(AreaMap());
  rig.Keys({key::F7, key::Down, key::Enter});                         // area 2: Osaka
  // The cursor starts on the address; three Rights pass name and frequency and reach baud.
  rig.Keys({key::Right, key::Right, key::Right, key::Enter});         // Baud: locked
  // Right stops at the last column. If it wrapped over the four columns, three more would land on
  // frequency, and Enter would bring up the Range Select box ruled out below.
  rig.Keys({key::Right, key::Right, key::Right, key::Enter});         // still on Baud
  rig.Keys({key::F7, key::Down, key::Down, key::Enter});              // area 3: Nagoya
  // Two Rights are enough because the area change put the cursor back on the address column.
  rig.Keys({key::Right, key::Right, key::Enter});                     // Frequency: locked
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  EXPECT_TRUE(rig.EverShown(" Area Change "));
  EXPECT_EQ(rig.keys.snaps[1].Row(11, 40, 5), "TOKYO");
  EXPECT_EQ(rig.keys.snaps[1].Row(12, 40, 5), "Osaka");
  // Area 2's frequency is "N", shown as NotExist; dashes stand for an entry the area does not
  // have, as with its baud and area 3's frequency.
  EXPECT_EQ(rig.keys.snaps[3].Row(5, 37, 41), " Osaka                 NotExist    ----  ");
  EXPECT_EQ(rig.keys.snaps[3].Row(3, 61, 4), "Xtal");
  EXPECT_FALSE(rig.EverShown("Baud Select"));
  EXPECT_FALSE(rig.EverShown("Range Select"));
  // The snapshot that waits for F10, the last one before the quit question.
  const CellScreen& last = rig.keys.snaps[rig.keys.snaps.size() - 2];
  EXPECT_EQ(last.Row(5, 38, 30), "Nagoya                --------");
  EXPECT_EQ(last.At(59, 5).attr, 0x07) << "the cursor stands on the frequency cell";
  EXPECT_EQ(rig.context.currentArea, 2);
}

TEST(AreaColumnEditor, BaudChoice) {
  ScreenRig rig(AreaMap());
  rig.Keys({key::Right, key::Right, key::Right, key::Enter, key::Down, key::Down, key::Enter});
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  EXPECT_TRUE(rig.EverShown("Baud Select"));
  // The choice is stored as hexadecimal text of the label's number, 2 for "2400 bps".
  EXPECT_EQ(rig.Entry(kSlotFirstMenu, "BAUD1").value, "0X02");
  // Seven keys come before this snapshot, so it shows the screen right after the choice, with the
  // cursor still on the baud cell.
  const CellScreen& after = rig.keys.snaps[7];
  EXPECT_EQ(after.Row(5, 72, 4), "2400");
  EXPECT_EQ(after.At(72, 5).attr, 0x07);
}

TEST(AreaColumnEditor, NamesChosenNullAndTyped) {
  {
    ScreenRig rig(AreaMap());
    rig.Keys({key::Right, key::Enter, key::Enter});  // the NULL row
    EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
    EXPECT_TRUE(rig.EverShown("Area Name"));
    EXPECT_EQ(rig.keys.snaps[2].Row(9, 41, 4), "NULL");
    EXPECT_EQ(rig.keys.snaps[2].Row(10, 41, 4), "HOME");
    EXPECT_NE(rig.Entry(kSlotFirstMenu, "AREA1").flags & kEntryValueEmptied, 0);
    EXPECT_EQ(rig.keys.snaps[3].Row(5, 38, 4), "NULL");
  }
  {
    ScreenRig rig(AreaMap());
    // NULL is the first row, so one Down reaches HOME and two reach the row for typing a name.
    rig.Keys({key::Right, key::Enter, key::Down, key::Enter});  // HOME
    EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
    FunctionEntry& name = rig.Entry(kSlotFirstMenu, "AREA1");
    // The label is filled to eight bytes with 0xFF, not with blanks.
    EXPECT_EQ(name.value, std::string("HOME") + std::string(4, '\xFF'));
    EXPECT_EQ(name.flags & 0x0E, kEntryValueNumber);
    EXPECT_EQ(AreaNameText(rig.map, rig.map.AreaTable[0]), "HOME") << "the chosen label names the area";
    // Five cells are compared so that the O of the longer TOKYO is seen to be gone.
    EXPECT_EQ(rig.keys.snaps[4].Row(5, 38, 5), "HOME ");
  }
  {
    // Only blanks typed over an emptied name store 0xFF bytes and show NULL.
    ScreenRig rig(AreaMap());
    // A reference into the map, so the checks after the run see the edited entry.
    FunctionEntry& name = rig.Entry(kSlotFirstMenu, "AREA1");
    name.value.assign(8, '\xFF');
    rig.Keys({key::Right, key::Enter, key::Down, key::Down, key::Enter});
    rig.Type("   ");
    rig.Keys({key::Enter});
    EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
    EXPECT_TRUE(rig.EverShown("Area Name:"));
    EXPECT_EQ(name.value, std::string(8, '\xFF'));
    EXPECT_NE(name.flags & kEntryValueEmptied, 0);
    EXPECT_EQ(rig.keys.snaps.back().Row(5, 38, 4), "NULL");
  }
}

TEST(AreaColumnEditor, FrequencyThroughTheAreaDialog) {
  struct Case {
    std::string typed;
    std::string want;  // the frequency text; "" when refused
    std::string shown = {};
  };
  const Case cases[] = {
      {"290", "2900000", "290.0000"},
      // The band's ends, and one step of the shown digits past each.
      {"270", "2700000", "270.0000"},
      {"300", "3000000", "300.0000"},
      {"269.9999", ""},
      {"300.0001", ""},
  };
  for (const Case& c : cases) {
    ScreenRig rig(AreaMap());
    // A step that gives a whole counter for every frequency of four decimals,
    // (F - 0) x 1 x 2 / (1 x 0.0002) = 10000 F: only the band's bounds refuse one.
    rig.Entry(kSlotFrequency, "FRQ1").choices.at(0).value = "270,300,1,1,0.0002,0";
    // Right twice to the frequency, Enter for the range chooser, Enter to take its only range.
    rig.Keys({key::Right, key::Right, key::Enter, key::Enter});
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (c.want.empty()) rig.Keys({key::Space, key::Esc, key::Esc});  // the error's key, leave the input and the chooser
    EXPECT_EQ(RunToQuit(rig), kMainEndProgram) << c.typed;
    EXPECT_TRUE(rig.EverShown("Range Select"));
    EXPECT_TRUE(rig.EverShown("Frequency(270.0000~300.0000):"));
    EXPECT_EQ(rig.EverShown("Input Data Error !!"), c.want.empty()) << c.typed;
    // The text holds the frequency times 10000, so 290 becomes 2900000. A refused input leaves the
    // default 281.0, stored as 2810000.
    EXPECT_EQ(rig.Entry(kSlotFrequency, "FRQ1").value, c.want.empty() ? "2810000" : c.want) << c.typed;
    if (!c.want.empty()) {
      EXPECT_EQ(rig.keys.snaps[rig.keys.snaps.size() - 2].Row(5, 60, 8), c.shown);
    }
  }
}

TEST(AreaOverview, EveryAreaWithPaddedAddresses) {
  ScreenRig rig(AreaMap());
  // The first End opens the overview, Down moves its cursor from row 5 to row 6, and the second
  // End returns to the area screen, where F10 can quit.
  rig.Keys({key::End, key::Down, key::End});
  EXPECT_EQ(RunToQuit(rig), kMainEndProgram);
  const CellScreen& s = rig.keys.snaps[1];
  EXPECT_EQ(s.Row(3, 5, 4), "Item");
  EXPECT_EQ(s.Row(3, 72, 4), "Baud");
  EXPECT_EQ(s.Row(5, 3, 72), "Address 1       0000123             TOKYO                 281.0000  1200");
  // ID2 has no address, yet the letter A is shown because it is an ADDRESSMA entry.
  EXPECT_EQ(s.Row(6, 3, 31), "Address 2       No Function   A");
  // Dropping 36 characters leaves the area's part of the row, from column 39 on. Area 1 fills rows
  // 5 and 6 with its two addresses, so area 2 starts on row 7.
  EXPECT_EQ(s.Row(7, 3, 72).substr(36), "Osaka                 NotExist  ----");
  EXPECT_EQ(s.Row(8, 3, 72).substr(36), "Nagoya                --------  ----");
  EXPECT_EQ(s.At(2, 5).attr, 0x07);
  EXPECT_EQ(rig.keys.snaps[2].At(2, 6).attr, 0x07);
}

}  // namespace
}  // namespace korv::test
