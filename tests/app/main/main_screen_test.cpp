// The main screen's state machine, its keys and the shared pop-ups.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/kit/protocol_screens.h"
#include "app/kit/unwritten.h"
#include "app/main/main_keys.h"
#include "app/main/main_screen.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "link/line/link.h"
#include "link/line/serial.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "tests/app/screen_rig.h"
#include "tests/support/pagersim_process.h"

namespace korv::test {
namespace {

// Builds a small map: the common head, then the caller's menu sections if there are any, then one
// address, ID1, with the default 1234560, and a group that refers to it. Tests that look for a
// changed or restored value rely on that default.
std::string PlainMap(std::string_view menus = {}) {
  std::string map(kMapHead);
  map += menus;
  map += R"([ADDRESS]
ID1:"Address 1",ADDRESS
DEFAULT:1234560
END
GRP1:"Group",GROUP,G0,G3
DATA:ID1
END
)";
  return map;
}

TEST(MainScreen, EditOnlyStartOffersEntryAndLeavesWithThree) {
  ScreenRig rig(PlainMap(), /*onLine=*/false);
  // F1 must come last because it leaves the screen. F2, F3 and F5 before it have to be read and
  // ignored; if F5 worked here, the result would be kMainNextUnit.
  rig.Keys({key::F2, key::F3, key::F5, key::F1});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainLeaveEditOnly);
  EXPECT_EQ(rig.session.run.onLine, 1);
  // The first snapshot shows the bar before a key has had an effect. The places of Write-F and
  // Next Unit are blank off line.
  const CellScreen& shown = rig.keys.snaps.front();
  EXPECT_EQ(shown.Row(23, 6, 9), "Entry    ");
  EXPECT_EQ(shown.Row(23, 21, 9), std::string(9, ' '));
  EXPECT_EQ(shown.Row(23, 66, 9), std::string(9, ' '));
  EXPECT_FALSE(rig.EverShown(" Write-Function data ")) << "writes are ignored off line";
}

