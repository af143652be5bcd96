// The POCSAG address screen, its editor and the key bar, on the cell screen.
#include <gtest/gtest.h>

#include "app/main/main_screen.h"
#include "app/pocsag/address_editor.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "model/pocsag/pocsag_addresses.h"
#include "tests/app/screen_rig.h"

namespace korv::test {
namespace {

// Drives the POCSAG address screen and its editor with scripted keys and checks the drawn cells,
// the stored address entries and the encoded codewords. An editor test builds a map text with
// AddressMap, loads it into a ScreenRig, adjusts entries where needed and queues keys; Finish then
// runs MainScreen over the whole queue, so results are checked after it. The rig's snapshots, one
// per awaited key, show boxes that are gone by the end. The default group ties its addresses to
// one frame (address modulo 8), so tests that move ID3 alone pass a group without it.
std::string AddressMap(std::string_view extra = {}, std::string_view addresses = {},
                       std::string_view group = "ID1,ID2,ID3,ID4") {
  std::string map(kMapHead);
  // This text lands before [ADDRESS], so it has to bring its own section header.
  map += extra;
  map += R"([ADDRESS]
ID1:"Address 1",ADDRESS
DATA:0,3000000
DEFAULT:1234560
END
ID2:"Address 2",ADDRESSMA
DEFAULT:1234568B
END
ID3:"Address 3",ADDRESS
DATA:100,200
END
)";
  // Still inside [ADDRESS], after ID3, so this must be whole entries, each with its own END.
  map += addresses;
  map += "GRP1:\"Group\",GROUP,G0,G3\nDATA:";
  // Only the final END is added below. A caller can therefore close GRP1 inside this text and open
  // a second group, which that END then closes.
  map += group;
  map += "\nEND\n";
  return map;
}

// The address codeword computed here from the address and function alone.
uint32_t ExpectedCodeword(uint32_t address, uint32_t function) {
  // The low three address bits are the frame and are not part of the word. For 1000000 the shift
  // gives 125000, then 500000 with function 0; function 1 would make it 500001.
  uint32_t info = ((address >> 3) << 2) | function;  // flag bit 0, 18 address bits, 2 function bits
  uint32_t reg = info << 10;
  // Binary long division by the generator 0x769, whose top bit is bit 10. Each set bit from 30
  // down to 10 is cancelled by the generator lined up under it, which leaves the ten check bits in
  // bits 9 to 0.
  for (int bit = 30; bit >= 10; --bit)
    if (reg & (1u << bit)) reg ^= 0x769u << (bit - 10);
  // The check bits fill the ten zeros under the information bits; the last shift frees bit 0 for
  // parity.
  uint32_t word = ((info << 10) | reg) << 1;
  // Even parity: the low bit of the count is 1 when the number of ones is odd. OR is enough
  // because bit 0 is still 0 here.
  return word | (__builtin_popcount(word) & 1);
}

TEST(FunctionKeyBar, BarsFromTheLabelTable) {
  // A key takes 15 columns, five for its name and ten for its label, so five keys fill the 75
  // columns compared in each row.
  struct Case {
    int bar;
    bool mono;
    std::string row23, row24;
    uint8_t keyAttr;
  };
  const Case cases[] = {
      {1, false, " F1  Read       F2  Write-F    F3  Write-All  F4  Edit       F5  Next Unit ",
       " F6  Option     F7             F8  File       F9  Default    F10 Exit      ", 0x30},
      {6, true, " F1  Entry      F2             F3             F4  Edit       F5            ",
       " F6  Option     F7             F8  File       F9  Default    F10 Exit      ", 0x70},
      {2, false, " F1             F2             F3             F4             F5            ",
       " F6  Inc        F7  Dec        F8             F9             F10           ", 0x30},
      {7, false, " F1  Entry      F2             F3             F4  Edit       F5            ",
       " F6  Option     F7  Area-Chg   F8  File       F9  Default    F10 Exit      ", 0x30},
      {3, false, " F1             F2             F3             F4  Edit       F5            ",
       " F6             F7             F8             F9  Default    F10 FirstMenu ", 0x30},
      {4, true, " F1  Read       F2  Write-F    F3  Write-All  F4  Edit       F5  Next Unit ",
       " F6  Option     F7  Area-Chg   F8  File       F9  Default    F10 Exit      ", 0x70},
      {5, false, " F1  Read       F2  Write-F    F3  Write-All  F4  Edit       F5  Next Unit ",
       " F6             F7             F8  File       F9  Default    F10 Exit      ", 0x30},
      {8, false, " F1  Entry      F2             F3             F4  Edit       F5            ",
       " F6             F7             F8  File       F9  Default    F10 Exit      ", 0x30},
  };
  for (const Case& c : cases) {
    // A new screen per bar, so labels left from the previous case cannot satisfy the comparison.
    CellScreen screen;
    ScriptedKeys keys;
    Ui ui(screen, keys);
    FunctionKeyBar(ui, c.bar, c.mono);
    EXPECT_EQ(screen.Row(23, 1, 75), c.row23) << c.bar;
    EXPECT_EQ(screen.Row(24, 1, 75), c.row24) << c.bar;
    // At takes column then row, while Row takes row then column. Column 1 belongs to the key name
    // and column 6 is the first cell of the label; on a mono bar both have 0x70.
    EXPECT_EQ(screen.At(1, 23).attr, c.keyAttr);
    EXPECT_EQ(screen.At(6, 23).attr, 0x70);
  }
}

TEST(FunctionKeyBar, PocsagBarByAreasAndLine) {
  // The third flag chooses between the bars with Read and Write (1 and 4) and those with Entry (6
  // and 7). The first flag brings in Area-Chg, unless the second is set too: (true, true) gives
  // the same bars as (false, false).
  EXPECT_EQ(PocsagBar(false, false, true), 1);
  EXPECT_EQ(PocsagBar(false, false, false), 6);
  EXPECT_EQ(PocsagBar(true, false, true), 4);
  EXPECT_EQ(PocsagBar(true, false, false), 7);
  EXPECT_EQ(PocsagBar(true, true, true), 1);
  EXPECT_EQ(PocsagBar(true, true, false), 6);
}

TEST(TitleLine, ProtocolVersionAndMapName) {
  EXPECT_EQ(TitleLineText(kPocsag, "TEST.ROM"),
            "                     KORVANDEL          [POCSAG MODE]   Ver.6.71      TEST.ROM  ");
  // "[ERMES MODE]" is one character shorter than "[POCSAG MODE]", so a further blank must follow
  // it to keep the version in its column.
  EXPECT_EQ(TitleLineText(kErmes, "A.ROM").substr(40, 14), "[ERMES MODE]  ");
  EXPECT_EQ(TitleLineText(kPocsag, "TEST.ROM").size(), 80u);
}

TEST(PocsagAddressScreen, LayoutRangeRuleAndMarks) {
  ScreenRig rig(AddressMap());
  // The dot in the directory name checks that the name is cut at the last slash and not at a dot.
  rig.session.run.romMapPath = "/maps/sub.dir/KESTREL.ROM";
  rig.Address("ID3").value = "0000300";  // outside its range 100..200
  rig.Address("ID3").flags = kEntryAddressSet;
  // Called directly, the screen only draws and returns the number of addresses. No key is read, so
  // no row carries the cursor colour.
  EXPECT_EQ(PocsagAddressScreen(rig.session, rig.context), 3);
  EXPECT_EQ(rig.Row(2, 1, 35), "\xDA" + std::string(13, '\xC4') + "\xC2" + std::string(19, '\xC4') + "\xBF");
  const std::string v = "\xB3";
  EXPECT_EQ(rig.Row(3, 1, 35), v + "    Item     " + v + "  Address      Sub " + v);
  EXPECT_EQ(rig.Row(5, 1, 35), v + " Address 1     1234560" + std::string(11, ' ') + v);
  // The stored text is "1234568B"; the screen splits it and puts the letter in the Sub column,
  // here column 32.
  EXPECT_EQ(rig.Row(6, 1, 35), v + " Address 2     1234568" + std::string(8, ' ') + "B  " + v);
  EXPECT_EQ(rig.Row(7, 1, 35), v + " Address 3     No Function" + std::string(7, ' ') + v);
  EXPECT_EQ(rig.Address("ID3").flags, kEntryAddressUnset) << "an address outside its range is unset";
  EXPECT_EQ(rig.Attr(2, 5), 0x70);
  EXPECT_EQ(rig.Row(0), TitleLineText(kPocsag, "KESTREL.ROM")) << "the map's file name without its directory";
  EXPECT_EQ(rig.Row(23, 6, 4), "Read");
}

// The map's file name is UTF-8 on disk; the title line shows it in the screen's bytes,
// a control character as '?' that never moves the text about.
TEST(TitleLine, MapNameInTheScreensBytes) {
  // The literals are split after \x9c and \x9A because a hex escape takes every hex digit that
  // follows, and the B and E of "BER" would be read as part of it. The two UTF-8 bytes become one
  // cell, so that name is 8 cells wide and gets 4 blanks.
  const struct {
    const char* path;
    const char* shown;  // right-aligned in 12 cells
  } cases[] = {
      {"/maps/\xc3\x9c" "BER.ROM", "    \x9A" "BER.ROM"},  // U-umlaut is 0x9A in code page 437
      {"/maps/TWO\nROWS.ROM", "TWO?ROWS.ROM"},
      {"/maps/TAB\tCR\r.ROM", " TAB?CR?.ROM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScreenRig rig(AddressMap());
    rig.session.run.romMapPath = c.path;
    EXPECT_EQ(PocsagAddressScreen(rig.session, rig.context), 3);
    EXPECT_EQ(rig.Row(0, 66, 12), c.shown);
    // The cells left of the name must equal a title drawn without a name, whatever the name holds.
    EXPECT_EQ(rig.Row(0, 0, 66), TitleLineText(kPocsag, "").substr(0, 66));
    EXPECT_EQ(rig.Row(1), std::string(80, ' '));  // nothing spilled onto the next row
  }
}

TEST(PocsagAddressScreen, OnlyTwelveRowsAreShownAndReached) {
  // Three addresses from AddressMap and these ten make 13 entries, one more than the rows
  // available.
  std::string more;
  for (int i = 5; i <= 14; ++i)
    more += "A" + std::to_string(i) + ":\"Extra " + std::to_string(i) + "\",ADDRESS,ID4\nEND\n";
  ScreenRig rig(AddressMap({}, more));
  // One Down more than it takes to reach even a 13th row, so the cursor is pushed against the end
  // of the list.
  for (int i = 0; i < 13; ++i) rig.Keys({key::Down});
  // Enter opens the edit choice on the last row and Esc leaves it; F10 and Enter then end the
  // program.
  rig.Keys({key::Enter, key::Esc, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  EXPECT_EQ(rig.context.screenItems.size(), 13u);
  // The 13th entry is not drawn; the cursor stops on the 12th row (row 16).
  EXPECT_EQ(rig.keys.snaps[13].Row(16, 3, 8), "Extra 13");
  // The frame's bottom corner follows directly on row 17, where a 13th entry would have stood.
  EXPECT_EQ(rig.keys.snaps[13].Row(17, 1, 1), "\xC0");
  EXPECT_EQ(rig.keys.snaps[13].At(2, 16).attr, 0x07);
}

// Opens the editor on row `row` of a fresh main screen.
void OpenEditor(ScreenRig& rig, int row) {
  for (int i = 0; i < row; ++i) rig.Keys({key::Down});
  // The first Enter opens the choice between Edit Data and No Function, the second takes Edit
  // Data, on which the choice opens.
  rig.Keys({key::Enter, key::Enter});
}
void Finish(ScreenRig& rig) {
  // These keys must find the main screen waiting. A test that leaves a box or a field open would
  // have them consumed there, so each script closes what it opened first.
  rig.Keys({key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
}

TEST(AddressEditor, TypedAddressIsStoredAndEncoded) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 0);
  // 1000000 is a multiple of 8, as is ID2's 1234568, so both stay in frame 0 and the group rule
  // accepts the new value.
  rig.Type("1000000");
  rig.Keys({key::Enter});
  Finish(rig);
  EXPECT_EQ(rig.Address("ID1").value, "1000000");
  EXPECT_EQ(rig.Address("ID2").value, "1234568B") << "a typed value moves no other address";
  EXPECT_EQ(rig.Word(0), ExpectedCodeword(1000000, 0));
  // The letter B of ID2 is encoded as function 1, just as an address without a letter gets
  // function 0.
  EXPECT_EQ(rig.Word(4), ExpectedCodeword(1234568, 1));
  EXPECT_TRUE(rig.EverShown("Data(0000008~2097151):")) << "0..3000000 is used as 8..2097151";
}

TEST(AddressEditor, OutOfRangeShowsTheIdErrorAndAsksAgain) {
  ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, "ID1"));
  OpenEditor(rig, 2);  // ID3, fresh, range 100..200
  rig.Type("300");
  rig.Keys({key::Enter, key::Space});  // the error box takes any key
  rig.Type("150");
  rig.Keys({key::Enter});
  Finish(rig);
  const CellScreen* error = rig.FirstShowing("Input ID Error !!");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Row(7, 1, 1), "\xC9") << "a window at column 1, row 7";
  EXPECT_EQ(error->Row(8, 5, 17), "Input ID Error !!");
  EXPECT_EQ(error->Row(9, 5, 13), "HIT ANY KEY !");
  EXPECT_EQ(error->Row(10, 5, 29), "Please Try again to set ID !!");
  EXPECT_EQ(error->Row(11, 39, 1), "\xBC") << "39 wide, 5 high";
  // A typed address is stored left-aligned and filled with blanks to seven characters.
  EXPECT_EQ(rig.Address("ID3").value, "150    ");
  EXPECT_EQ(rig.Address("ID3").flags, kEntryAddressSet);
}

// Both ends of a range are taken; one past either is refused.
TEST(AddressEditor, TypedAddressesAtTheRangeEnds) {
  struct Case {
    int row;
    std::string typed;
    bool refused;
  };
  const Case cases[] = {
      {2, "100", false}, {2, "200", false}, {2, "99", true}, {2, "201", true},
      // 0..3000000 is used as 8..2097151, the addresses POCSAG has.
      {0, "8", false}, {0, "2097151", false}, {0, "7", true}, {0, "2097152", true},
  };
  for (const Case& c : cases) {
    ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, "ID1"));
    const std::string key = c.row == 0 ? "ID1" : "ID3";
    // A copy, not a reference: the run below changes the entry, and the refused cases compare
    // against the state before it.
    const FunctionEntry before = rig.Address(key);
    OpenEditor(rig, c.row);
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (c.refused) rig.Keys({key::Space, key::Esc, key::Esc});  // the error box, leave the field and the choice
    Finish(rig);
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), c.refused) << c.typed;
    if (c.refused) {
      // A set address keeps its value; a fresh one stays without.
      EXPECT_EQ(rig.Address(key).flags == kEntryAddressSet, before.flags == kEntryAddressSet) << c.typed;
      if (before.flags == kEntryAddressSet) {
        EXPECT_EQ(rig.Address(key).value, before.value) << c.typed;
      }
    } else {
      EXPECT_EQ(rig.Address(key).flags, kEntryAddressSet) << c.typed;
      EXPECT_EQ(rig.Address(key).value, (c.typed + "       ").substr(0, 7)) << c.typed;
    }
  }
}

