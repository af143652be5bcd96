// The ERMES address screen, its editor and field, and the batch rules' windows, on the
// cell screen with the sample maps PLOVER (basic and second address) and AVOCET (a
// multi-address section).
#include <gtest/gtest.h>

#include "app/ermes/ermes_address_editor.h"
#include "app/ermes/ermes_address_screen.h"
#include "app/main/main_screen.h"
#include "model/ermes/ermes_addresses.h"
#include "tests/app/screen_rig.h"

namespace korv::test {
namespace {

const std::string v = "\xB3";  // the box's vertical line

RomMapOptions Form(uint16_t hForm, bool dRequest) {
  RomMapOptions o;
  o.ermesAddressForm = hForm;
  o.ermesDRequest = dRequest ? 1 : 0;
  return o;
}
const RomMapOptions kStd = Form(0, false), kTokyo = Form(1, false);
const RomMapOptions kStdDec = Form(0, true), kTokyoDec = Form(1, true);  // -D on a multi-address map

// The sample maps, as a technician starts them: the start-up batch check has run.
struct ErmesRig : ScreenRig {
  ErmesRig(std::string_view example, RomMapOptions options)
      : ScreenRig(PlainExample(example), true, options) {
    RecordingSink sink;
    EXPECT_EQ(CheckErmesAddresses(map, codec.ermes, sink), MapCheck::Passed);
  }
  // The main screen as it stood before the keys F10, Enter that end every run.
  const CellScreen& LastList() const { return keys.snaps[keys.snaps.size() - 2]; }
  void Finish() {
    Keys({key::F10, key::Enter});
    EXPECT_EQ(MainScreen(session, context), kMainEndProgram) << LastScreen();
  }
  // Enter on row `row`, then Enter on "Edit Data".
  void OpenEditor(int row) {
    for (int i = 0; i < row; ++i) Keys({key::Down});
    Keys({key::Enter, key::Enter});
  }
};

TEST(ErmesAddressScreen, PlainModelShowsTwoRowsBesideTheFrequencies) {
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.session.run.romMapPath = "/maps/PLOVER.ROM";
  EXPECT_EQ(ErmesAddressScreen(rig.session, rig.context), 2);
  EXPECT_EQ(rig.Row(0), std::string(21, ' ') + "KORVANDEL" + std::string(10, ' ') + "[ERMES MODE]    Ver.6.71    " +
                            "PLOVER.ROM  ");
  EXPECT_EQ(rig.Row(2, 1, 35), "\xDA" + std::string(13, '\xC4') + "\xC2" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(rig.Row(3, 1, 35), v + "    Item     " + v + "  Address          " + v) << "no Sub heading";
  EXPECT_EQ(rig.Row(5, 1, 35), v + " Basic addres  0012345" + std::string(11, ' ') + v);
  EXPECT_EQ(rig.Row(6, 1, 35), v + " Second addre  0022345" + std::string(11, ' ') + v);
  EXPECT_EQ(rig.Row(7, 1, 35), "\xC0" + std::string(33, '\xC4') + "\xD9") << "the box ends after two rows";
  for (int x = 2; x < 35; ++x) EXPECT_EQ(rig.Attr(x, 6), 0x70) << x;
  // The frequency panel stands at column 41, row 2, beside the box.
  EXPECT_EQ(rig.Row(2, 41, 1), "\xDA");
  EXPECT_EQ(rig.Row(5, 42, 18), " Receive frequency");
  EXPECT_EQ(rig.Row(5, 65, 8), "169.6125");
  EXPECT_EQ(rig.Row(23, 1, 75), " F1  Read       F2  Write-F    F3  Write-All  F4  Edit       F5  Next Unit ");
  EXPECT_EQ(rig.Row(24, 1, 75), " F6             F7             F8  File       F9  Default    F10 Exit      ");
  EXPECT_EQ(rig.codec.ermes.BatchTable[0], 5);
  EXPECT_EQ(rig.codec.ermes.BatchTable[1], 5);
}

TEST(ErmesAddressScreen, TheFourAddressForms) {
  struct Case {
    std::string_view map;
    RomMapOptions options;
    uint16_t form;
    std::string shown;  // the first address (the map's hexadecimal 12345)
    std::string value = {};  // the first address's value text instead of the map's
  };
  const Case cases[] = {
      {"PLOVER.ROM", kStd, 0, "0012345"},
      {"PLOVER.ROM", kTokyo, 1, "0048d14"},        // 0x12345 x 4 = 0x48D14
      {"AVOCET.ROM", kStdDec, 2, "00074565"},      // hexadecimal 12345 in decimal
      {"AVOCET.ROM", kTokyoDec, 4, "00298260"},    // 0x12345 x 4 = 0x48D14
      {"AVOCET.ROM", kTokyo, 1, "0048d14"},        // without -D a multi-address map stays hexadecimal
      // Batches 0 and F and the ends of the address range in every form.
      {"PLOVER.ROM", kStd, 0, "0000000", "0"},
      {"PLOVER.ROM", kStd, 0, "03fffff", "3fffff"},
      {"PLOVER.ROM", kTokyo, 1, "00aaf20", "2abc8"},    // 0x2ABC8 x 4
      {"PLOVER.ROM", kTokyo, 1, "0fffffc", "3fffff"},   // 0x3FFFFF x 4
      {"AVOCET.ROM", kStdDec, 2, "04194303", "4194303"},
      {"AVOCET.ROM", kTokyoDec, 4, "02800032", "700008"},  // 700008 x 4
      {"AVOCET.ROM", kTokyoDec, 4, "16777212", "4194303"},
  };
  for (const Case& c : cases) {
    ErmesRig rig(c.map, c.options);
    EXPECT_EQ(rig.map.ErmesAddressForm, c.form) << c.map;
    if (!c.value.empty()) {
      rig.Address("ADR1").value = c.value;
      rig.Address("ADR1").choices.front().value = c.form >= 2 ? "0,4194303" : "0,3fffff";
    }
    ErmesAddressScreen(rig.session, rig.context);
    EXPECT_EQ(rig.Row(5, 17, static_cast<int>(c.shown.size())), c.shown) << c.map << " form " << c.form;
    EXPECT_EQ(rig.Row(5, 17 + static_cast<int>(c.shown.size()), 1), " ");
  }
}

TEST(ErmesAddressScreen, MultiAddressRowsUnsetAndOutOfRangeEntries) {
  ErmesRig rig("AVOCET.ROM", kStd);
  ASSERT_EQ(rig.codec.ermes.SlotValid, 0x007) << "the start-up check validates the three set addresses";
  rig.codec.ermes.SlotValid = 0xFFF;
  rig.Address("ADR2").value = "400000";  // above 3FFFFF
  rig.Address("ADR3").value = "3234a";
  EXPECT_EQ(ErmesAddressScreen(rig.session, rig.context), 6);
  EXPECT_EQ(rig.Row(5, 1, 35), v + " Address 1     0012345" + std::string(11, ' ') + v);
  EXPECT_EQ(rig.Row(6, 17, 11), "No Function");
  EXPECT_EQ(rig.Row(7, 17, 7), "003234a");
  for (int y = 8; y <= 10; ++y) EXPECT_EQ(rig.Row(y, 17, 11), "No Function") << y;
  EXPECT_EQ(rig.Row(16, 1, 35), v + std::string(33, ' ') + v) << "twelve body rows";
  EXPECT_EQ(rig.Row(17, 1, 1), "\xC0");
  EXPECT_EQ(rig.Attr(2, 16), 0x70);
  EXPECT_EQ(rig.Address("ADR2").flags, kEntryAddressUnset) << "an address outside its range is no address";
  EXPECT_EQ(rig.Address("ADR3").flags, kEntryAddressSet);
  // Slots 1 (out of range) and 3..5 (not set) lose their valid bits; 6..11 hold no entry.
  EXPECT_EQ(rig.codec.ermes.SlotValid, 0xFC5);
  EXPECT_EQ(rig.codec.ermes.BatchTable[2], 0xA) << "the batch follows the value text";
}

TEST(ErmesAddressScreen, AddressMaEntriesShowTheirLetter) {
  // The map reader takes ADDRESSMA in POCSAG maps only; the entry is turned into one here.
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.Address("ADR2").type = kTypeAddressMa;
  rig.Address("ADR2").value = "22345C";
  ErmesAddressScreen(rig.session, rig.context);
  EXPECT_EQ(rig.Row(6, 17, 7), "0022345") << "the letter is not part of the address";
  EXPECT_EQ(rig.Row(6, 32, 1), "C");
  EXPECT_EQ(rig.Row(5, 32, 1), " ") << "ADDRESS entries have no letter";
  rig.Address("ADR2").flags = kEntryAddressUnset;
  ErmesAddressScreen(rig.session, rig.context);
  EXPECT_EQ(rig.Row(6, 32, 1), "A");
}

TEST(ErmesMainScreen, CursorMovesOverTheRowsThatExist) {
  {
    ErmesRig rig("PLOVER.ROM", kStd);
    rig.Keys({key::Down, key::Down, key::Down, key::Up, key::Up, key::Up});
    rig.Finish();
    EXPECT_EQ(rig.keys.snaps[1].At(2, 6).attr, 0x07);
    EXPECT_EQ(rig.keys.snaps[3].At(2, 6).attr, 0x07) << "Down stops on the second row";
    EXPECT_EQ(rig.keys.snaps[3].At(2, 7).attr, 0x30);
    EXPECT_EQ(rig.keys.snaps[6].At(2, 5).attr, 0x07) << "Up stops on the first";
    EXPECT_EQ(rig.keys.snaps[6].At(2, 6).attr, 0x70);
  }
  {
    ErmesRig rig("AVOCET.ROM", kStd);
    for (int i = 0; i < 8; ++i) rig.Keys({key::Down});
    rig.Finish();
    EXPECT_EQ(rig.keys.snaps[8].At(2, 10).attr, 0x07) << "the sixth and last address entry";
    EXPECT_EQ(rig.keys.snaps[8].At(2, 11).attr, 0x70);
  }
}

TEST(ErmesMainScreen, EditOnlyStartShowsTheEditOnlyBarAndLeavesWithThree) {
  ScreenRig rig(PlainExample("PLOVER.ROM"), /*onLine=*/false, kStd);
  rig.Keys({key::F2, key::F3, key::F5, key::F1});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainLeaveEditOnly);
  EXPECT_EQ(rig.session.run.onLine, 1);
  const CellScreen& shown = rig.keys.snaps.front();
  EXPECT_EQ(shown.Row(5, 2, 20), " Basic addres  00123");
  EXPECT_EQ(shown.Row(23, 1, 75), " F1  Entry      F2             F3             F4  Edit       F5            ");
  EXPECT_EQ(shown.Row(24, 1, 75), " F6             F7             F8  File       F9  Default    F10 Exit      ");
  EXPECT_FALSE(rig.EverShown(" Write-Function data ")) << "writes are ignored off line";
  EXPECT_FALSE(rig.EverShown(" Write-All data "));
}

TEST(ErmesMainScreen, TabWalksTheFrequencyPanel) {
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.Keys({key::Tab, key::Tab});
  rig.Finish();
  const CellScreen& inPanel = rig.keys.snaps[1];
  EXPECT_EQ(inPanel.At(42, 5).attr, 0x07) << "the first frequency is highlighted";
  EXPECT_EQ(inPanel.At(2, 5).attr, 0x70) << "the Item cell gives up its cursor meanwhile";
  EXPECT_EQ(rig.keys.snaps[2].At(2, 5).attr, 0x07);
  EXPECT_EQ(rig.keys.snaps[2].Row(23, 6, 4), "Read") << "the bar is back";
  EXPECT_EQ(rig.keys.snaps[2].Row(24, 6, 6), "      ") << "the FLEX/ERMES bar: no Option";
}

TEST(ErmesMainScreen, EnterOpensTheEditChoice) {
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.Keys({key::Enter, key::Right, key::Esc, key::Down, key::Enter, key::Esc});
  rig.Finish();
  const CellScreen& first = rig.keys.snaps[1];
  EXPECT_EQ(first.Row(18, 3, 15), "\xBA  Edit Data  \xBA") << "the first address can only be edited";
  EXPECT_EQ(first.At(16, 5).attr, 0x07) << "the Address cell is marked";
  EXPECT_EQ(first.At(2, 5).attr, 0x70);
  EXPECT_EQ(rig.keys.snaps[2].At(5, 18).attr, 0x07) << "Right does nothing there";
  const CellScreen& second = rig.keys.snaps[5];
  EXPECT_EQ(second.Row(18, 4, 26), "  Edit Data   No Function ");
}

TEST(ErmesAddressEditor, PromptWindowAndFieldByForm) {
  struct Case {
    std::string_view map;
    RomMapOptions options;
    std::string prompt;
    int fieldX;
    std::string field;  // the address as the editor brings it into the shown form
    int rightEdge;      // the window's last column: 33 or 39 wide from column 4
    std::string value;  // the value text of the map's hexadecimal 12345
  };
  const Case cases[] = {
      {"PLOVER.ROM", kStd, "Data(000000~3fffff)[HEX]:", 30, "12345 ", 36, "12345"},
      {"PLOVER.ROM", kTokyo, "Data(000000~fffffc)[HEX]:", 30, "48d14 ", 36, "12345"},
      {"AVOCET.ROM", kStdDec, "Data(00000000~04194303)[DEC]:", 34, "74565   ", 42, "74565"},
      {"AVOCET.ROM", kTokyoDec, "Data(00000000~16777212)[DEC]:", 34, "298260  ", 42, "74565"},
  };
  for (const Case& c : cases) {
    ErmesRig rig(c.map, c.options);
    rig.OpenEditor(0);
    rig.Keys({key::Esc, key::Esc});
    rig.Finish();
    const CellScreen* editor = rig.FirstShowing(c.prompt);
    ASSERT_NE(editor, nullptr) << c.prompt << "\n" << rig.LastScreen();
    EXPECT_EQ(editor->Row(19, 5, static_cast<int>(c.prompt.size())), c.prompt);
    EXPECT_EQ(editor->Row(18, 4, 1), "\xC9");
    EXPECT_EQ(editor->Row(20, c.rightEdge, 1), "\xBC") << c.prompt;
    EXPECT_EQ(editor->Row(19, c.fieldX, static_cast<int>(c.field.size())), c.field) << c.prompt;
    EXPECT_EQ(editor->At(c.fieldX, 19).attr, 0x07);
    EXPECT_EQ(editor->At(c.fieldX - 1, 19).attr, 0x30);
    EXPECT_EQ(editor->Row(24, 6, 3), "Inc") << "the Inc/Dec bar is always drawn";
    EXPECT_EQ(rig.Address("ADR1").value, c.value) << "escaped: unchanged";
  }
}

TEST(ErmesAddressEditor, TokyoTakesOnlyMultiplesOfFour) {
  ErmesRig rig("PLOVER.ROM", kTokyo);
  rig.OpenEditor(0);
  rig.Type("48d15");
  rig.Keys({key::Enter, key::Space});  // refused; any key closes the error window
  rig.Type("48d14");                   // the same address back: nothing moves
  rig.Keys({key::Enter});
  rig.Finish();
  const CellScreen* error = rig.FirstShowing("Input ID Error !!");
  ASSERT_NE(error, nullptr) << "48d15 is not four times an address";
  EXPECT_EQ(error->Row(8, 5, 17), "Input ID Error !!");
  EXPECT_EQ(error->Row(10, 5, 29), "Please Try again to set ID !!");
  EXPECT_EQ(rig.Address("ADR1").value, "12345") << "stored as the address, a quarter of what was typed";
  EXPECT_EQ(rig.LastList().Row(5, 17, 7), "0048d14");
  EXPECT_FALSE(rig.EverShown("2nd_Batch was changed,"));
}

TEST(ErmesAddressEditor, SecondAddressFollowsTheBasicAddressBatch) {
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.Address("ADR1").value = "100001";
  rig.Address("ADR2").value = "200001";
  rig.OpenEditor(0);
  rig.Type("100002");
  rig.Keys({key::Enter, key::Space});  // any key closes the second-batch window
  rig.Finish();
  EXPECT_EQ(rig.Address("ADR1").value, "100002");
  EXPECT_EQ(rig.Address("ADR2").value, "200002");
  const CellScreen* moved = rig.FirstShowing("2nd_Batch was changed,");
  ASSERT_NE(moved, nullptr) << rig.LastScreen();
  EXPECT_EQ(moved->Row(7, 1, 1), "\xC9") << "a window at column 1, row 7";
  EXPECT_EQ(moved->Row(8, 5, 22), "2nd_Batch was changed,");
  EXPECT_EQ(moved->Row(9, 5, 34), "because Basic Address was changed.");
  EXPECT_EQ(moved->Row(10, 5, 14), "HIT ANY KEY !!");
  EXPECT_EQ(moved->Row(11, 39, 1), "\xBC") << "39 wide, 5 high";
  EXPECT_EQ(moved->Row(20, 20, 1), " ") << "the editor's window is closed first";
  EXPECT_EQ(rig.LastList().Row(6, 17, 7), "0200002");
}

TEST(ErmesAddressEditor, SecondBatchRuleCases) {
  struct Case {
    std::string basic, second;
    int row;              // 0 edits the basic address, 1 the second
    std::string typed;
    bool refused;         // "Input ID Error !!" first; then Esc leaves the editor
    std::string wantBasic, wantSecond;
    bool message;         // the second-batch window
  };
  const Case cases[] = {
      // Same batch: the second address stays.
      {"100001", "200001", 0, "100011", false, "100011", "200001", false},
      // The same basic address typed again moves nothing, though the batches differ.
      {"100001", "200003", 0, "100001", false, "100001", "200003", false},
      {"100001", "3ffff1", 0, "3ffff4", false, "3ffff4", "3ffff4", true},
      // The second address in another batch is refused; in the basic one's it is taken.
      {"100001", "200001", 1, "200003", true, "100001", "200001", false},
      {"100001", "200001", 1, "2ab41", false, "100001", "2ab41", false},
      // Typed in capitals, stored in lower case without leading zeros.
      {"100001", "200001", 0, "0ABC1", false, "abc1", "200001", false},
      // Batches 0, 7, 8 and F: the second address follows into each; batches that differ
      // in their highest bit only are other batches.
      {"100008", "200008", 0, "100000", false, "100000", "200000", true},
      {"100000", "200000", 0, "100008", false, "100008", "200008", true},
      {"100007", "200007", 0, "10000f", false, "10000f", "20000f", true},
      {"10000f", "20000f", 0, "100007", false, "100007", "200007", true},
      {"100008", "200008", 1, "200000", true, "100008", "200008", false},
      {"10000f", "20000f", 1, "200007", true, "10000f", "20000f", false},
      {"10000f", "20000f", 1, "3fffff", false, "10000f", "3fffff", false},
  };
  for (const Case& c : cases) {
    ErmesRig rig("PLOVER.ROM", kStd);
    rig.Address("ADR1").value = c.basic;
    rig.Address("ADR2").value = c.second;
    rig.OpenEditor(c.row);
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (c.refused) rig.Keys({key::Space, key::Esc, key::Esc});
    if (c.message) rig.Keys({key::Space});
    rig.Finish();
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), c.refused) << c.typed;
    EXPECT_EQ(rig.EverShown("2nd_Batch was changed,"), c.message) << c.typed;
    EXPECT_EQ(rig.Address("ADR1").value, c.wantBasic) << c.typed;
    EXPECT_EQ(rig.Address("ADR2").value, c.wantSecond) << c.typed;
    EXPECT_EQ(rig.Address("ADR2").flags, kEntryAddressSet) << c.typed;
  }
}