TEST(MainScreen, QuitBoxEndsOrStays) {
  ScreenRig rig(PlainMap());
  // Snapshot n is the screen as key n was read. So snaps[1] has the box open with OK selected, and
  // snaps[3] is taken after CANCEL has closed it. The second F10 is declined with Esc, and only
  // the third one ends the program.
  rig.Keys({key::F10, key::Right, key::Enter, key::F10, key::Esc, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  // The box starts at column 7, so offset 6 in its top edge puts the title at column 13.
  EXPECT_EQ(rig.keys.snaps[1].Row(19, 7, 18).substr(6, 6), " Quit ");
  EXPECT_EQ(rig.keys.snaps[1].Row(20, 8, 16), "   OK    CANCEL ");
  EXPECT_EQ(rig.keys.snaps[1].At(9, 20).attr, 0x07);
  EXPECT_EQ(rig.keys.snaps[3].Row(23, 6, 4), "Read") << "CANCEL redraws the bar";
}

TEST(MainScreen, LeavingStatesReturnTheirResult) {
  // A Set Data editor may leave the state machine in state 4 or 5; a map of no known
  // protocol keeps the state it finds.
  struct Case {
    ScreenState state;
    MainResult result;
  };
  for (const Case& c : {Case{ScreenState::Exit, kMainEndProgram}, Case{ScreenState::NextUnit, kMainNextUnit}}) {
    ScreenRig rig(PlainMap());
    rig.map.protocol = kProtocolNone;
    rig.context.screenState = c.state;
    EXPECT_EQ(MainScreen(rig.session, rig.context), c.result) << static_cast<int>(c.state);
    EXPECT_TRUE(rig.keys.snaps.empty()) << "no key is read on the way out";
  }
}

// Every protocol a map may name has its screens; a map of none has no row, and its
// callers fall back (see LeavingStatesReturnTheirResult).
TEST(ProtocolScreens, EveryPagingSystemTheReaderAcceptsHasARow) {
  // Without this check an empty list would let the loop below pass without testing a protocol.
  ASSERT_FALSE(PagingSystemNames().empty());
  for (const PagingSystemName& accepted : PagingSystemNames()) {
    const ProtocolScreens* row = FindScreens(accepted.protocol);
    ASSERT_NE(row, nullptr) << accepted.name;
    EXPECT_EQ(row->protocol, accepted.protocol) << accepted.name;
    EXPECT_NE(row->bar, nullptr) << accepted.name;
    // The main screen the state machine runs for that state is the protocol's own.
    EXPECT_EQ(ProtocolOfMainScreen(row->main), accepted.protocol) << accepted.name;
  }
  EXPECT_EQ(FindScreens(kProtocolNone), nullptr);
  // The edit menu is a state of the same machine but not a protocol's main screen, so the reverse
  // lookup must find nothing.
  EXPECT_EQ(ProtocolOfMainScreen(ScreenState::EditMenu), kProtocolNone);
}

TEST(MainScreen, NextUnitReturnsOne) {
  ScreenRig rig(PlainMap());
  rig.Keys({key::F5});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
}

// F5 and F10 say so when settings changed since the pager last had them; the Quit box
// that follows keeps its place and keys, and F5 still goes on to the next pager.
TEST(MainScreen, NextUnitAndQuitTellOfValuesNotInThePager) {
  const std::string notice = "Changed values are not written to the pager.";
  const struct {
    const char* name;
    bool changed;
    uint16_t leave;
    int result;
  } cases[] = {
      {"F10 after a change", true, key::F10, kMainEndProgram},
      {"F5 after a change", true, key::F5, kMainNextUnit},
      {"F10 with nothing changed", false, key::F10, kMainEndProgram},
      {"F5 with nothing changed", false, key::F5, kMainNextUnit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRig rig(PlainMap());
    // Sets the values to compare with. Without a mark nothing counts as changed, and the notice
    // would not appear in the first two cases.
    MarkValuesInPager(rig.session.run, rig.map, rig.codec);
    if (c.changed) rig.Address("ID1").value = "2000000";
    rig.Keys({c.leave});
    // This key is scripted only where the notice is expected. A missing notice would leave a key
    // over, and the check for an empty script at the end would fail.
    if (c.changed) rig.Keys({key::Enter});         // O.K. on the notice
    if (c.leave == key::F10) rig.Keys({key::Enter});  // OK in the Quit box
    EXPECT_EQ(MainScreen(rig.session, rig.context), c.result);
    EXPECT_EQ(rig.EverShown(notice), c.changed) << rig.LastScreen();
    if (c.leave == key::F10) {
      const CellScreen* quit = rig.FirstShowing("   OK    CANCEL ");
      ASSERT_NE(quit, nullptr);
      EXPECT_EQ(quit->Row(20, 8, 16), "   OK    CANCEL ");
      EXPECT_EQ(quit->At(9, 20).attr, 0x07);
      EXPECT_EQ(quit->Row(11).find(notice), std::string::npos) << "the notice closed before the box opened";
    }
    EXPECT_TRUE(rig.keys.script.Empty());
  }
}

// Takes one mark after another and changes a different kind of data each time: the text of an
// entry, its flags, and a FLEX table. Each new mark must make the values count as written again,
// so the next check sees only its own change.
TEST(UnwrittenValues, EntriesFlagsAndFlexTablesCountAndAMarkForgetsThem) {
  ScreenRig rig(PlainMap());
  EXPECT_FALSE(ValuesChangedSinceInPager(rig.session)) << "nothing to compare with before a pager's screen";
  MarkValuesInPager(rig.session.run, rig.map, rig.codec);
  EXPECT_FALSE(ValuesChangedSinceInPager(rig.session));
  rig.Address("ID1").value = "2000000";
  EXPECT_TRUE(ValuesChangedSinceInPager(rig.session));
  MarkValuesInPager(rig.session.run, rig.map, rig.codec);  // a Read or a write
  EXPECT_FALSE(ValuesChangedSinceInPager(rig.session));
  // The text stays the same here; the cleared flag alone must count as a change.
  rig.Address("ID1").flags = 0;
  EXPECT_TRUE(ValuesChangedSinceInPager(rig.session));
  MarkValuesInPager(rig.session.run, rig.map, rig.codec);
  // Written straight into the table, with no entry touched, so comparing the map's entries alone
  // would miss it.
  rig.codec.flex.PHASE[1] = 3;
  EXPECT_TRUE(ValuesChangedSinceInPager(rig.session));
}

TEST(MainScreen, WriteRefusedPagerNeverOpensTheDialog) {
  ScreenRig rig(PlainMap());
  // The test never opens this port, so it can do without a line factory. The link is there only to
  // carry the refused write permission.
  SerialPort port(rig.clock, nullptr);
  RecordingSink sink;
  Settings settings;
  PagerLink link(port, rig.clock, sink, settings);
  link.writePermitted = 0;
  rig.session.link = &link;
  // Each Space answers the notice that F2 or F3 brings up in place of its dialog. F10 and Enter
  // then leave through the Quit box.
  rig.Keys({key::F2, key::Space, key::F3, key::Space, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  EXPECT_TRUE(rig.EverShown("This Pager is not permitted to"));
  EXPECT_FALSE(rig.EverShown(" Write-Function data "));
  EXPECT_FALSE(rig.EverShown(" Write-All data "));
}

TEST(MainScreen, IncDecModeBoxStoresTheMode) {
  ScreenRig rig(PlainMap());
  // Right and Enter choose MODE2. The second F6 opens the box again only to see where it starts,
  // and Esc leaves the mode alone.
  rig.Keys({key::F6, key::Right, key::Enter, key::F6, key::Esc, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  EXPECT_EQ(rig.session.run.incDecMode, 2);
  EXPECT_EQ(rig.keys.snaps[1].Row(20, 8, 16), " MODE1    MODE2 ");
  // Snapshot 4 is the second box, just before Esc. The buttons take eight cells each from column
  // 8, so column 17 lies in MODE2.
  EXPECT_EQ(rig.keys.snaps[4].At(17, 20).attr, 0x07) << "the box opens on the mode in force";
}

TEST(MainScreen, DefaultReloadsTheMap) {
  const TempDir scratch("korv_screens_default");
  const std::filesystem::path& dir = scratch.path;
  ASSERT_FALSE(dir.empty());
  const auto path = dir / "TEST.ROM";
  {
    // The inner block closes the stream, so the whole map is on disk before F9 reads it.
    std::ofstream out(path, std::ios::binary);
    out << StoredMap(PlainMap());
  }
  ScreenRig rig(PlainMap());
  rig.session.run.romMapPath = path.string();
  // Differs from the map's default, so the value checked at the end can only come from the reload.
  rig.Address("ID1").value = "2000000";
  // Enter accepts the Default box; F10 and Enter then leave through the Quit box.
  rig.Keys({key::F9, key::Enter, key::F10, key::Enter});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
  EXPECT_TRUE(rig.EverShown(" Default "));
  EXPECT_EQ(rig.Address("ID1").value, "1234560");
}

TEST(AddressEditChoice, FirstErmesAddressOffersOnlyEditData) {
  ScreenRig rig(PlainMap());
  rig.map.protocol = kErmes;
  // Run first because it fills screenItems, whose first element is the address edited below.
  PocsagAddressScreen(rig.session, rig.context);
  rig.Keys({key::Right, key::Left, key::Esc});
  EXPECT_EQ(AddressEditChoice(rig.session, rig.context, rig.context.screenItems[0], 0, RunProtocolAddressEditor),
            EditEnd::Escaped);
  // Snapshot 1 is taken as Left is read, so it shows the result of Right. With a single choice the
  // highlight must still be on Edit Data.
  const CellScreen& open = rig.keys.snaps[1];
  EXPECT_EQ(open.Row(17, 3, 15), "\xC9" + std::string(13, '\xCD') + "\xBB") << "a window 15 wide";
  EXPECT_EQ(open.Row(18, 3, 15), "\xBA  Edit Data  \xBA");
  EXPECT_EQ(open.At(5, 18).attr, 0x07) << "Right does not move off Edit Data";
  EXPECT_EQ(rig.Address("ID1").flags, kEntryAddressSet) << "an address that was set stays set";
}

// Choosing No Function must clear the slot's entry and also what the tables hold for it, or the
// next address entered there would inherit old settings. How far the clearing goes depends on the
// map: a paired slot takes its neighbour with it, while FRAME and GRP_F are cleared only on a
// CapcodeE map.
TEST(AddressEditChoice, NoFunctionForgetsWhatTheSlotKept) {
  // OSPREY pairs two short slots into a long capcode; MERLIN ([CAPCODE_E]) has room for a
  // long capcode in every slot; AVOCET ([ADDRESS_H]) keeps a batch per slot.
  struct Case {
    std::string map;
    bool nextCleared;
  };
  for (const Case& c : {Case{"OSPREY.ROM", true}, Case{"MERLIN.ROM", false}}) {
    ScreenRig rig(PlainExample(c.map));
    FlexTables& t = rig.codec.flex;
    const std::vector<EntryRef> slots = FlexSlots(rig.map);
    ASSERT_GE(slots.size(), 2u) << c.map;
    // Both slots get the same nonzero settings, so whatever was cleared, and whatever was wrongly
    // cleared, can be told from what was kept.
    for (int j = 0; j < 2; ++j) {
      EntryAt(rig.map, slots[j])->flags = kEntryAddressSet;
      EntryAt(rig.map, slots[j])->value = "00000012345";
      t.TYPE[j] = 1;
      t.CapcodeLetter[j] = 'B';
      t.FRAME[j] = 3;
      t.GRP_F[j] = 1;
    }
    // Right moves from Edit Data to No Function and Enter takes it.
    rig.Keys({key::Right, key::Enter});
    EXPECT_EQ(AddressEditChoice(rig.session, rig.context, slots[0], 0, RunProtocolAddressEditor), EditEnd::Closed)
        << c.map;
    EXPECT_FALSE(AddressSet(*EntryAt(rig.map, slots[0]))) << c.map;
    EXPECT_EQ(t.TYPE[0], 0) << c.map;
    EXPECT_EQ(t.CapcodeLetter[0], 0) << c.map;
    EXPECT_EQ(t.FRAME[0], rig.map.CapcodeE ? 0 : 3) << c.map;
    EXPECT_EQ(t.GRP_F[0], rig.map.CapcodeE ? 0 : 1) << c.map;
    // On OSPREY the second slot goes as well, since it holds the other half of the long capcode.
    // On MERLIN it must survive untouched.
    EXPECT_EQ(AddressSet(*EntryAt(rig.map, slots[1])), !c.nextCleared) << c.map;
    EXPECT_EQ(t.TYPE[1], c.nextCleared ? 0 : 1) << c.map;
  }
  ScreenRig rig(PlainExample("AVOCET.ROM"));
  ASSERT_TRUE(rig.map.ErmesAddressHD);
  PocsagAddressScreen(rig.session, rig.context);  // the ERMES list comes later; its entries are the same
  ASSERT_GE(rig.context.screenItems.size(), 2u);
  rig.codec.ermes.BatchTable[1] = 5;
  // One bit for each slot: 0x3 has slots 0 and 1 valid. Clearing slot 1 must drop bit 1 only,
  // which leaves 0x1.
  rig.codec.ermes.SlotValid = 0x3;
  rig.Keys({key::Right, key::Enter});
  EXPECT_EQ(AddressEditChoice(rig.session, rig.context, rig.context.screenItems[1], 1, RunProtocolAddressEditor),
            EditEnd::Closed);
  EXPECT_EQ(rig.codec.ermes.BatchTable[1], 0);
  EXPECT_EQ(rig.codec.ermes.SlotValid, 0x1);
}

TEST(MainScreen, FlexAndErmesShowTitleAndBar) {
  struct Case {
    std::string map, mode;
    std::vector<uint16_t> keys;  // ignored keys, then F5
  };
  // Both have their address lists: Enter there opens the edit choice.
  for (const Case& c : {Case{"OSPREY.ROM", "[FLEX MODE]", {key::F6, key::F7, key::F5}},
                        Case{"PLOVER.ROM", "[ERMES MODE]", {key::F6, key::F7, key::F5}}}) {
    ScreenRig rig(PlainExample(c.map));
    for (uint16_t k : c.keys) rig.Keys({k});
    EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit) << c.map;
    // The last snapshot is taken as F5 is read, after F6 and F7 have been ignored.
    const CellScreen& shown = rig.keys.snaps.back();
    EXPECT_EQ(shown.Row(0).substr(40, c.mode.size()), c.mode);
    EXPECT_EQ(shown.Row(23, 66, 9), "Next Unit");
    EXPECT_EQ(shown.Row(24, 6, 9), std::string(9, ' ')) << "no Option in bar 5";
    EXPECT_FALSE(rig.EverShown(" INC/DEC MODE "));
  }
}

TEST(MainScreen, FlexTablesAreDerivedAgainOnlyAfterDefault) {
  ScreenRig rig(PlainExample("OSPREY.ROM"));
  // A reference into the rig's tables, so the checks below see what each run of the main screen
  // did to them.
  FlexTables& t = rig.codec.flex;
  // What a Read leaves: tables that no longer follow the capcode texts.
  auto leaveReadTables = [&] {
    t.TYPE[3] = 7;
    t.PHASE[0] = 5;
    t.frame = 1;
  };
  rig.Keys({key::F5});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
  leaveReadTables();
  rig.codec.flex.CapcodeLetter[0] = 'A';
  // F10 with Esc opens and declines the Quit box, so the main screen is drawn once more before F5
  // leaves it.
  rig.Keys({key::F1, key::Esc, key::F10, key::Esc, key::F5});  // a cancelled Read: state 1 again
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
  EXPECT_EQ(rig.codec.flex.CapcodeLetter[0], 0) << "F1 forgets the capcode letters";
  EXPECT_EQ(rig.context.screenState, ScreenState::FlexMain);
  EXPECT_EQ(t.TYPE[3], 7) << "state 1 keeps the tables";
  EXPECT_EQ(t.PHASE[0], 5);
  EXPECT_EQ(t.frame, 1);

  const TempDir scratch("korv_screens_flex");
  const std::filesystem::path& dir = scratch.path;
  ASSERT_FALSE(dir.empty());
  // Default reads the map again from a file, so the test gives it a copy in its own directory.
  std::filesystem::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/OSPREY.ROM", dir / "OSPREY.ROM",
                             std::filesystem::copy_options::overwrite_existing);
  rig.session.run.romMapPath = (dir / "OSPREY.ROM").string();
  rig.Keys({key::F9, key::Enter, key::F5});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
  // Derived from the default capcodes 1234567 and 1234583 (slots 0 and 1).
  EXPECT_EQ(t.TYPE[3], 0) << "Default: the tables follow the capcodes again";
  // Worked out: 1234567 >> 2 is 308641, whose low two bits are 1, so the phase is 2 and no longer
  // the 5 planted above.
  EXPECT_EQ(t.PHASE[0], ((1234567 >> 2) & 3) + 1);
  EXPECT_EQ(t.PHASE[1], ((1234583 >> 2) & 3) + 1);
  // 1234567 >> 4 is 77160, and its low seven bits give frame 104 in place of the planted 1.
  EXPECT_EQ(t.frame, (1234567 >> 4) & 127);
}

// On such a map the BSC is set for a group, while each slot has a BSC of its own. The group's
// value must be copied to the slots as soon as a write or save is asked for, even when the user
// then backs out with Esc.
TEST(MainScreen, CapcodeEGroupBscReachesTheSlotsBeforeWritesAndSaves) {
  struct Case {
    std::string name;
    std::vector<uint16_t> keys;  // each ends in Esc before anything is sent or saved
  };
  const Case cases[] = {
      {"Write-F", {key::F2, key::Esc}},
      {"Write-All", {key::F3, key::Esc}},
      {"File SAVE", {key::F8, key::Enter, key::Esc}},
  };
  for (const Case& c : cases) {
    ScreenRig rig(PlainExample("MERLIN.ROM"));
    ASSERT_TRUE(rig.map.CapcodeE);
    rig.context.flexPrepared = 1;  // the tables as a Read left them
    FlexTables& t = rig.codec.flex;
    // Slot 0 belongs to group 1, whose BSC is 9, while the slot's own is still 0. After the copy
    // BSC[0] must be groupBSC[GRP_F[0]], which is 9.
    t.GRP_F[0] = 1;
    t.groupBSC[1] = 9;
    t.BSC[0] = 0;
    for (uint16_t k : c.keys) rig.Keys({k});
    rig.Keys({key::F5});
    EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit) << c.name;
    EXPECT_EQ(t.BSC[0], 9) << c.name << ": the slot's BSC follows its group";
  }
}

TEST(FileBox, SaveThenLoadBringsTheSettingsBack) {
  const TempDir scratch("korv_screens_file");
  const std::filesystem::path& dir = scratch.path;
  ASSERT_FALSE(dir.empty());
  // The current directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const auto home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ScreenRig rig(PlainMap());
  rig.session.run.modelName = "TESTPAGER";
  rig.session.run.startDirectory = dir.string();
  rig.Address("ID1").value = "1000000";
  rig.Keys({key::F8, key::Enter});  // SAVE
  // Typed in lower case; the file is expected under the upper-case name UNIT1.DAT.
  rig.Type("unit1.dat");
  rig.Keys({key::Enter, key::Enter, key::F10, key::Esc, key::F5});  // the name, then O.K. on the report
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
  EXPECT_TRUE(rig.EverShown(" File SAVE/LOAD "));
  EXPECT_EQ(rig.keys.snaps[1].Row(20, 8, 16), "  SAVE    LOAD  ");
  EXPECT_TRUE(std::filesystem::exists(dir / "UNIT1.DAT"));

  // Overwrites the saved value, so that finding 1000000 again proves the file was loaded.
  rig.Address("ID1").value = "2000000";
  rig.Keys({key::F8, key::Right, key::Enter});  // LOAD: the picker lists ../ first
  // Down steps past ../ to the saved file, the first Enter picks it and the second closes the
  // report.
  rig.Keys({key::Down, key::Enter, key::Enter, key::F5});
  EXPECT_EQ(MainScreen(rig.session, rig.context), kMainNextUnit);
  // Only the first seven characters are compared, so padding after the loaded number does not
  // matter.
  EXPECT_EQ(rig.Address("ID1").value.substr(0, 7), "1000000");
  std::filesystem::current_path(home);
}

TEST(FileBox, EscapeChangesNothing) {
  ScreenRig rig(PlainMap());
  rig.Keys({key::Esc});
  EXPECT_FALSE(FileBox(rig.session));
  EXPECT_EQ(WindowCount(rig.ui), 0);
}

// Two titled sections with one setting each. The ;@W lines give the titles that the edit menu
// lists.
const std::string kMenus = R"(;@W"System settings"
[SYSTEM_FUNCTION]
VOL:"Volume",1BIT,B0
"Off":0
"On":1
DEFAULT:1
END
;@W"User settings"
[USER_FUNCTION]
TONE1:"Tone",1BIT,B1
"Off":0
"On":1
DEFAULT:0
END
)";

TEST(EditMenu, ListsTheTitlesAndReturnsTheSlot) {
  ScreenRig rig(PlainMap(kMenus));
  // The second Down must stay on the last title. The cursor then goes 1, 2, 2, 1, 2 and Enter
  // takes User settings; if it wrapped round, the same keys would end on System settings.
  rig.Keys({key::Down, key::Down, key::Up, key::Down, key::Enter});
  // The result is the slot of the section and not its row in the list: the second title gives 3.
  EXPECT_EQ(EditMenu(rig.session, ScreenState::EditMenu), 3);
  const CellScreen& shown = rig.keys.snaps[0];
  EXPECT_EQ(shown.Row(4, 17, 36), "                MENU                ");
  EXPECT_EQ(shown.Row(5, 18, 15), "System settings");
  EXPECT_EQ(shown.Row(6, 18, 13), "User settings");
  EXPECT_EQ(shown.At(17, 5).attr, 0x07);
  EXPECT_EQ(shown.At(17, 6).attr, 0x70);
  EXPECT_EQ(WindowCount(rig.ui), 0);
}

TEST(EditMenu, PasswordSectionIsLeftOutWhenTheMapHoldsThePassword) {
  const std::string password = R"(;@W"Password"
[PASSWORD]
PWD:"Password",NBYTE,NM1
"Fixed":"AB12"
END
)";
  {
    ScreenRig rig(PlainMap(kMenus + password));
    // The map gives a fixed password, which sets the low bit; that is the condition for leaving
    // the section out.
    ASSERT_EQ(rig.map.ModelPasswordState & 1, 1);
    // If the password title were listed, the second Down would reach it and Enter would return
    // another slot.
    rig.Keys({key::Down, key::Down, key::Enter});
    EXPECT_EQ(EditMenu(rig.session, ScreenState::PocsagMain), 3) << "the cursor stays inside the two titles shown";
    EXPECT_FALSE(rig.EverShown("Password"));
  }
  {
    // The password title alone: the menu never opens; F4 comes straight back.
    ScreenRig rig(PlainMap(password));
    // No key is scripted for the menu. Had it opened, it would have taken F10 and Enter, and the
    // main screen would not have ended the program with them.
    rig.Keys({key::F4, key::F10, key::Enter});
    EXPECT_EQ(MainScreen(rig.session, rig.context), kMainEndProgram);
    EXPECT_FALSE(rig.EverShown("MENU"));
  }
}

TEST(EditMenu, EscapeDrawsTheBarOfTheState) {
  struct Case {
    ScreenState state;
    std::string f1;
  };
  // The same Esc must bring back different bars: the one for SetDataAgain has nothing at F1, the
  // one for the POCSAG main screen has Read.
  for (const Case& c : {Case{ScreenState::SetDataAgain, "         "}, Case{ScreenState::PocsagMain, "Read     "}}) {
    ScreenRig rig(PlainMap(kMenus));
    rig.Keys({key::Esc});
    EXPECT_EQ(EditMenu(rig.session, c.state), -1);
    // Read from the screen after the return, since the only snapshot was taken before Esc took
    // effect.
    EXPECT_EQ(rig.Row(23, 6, 9), c.f1);
  }
}

}  // namespace
}  // namespace korv::test