TEST(AddressEditor, BackspaceErasesWhatItBacksOver) {
  ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, "ID1"));
  OpenEditor(rig, 2);
  // Two backspaces leave "15" and the 7 makes 157, inside 100..200. Had the digits stayed on
  // screen, the cursor mark would have stood in front of the old 9.
  rig.Type("1509");
  rig.Keys({key::Backspace, key::Backspace});
  rig.Type("7");
  rig.Keys({key::Enter});
  Finish(rig);
  EXPECT_FALSE(rig.EverShown("15_9")) << "a digit backed over is no longer shown";
  EXPECT_FALSE(rig.EverShown("Input ID Error !!"));
  EXPECT_EQ(rig.Address("ID3").value, "157    ");
}

TEST(AddressEditor, EscapeOnFreshAddressLeavesNoFunction) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 2);
  rig.Keys({key::Esc, key::Esc});  // leave the field, then the edit choice
  Finish(rig);
  EXPECT_EQ(rig.Address("ID3").flags, kEntryAddressUnset);
  EXPECT_EQ(rig.keys.snaps.back().Row(7, 17, 11), "No Function");
}

TEST(AddressEditor, EscapeOnSetAddressKeepsIt) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 0);
  // 99 lies within ID1's range 8..2097151, so it is the Esc that discards it and not the range
  // check.
  rig.Type("99");
  rig.Keys({key::Esc, key::Esc, key::Esc});
  Finish(rig);
  EXPECT_EQ(rig.Address("ID1").value, "1234560");
  EXPECT_EQ(rig.Address("ID1").flags, kEntryAddressSet);
}