TEST(ErmesAddressEditor, MultiAddressBatchMismatchIsRefused) {
  {
    ErmesRig rig("AVOCET.ROM", kStd);
    rig.OpenEditor(3);  // Address 4, not set
    rig.Type("42346");  // batch 6; the first valid address is in batch 5
    rig.Keys({key::Enter, key::Space, key::Esc, key::Esc});
    rig.Finish();
    const CellScreen* mismatch = rig.FirstShowing("Batch No. is Mismatch !!");
    ASSERT_NE(mismatch, nullptr) << rig.LastScreen();
    EXPECT_EQ(mismatch->Row(7, 1, 1), "\xC9");
    EXPECT_EQ(mismatch->Row(8, 5, 24), "Batch No. is Mismatch !!");
    EXPECT_EQ(mismatch->Row(9, 5, 13), "HIT ANY KEY !");
    EXPECT_EQ(mismatch->Row(10, 5, 34), "Please Try again to set Address ID");
    EXPECT_EQ(mismatch->Row(11, 39, 1), "\xBC");
    EXPECT_EQ(rig.Address("ADR4").flags, kEntryAddressUnset) << "the refused address is not stored";
    EXPECT_EQ(rig.LastList().Row(8, 17, 11), "No Function");
    EXPECT_EQ(rig.codec.ermes.SlotValid, 0x007);
  }
  {
    ErmesRig rig("AVOCET.ROM", kStd);
    rig.OpenEditor(3);
    rig.Type("42345");
    rig.Keys({key::Enter});
    rig.Finish();
    EXPECT_FALSE(rig.EverShown("Batch No. is Mismatch !!"));
    EXPECT_EQ(rig.Address("ADR4").value, "42345");
    EXPECT_EQ(rig.Address("ADR4").flags, kEntryAddressSet);
    EXPECT_EQ(rig.codec.ermes.SlotValid, 0x00F) << "the accepted slot is valid";
    EXPECT_EQ(rig.LastList().Row(8, 17, 7), "0042345");
  }
}