TEST(AddressEditor, IncDecWrapAtTheRangeEnds) {
  struct Case {
    std::string start;
    uint16_t step;
    std::string want;
  };
  const Case cases[] = {{"200", key::F6, "100"}, {"100", key::F7, "200"}, {"150", key::Up, "151"}, {"150", key::Down, "149"}};
  for (const Case& c : cases) {
    // One address per group rule: the other addresses may follow the steps freely.
    ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, "ID1"));
    rig.Address("ID3").value = c.start;
    rig.Address("ID3").flags = kEntryAddressSet;
    OpenEditor(rig, 2);
    // F6 and Up add one, F7 and Down subtract one; past 200 the value goes on at 100, and below
    // 100 at 200.
    rig.Keys({c.step, key::Enter});
    Finish(rig);
    EXPECT_EQ(rig.Address("ID3").value, c.want) << c.start;
  }
}

TEST(AddressEditor, IncAfterTypingStepsTheOldAddress) {
  ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, "ID1"));
  rig.Address("ID3").value = "150";
  rig.Address("ID3").flags = kEntryAddressSet;
  OpenEditor(rig, 2);
  rig.Type("19");
  rig.Keys({key::F6, key::Enter});  // the typed digits are dropped
  Finish(rig);
  // Stepping starts from the stored 150, not from 19, and the result has no blanks behind it as a
  // typed value would.
  EXPECT_EQ(rig.Address("ID3").value, "151");
  const CellScreen& stepping = rig.keys.snaps[rig.keys.snaps.size() - 3];  // waiting after the step
  EXPECT_EQ(stepping.Row(19, 27, 7), "151    ");
  EXPECT_EQ(stepping.Row(24, 21, 3), "Dec") << "the Inc/Dec bar is back while stepping";
}

TEST(AddressEditor, IncDecDoNothingOnAFreshField) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 2);
  rig.Type("12");
  rig.Keys({key::F6});  // the field starts again, the typed digits are dropped
  rig.Keys({key::Enter, key::Space, key::Esc, key::Esc});
  Finish(rig);
  EXPECT_TRUE(rig.EverShown("Input ID Error !!")) << "0000000 is below 100";
  EXPECT_EQ(rig.Address("ID3").flags, kEntryAddressUnset);
}

TEST(AddressEditor, ModeOneAndModeTwoPropagation) {
  {
    ScreenRig rig(AddressMap({}, "ID4:\"Address 4\",ADDRESS\nDEFAULT:1234576\nEND\n"));
    OpenEditor(rig, 0);
    // ID1 goes from 1234560 to 1234562. The others get the same difference, so all three addresses
    // move from frame 0 to frame 2 and the group rule still holds.
    rig.Keys({key::F6, key::F6, key::Enter});
    Finish(rig);
    EXPECT_EQ(rig.Address("ID1").value, "1234562");
    EXPECT_EQ(rig.Address("ID2").value, "1234570B") << "MODE1: two steps add 2";
    EXPECT_EQ(rig.Address("ID4").value, "1234578");
  }
  {
    ScreenRig rig(AddressMap({}, "ID4:\"Address 4\",ADDRESS\nDEFAULT:1234576\nEND\n"));
    rig.session.run.incDecMode = kIncDecMode2;
    // This puts ID1 in frame 4 while ID2 and ID4 are in frame 0. After one step ID1 is in frame 5;
    // adding one to the others would give frame 1, so MODE2 has to set their frame: 1234568
    // becomes 1234573.
    rig.Address("ID1").value = "1234564";
    OpenEditor(rig, 0);
    rig.Keys({key::F6, key::Enter});
    Finish(rig);
    EXPECT_EQ(rig.Address("ID1").value, "1234565");
    EXPECT_EQ(std::stol(rig.Address("ID4").value) % 8, 5) << "MODE2 moves the others into frame 5";
    EXPECT_EQ(rig.Address("ID2").value, "1234573B");
  }
}