TEST(ErmesAddressEditor, MultiAddressEditsAgainstTheLowestOtherValidSlot) {
  struct Case {
    uint16_t valid;       // SlotValid before the edit of slot 0
    std::string typed;    // in the form shown
    bool refused;
    RomMapOptions options = kStd;
    std::string second = "22345";  // slot 1's value text, in the map's radix
    std::string stored = {};       // the first address's value text when taken ("" = as typed)
  };
  const Case cases[] = {
      {0x006, "12346", true},   // slot 1 holds batch 5
      {0x006, "12355", false},  // another address, same batch
      {0x001, "12346", false},  // no other valid slot: any batch starts the pager's batch
      // Batches that differ in their highest bit only; batches 0, 7, 8 and F in every form.
      {0x006, "12340", true, kStd, "22348"},
      {0x006, "12348", false, kStd, "22348"},
      {0x006, "12347", true, kStd, "2234f"},
      {0x006, "1234f", false, kStd, "2234f"},
      // TOKYO: four times the address; 0x12347 x 4 = 0x48D1C, 0x1234F x 4 = 0x48D3C.
      {0x006, "48d1c", true, kTokyo, "2234f", "12347"},
      {0x006, "48d3c", false, kTokyo, "2234f", "1234f"},
      // Decimal: 12336 and 22336 are in batch 0; 12343 is in batch 7, 22351 and 12351 in F.
      {0x006, "12343", true, kStdDec, "22351"},
      {0x006, "12351", false, kStdDec, "22351"},
      // TOKYO in decimal: 12336 x 4 = 49344 (batch 0), 12344 x 4 = 49376 (batch 8).
      {0x006, "49344", true, kTokyoDec, "22344", "12336"},
      {0x006, "49376", false, kTokyoDec, "22344", "12344"},
  };
  for (const Case& c : cases) {
    ErmesRig rig("AVOCET.ROM", c.options);
    const std::string before = rig.Address("ADR1").value;
    rig.Address("ADR2").value = c.second;
    rig.codec.ermes.SlotValid = c.valid;
    rig.OpenEditor(0);
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    if (c.refused) rig.Keys({key::Space, key::Esc, key::Esc});
    rig.Finish();
    EXPECT_EQ(rig.EverShown("Batch No. is Mismatch !!"), c.refused) << c.typed;
    EXPECT_EQ(rig.Address("ADR1").value, c.refused ? before : c.stored.empty() ? c.typed : c.stored) << c.typed;
    EXPECT_EQ((rig.codec.ermes.SlotValid & 1) != 0, !c.refused || (c.valid & 1)) << c.typed;
  }
}