TEST(AddressEditor, SubAddressLetterIsAppended) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 1);  // ID2: 1234568B
  // Enter keeps the digits, and two Rights from B reach D.
  rig.Keys({key::Enter, key::Right, key::Right, key::Enter});
  Finish(rig);
  EXPECT_EQ(rig.Address("ID2").value, "1234568D");
  const CellScreen* box = rig.FirstShowing(" A  B  C  D  ");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Row(21, 11, 13), " Sub Address ");
  EXPECT_EQ(box->Row(22, 11, 13), " A  B  C  D  ");
  // The letters stand three columns apart, A at 12 and B at 15; 0x07 marks the selected one.
  EXPECT_EQ(box->At(15, 22).attr, 0x07) << "the chooser opens on the address's letter B";
  EXPECT_EQ(box->At(12, 22).attr, 0x70);
}

TEST(AddressEditor, EscapedSubAddressKeepsTheOldLetter) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 1);  // ID2: 1234568B
  rig.Type("1234576");
  rig.Keys({key::Enter, key::Esc});  // the letter chooser escaped: the old text with its letter
  rig.Keys({key::Esc, key::Esc});    // leave the field and the edit choice
  Finish(rig);
  EXPECT_TRUE(rig.EverShown(" Sub Address "));
  EXPECT_EQ(rig.Address("ID2").value, "1234568B");
  EXPECT_EQ(rig.keys.snaps.back().Row(6, 32, 1), "B");
}