// Typed values at both ends of the entry's range and one past each, in every form.
TEST(ErmesAddressEditor, TypedValuesAtTheRangeEnds) {
  struct Case {
    std::string_view map;
    RomMapOptions options;
    std::string range;  // in the map's radix
    std::string typed;  // in the form shown
    std::string want;   // the stored address, "" when refused
  };
  const Case cases[] = {
      {"PLOVER.ROM", kStd, "100,1ff", "100", "100"},
      {"PLOVER.ROM", kStd, "100,1ff", "1ff", "1ff"},
      {"PLOVER.ROM", kStd, "100,1ff", "ff", ""},
      {"PLOVER.ROM", kStd, "100,1ff", "200", ""},
      // TOKYO shows 400..7fc; 3fc and 800 are multiples of 4 outside it.
      {"PLOVER.ROM", kTokyo, "100,1ff", "400", "100"},
      {"PLOVER.ROM", kTokyo, "100,1ff", "7fc", "1ff"},
      {"PLOVER.ROM", kTokyo, "100,1ff", "3fc", ""},
      {"PLOVER.ROM", kTokyo, "100,1ff", "800", ""},
      {"PLOVER.ROM", kTokyo, "100,1ff", "7fd", ""},
      {"AVOCET.ROM", kStdDec, "100,200", "100", "100"},
      {"AVOCET.ROM", kStdDec, "100,200", "200", "200"},
      {"AVOCET.ROM", kStdDec, "100,200", "99", ""},
      {"AVOCET.ROM", kStdDec, "100,200", "201", ""},
      {"AVOCET.ROM", kTokyoDec, "100,200", "400", "100"},
      {"AVOCET.ROM", kTokyoDec, "100,200", "800", "200"},
      {"AVOCET.ROM", kTokyoDec, "100,200", "396", ""},
      {"AVOCET.ROM", kTokyoDec, "100,200", "804", ""},
      // Without a range: 0 to 3fffff (4194303); TOKYO up to 3fffff x 4 = fffffc.
      {"PLOVER.ROM", kStd, "", "0", "0"},
      {"PLOVER.ROM", kStd, "", "3fffff", "3fffff"},
      {"PLOVER.ROM", kStd, "", "400000", ""},
      {"PLOVER.ROM", kTokyo, "", "fffffc", "3fffff"},
      {"AVOCET.ROM", kStdDec, "", "4194303", "4194303"},
      {"AVOCET.ROM", kStdDec, "", "4194304", ""},
      {"AVOCET.ROM", kTokyoDec, "", "16777212", "4194303"},
      {"AVOCET.ROM", kTokyoDec, "", "16777216", ""},
  };
  for (const Case& c : cases) {
    ErmesRig rig(c.map, c.options);
    FunctionEntry& basic = rig.Address("ADR1");
    if (c.range.empty()) basic.choices.clear();
    else basic.choices.front().value = c.range;
    basic.value = "150";
    rig.Address("ADR2").flags = kEntryAddressUnset;  // nothing else follows or constrains the batch
    rig.codec.ermes.SlotValid = 0;
    rig.OpenEditor(0);
    rig.Type(c.typed);
    rig.Keys({key::Enter});
    const bool refused = c.want.empty();
    if (refused) rig.Keys({key::Space, key::Esc, key::Esc});
    rig.Finish();
    EXPECT_EQ(rig.EverShown("Input ID Error !!"), refused) << c.map << " " << c.typed;
    EXPECT_EQ(basic.value, refused ? "150" : c.want) << c.map << " " << c.typed;
  }
}