TEST(AddressEditor, NewSubAddressIsEncodedAsSet) {
  ScreenRig rig(AddressMap());
  // Undoes the map's default, so that ID2 starts without digits or letter.
  rig.Address("ID2").flags = kEntryAddressUnset;
  rig.Address("ID2").value.clear();
  OpenEditor(rig, 1);
  rig.Type("1234576");
  rig.Keys({key::Enter, key::Esc});             // letter escaped: no address again, the field asks
  // With no earlier letter the chooser opens on A, so a single Right gives B.
  rig.Keys({key::Enter, key::Right, key::Enter});  // the same digits, letter B
  Finish(rig);
  EXPECT_EQ(rig.Address("ID2").value, "1234576B");
  EXPECT_EQ(rig.Address("ID2").flags, kEntryAddressSet);
  EXPECT_EQ(rig.Word(4), ExpectedCodeword(1234576, 1)) << "encoded as an address, not as an empty slot";
}

TEST(AddressEditor, GroupMismatchPutsTheOldValueBack) {
  ScreenRig rig(AddressMap());
  OpenEditor(rig, 0);
  // 1000001 is in range but leaves remainder 1 modulo 8, while ID2's 1234568 leaves 0, so the two
  // cannot share a group.
  rig.Type("1000001");
  rig.Keys({key::Enter, key::Enter});  // the message box's O.K.
  Finish(rig);
  EXPECT_TRUE(rig.EverShown("Group Mismatch Error."));
  EXPECT_EQ(rig.Address("ID1").value, "1234560");
}