TEST(ErmesAddressEditor, DecimalFormStoresDecimalText) {
  ErmesRig rig("AVOCET.ROM", kStdDec);
  rig.OpenEditor(3);
  // The defaults, hexadecimal 12345, 22345 and 32345, are 74565, 140101 and 205637
  // here: all in batch 5.
  rig.Type("74581");  // 0x12355: batch 5
  rig.Keys({key::Enter});
  rig.Finish();
  EXPECT_FALSE(rig.EverShown("Batch No. is Mismatch !!")) << rig.LastScreen();
  EXPECT_EQ(rig.Address("ADR4").value, "74581");
  EXPECT_EQ(rig.LastList().Row(8, 17, 8), "00074581");
}

TEST(ErmesAddressEditor, IncDecWrapAtTheRangeEndsWithTheFormsStep) {
  struct Case {
    std::string_view map;
    RomMapOptions options;
    std::string range, start;
    uint16_t step;
    std::string field;  // what the field shows after the step
    std::string want;   // the stored address
  };
  const Case cases[] = {
      {"PLOVER.ROM", kStd, "100,1ff", "1ff", key::F6, "100", "100"},
      {"PLOVER.ROM", kStd, "100,1ff", "100", key::F7, "1ff", "1ff"},
      {"PLOVER.ROM", kStd, "100,1ff", "150", key::Up, "151", "151"},
      {"PLOVER.ROM", kStd, "100,1ff", "150", key::Down, "14f", "14f"},
      // TOKYO: four times the address, stepped by 4 over 400..7fc.
      {"PLOVER.ROM", kTokyo, "100,1ff", "1ff", key::F6, "400", "100"},
      {"PLOVER.ROM", kTokyo, "100,1ff", "100", key::F7, "7fc", "1ff"},
      {"PLOVER.ROM", kTokyo, "100,1ff", "150", key::F6, "544", "151"},
      // TOKYO in decimal over 400..800.
      {"AVOCET.ROM", kTokyoDec, "100,200", "200", key::F6, "400", "100"},
      {"AVOCET.ROM", kTokyoDec, "100,200", "150", key::Down, "596", "149"},
  };
  for (const Case& c : cases) {
    ErmesRig rig(c.map, c.options);
    FunctionEntry& basic = rig.Address("ADR1");
    basic.choices.front().value = c.range;
    basic.value = c.start;
    rig.Address("ADR2").flags = kEntryAddressUnset;  // nothing else follows or constrains the batch
    rig.codec.ermes.SlotValid = 0;
    rig.OpenEditor(0);
    rig.Keys({c.step, key::Enter});
    rig.Finish();
    const int fieldX = rig.map.ErmesAddressForm >= 2 ? 34 : 30;
    EXPECT_EQ(rig.keys.snaps[3].Row(19, fieldX, static_cast<int>(c.field.size()) + 1), c.field + " ")
        << c.map << " " << c.start;
    EXPECT_EQ(basic.value, c.want) << c.map << " " << c.start;
    EXPECT_FALSE(rig.EverShown("Input ID Error !!")) << c.start;
  }
}

TEST(ErmesAddressField, TypingSteppingAndEscape) {
  struct Case {
    std::string start;
    std::vector<uint16_t> keys;
    FieldEnd result;
    std::string want;
    int32_t steps;  // IncDecStep at the end
  };
  using enum FieldEnd;
  const Case cases[] = {
      {"12345", {key::F6, key::F6, key::F7, key::Enter}, Entered, "12346", 1},
      {"12345", {'1', '5', key::F6, key::Enter}, Entered, "16", 1},  // Inc keeps what was typed and steps it
      {"12345", {'1', '5', key::F7, key::Enter}, Entered, "14", -1},  // and so does Dec
      {"12345", {'3', 'f', 'f', 'f', 'f', 'f', key::F6, key::Enter}, Entered, "0", 1},  // typed upper end wraps
      {"12345", {'0', key::F7, key::Enter}, Entered, "3fffff", -1},                      // typed lower end wraps
      {"12345", {key::F6, key::Esc, key::Enter}, Entered, "12345", 0},  // Esc while stepping starts again
      {"12345", {'9', key::Esc, key::Enter}, Entered, "12345", 0},   // Esc while typing starts again
      {"12345", {key::Esc}, Escaped, "12345", 0},
      {"12345", {'0', 'A', 'B', 'C', '1', key::Enter}, Entered, "abc1", 0},  // rewritten from its value
      {"12345", {'7', '7', key::Backspace, '8', key::Enter}, Entered, "78", 0},
      {"12345", {key::Left, key::F6, key::Enter}, Entered, "12346", 1},  // other keys do not end the field
      {"3fffff", {key::F6, key::F6, key::Enter}, Entered, "1", 2},
  };
  for (const Case& c : cases) {
    ErmesRig rig("PLOVER.ROM", kStd);
    for (uint16_t k : c.keys) rig.Keys({k});
    std::string text = c.start;
    int32_t steps = 99;
    EXPECT_EQ(ErmesAddressField(rig.session, text, 30, 19, 0x3FFFFF, 0, 6, steps), c.result) << c.want;
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(steps, c.steps) << c.want;
    EXPECT_EQ(rig.Row(19, 30, 6), (c.want + "      ").substr(0, 6)) << "the end shows the text";
    EXPECT_EQ(rig.Attr(30, 19), 0x07);
  }
}