TEST(AddressEditor, MultiGroupAcceptsAnotherFrameInAnotherGroup) {
  // The text ends GRP1 after ID2 and opens GRP2 for ID3; AddressMap adds the END that closes GRP2.
  const std::string groups = "ID1,ID2\nEND\nGRP2:\"Group 2\",GROUP,H0,H3\nDATA:ID3";
  ScreenRig rig(AddressMap("[EXTRA]\nMULTI_GROUP:MG,NBIT\nDEFAULT:1\nEND\n", {}, groups));
  rig.Address("ID3").value = "150";
  rig.Address("ID3").flags = kEntryAddressSet;
  EXPECT_EQ(rig.session.run.multiGroup, 1);
  OpenEditor(rig, 2);
  // 150 is in frame 6 and 151 in frame 7, both unlike the frame 0 of ID1 and ID2. The step passes
  // because ID3 is alone in its group.
  rig.Keys({key::F6, key::Enter});
  Finish(rig);
  EXPECT_EQ(rig.Address("ID3").value, "151");
}

TEST(AddressEditChoice, NoFunctionClearsTheAddress) {
  ScreenRig rig(AddressMap({}, "DIS1:\"Disp 1\",ADD_DIS,DS1\nDATA:ID1\nEND\n"));
  ASSERT_EQ(rig.map.AddressDisplayFlag[0], 1);
  // Set beforehand so that the clearing checked below is visible.
  rig.codec.flex.CapcodeLetter[0] = 'A';
  rig.Keys({key::Enter, key::Right, key::Enter});
  Finish(rig);
  EXPECT_EQ(rig.Address("ID1").flags, kEntryAddressUnset);
  EXPECT_EQ(rig.Address("ID1").value, "");
  EXPECT_EQ(rig.map.AddressDisplayFlag[0], 0);
  EXPECT_EQ(rig.codec.flex.CapcodeLetter[0], 0);
  // The eleven characters reach over column 25, the place of the display mark.
  EXPECT_EQ(rig.keys.snaps.back().Row(5, 17, 11), "No Function") << "no display mark over it";
  EXPECT_TRUE(rig.EverShown("  Edit Data   No Function "));
}

TEST(AddressEditor, DisplayQuestionSetsTheMark) {
  const std::string map = AddressMap({}, "DIS1:\"Disp 1\",ADD_DIS,DS1\nDATA:ID1\nEND\n");
  ScreenRig rig(map);
  ASSERT_TRUE(rig.map.DisplayCodes);
  PocsagAddressScreen(rig.session, rig.context);
  EXPECT_EQ(rig.Row(5, 25, 1), "*");
  OpenEditor(rig, 0);
  // The question follows the accepted address because the map has a display entry for ID1; Right
  // moves from Yes to No.
  rig.Keys({key::Enter, key::Right, key::Enter});  // keep the address, answer No
  Finish(rig);
  EXPECT_TRUE(rig.EverShown("Address Display"));
  // Snapshots without the question are skipped, so this loop proves something only together with
  // the check above that it was shown.
  for (const CellScreen& shown : rig.keys.snaps) {
    if (shown.Row(19).find("Address Display") != std::string::npos) {
      EXPECT_EQ(shown.Row(24), std::string(kScreenCols, ' ')) << "no Inc/Dec offered while the question is open";
    }
  }
  EXPECT_EQ(rig.map.AddressDisplayFlag[0], 0);
  EXPECT_EQ(rig.keys.snaps.back().Row(5, 25, 1), "-");
}

}  // namespace
}  // namespace korv::test