TEST(ErmesAddressField, TypedTextShowsInTheListAttribute) {
  ErmesRig rig("PLOVER.ROM", kStd);
  rig.Keys({key::Backspace, '7', key::Enter});  // a control character starts an empty text
  std::string text = "12345";
  int32_t steps = 0;
  EXPECT_EQ(ErmesAddressField(rig.session, text, 30, 19, 0x3FFFFF, 0, 6, steps), FieldEnd::Entered);
  ASSERT_EQ(rig.keys.snaps.size(), 3u);
  EXPECT_EQ(rig.keys.snaps[0].Row(19, 30, 7), "12345  ") << "shown in 6 cells, then the window";
  EXPECT_EQ(rig.keys.snaps[0].At(35, 19).attr, 0x07) << "the field is cleared over its 6 cells";
  EXPECT_EQ(rig.keys.snaps[1].Row(19, 30, 6), "_     ");
  EXPECT_EQ(rig.keys.snaps[2].Row(19, 30, 6), "7_    ");
  EXPECT_EQ(rig.keys.snaps[2].At(30, 19).attr, 0x70);
  EXPECT_EQ(rig.keys.snaps[2].Row(24, 6, 3), "Inc") << "Inc and Dec stay available while typing";
  EXPECT_EQ(text, "7");
}

}  // namespace
}  // namespace korv::test
