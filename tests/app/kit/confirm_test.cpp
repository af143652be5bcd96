// The confirmation dialog: choosing, cancelling, the bar it redraws, and the
// operations it starts (Read over the simulated pager, Default from the map file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/kit/confirm.h"
#include "app/kit/exit.h"
#include "app/kit/session.h"
#include "app/main/main_screen.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/link/transfers/map_fixture.h"
#include "tests/support/pagersim_process.h"
#include "ui/ui.h"

namespace korv::test {
namespace {

// Keys from a script; the screen as the first key was asked for is kept.
class WatchedKeys : public KeySource {
 public:
  // The source keeps a reference to the screen, so that screen must outlive it.
  explicit WatchedKeys(CellScreen& s) : screen_(s) {}
  uint16_t ReadFull() override {
    // Both copies are taken before the key is handed over, so they show what was drawn while the
    // code waited, not what the key caused. lastScreen is overwritten at each read and ends as the
    // screen behind the final key.
    if (!seen) firstKeyScreen = screen_, seen = true;
    lastScreen = screen_;
    return keys.ReadFull();
  }
  uint16_t PollFull() override { return 0; }
  ScriptedKeys keys;
  CellScreen firstKeyScreen;
  CellScreen lastScreen;
  bool seen = false;

 private:
  CellScreen& screen_;
};

// Members are built in the order they are declared: the screen comes before the keys and the Ui
// that refer to it, and the session comes last because it is given the others.
struct DialogRig {
  DialogRig() : keys(screen), ui(screen, keys), session(ui, clock, map, image, codec) {
  }
  CellScreen screen;
  WatchedKeys keys;
  VirtualClock clock;
  Ui ui;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session;
};

std::string Rows23And24(const CellScreen& s) { return s.Row(23) + s.Row(24); }

TEST(ConfirmOperation, TitleAndChoices) {
  // Indexed by the numeric value of ConfirmOp, so the order here must follow the enum's.
  const char* titles[] = {" Read ", " Write-Function data ", " Write-All data ", " Default "};
  for (int op = 0; op < 4; ++op) {
    DialogRig r;
    r.keys.keys = ScriptedKeys{key::Esc};
    EXPECT_EQ(ConfirmOperation(r.session, static_cast<ConfirmOp>(op), ScreenState::EditMenu), ConfirmChoice::Cancelled);
    const CellScreen& s = r.keys.firstKeyScreen;
    const std::string title = titles[op];
    // The title is centred in 24 columns starting at 7, rounding left: " Read " has 6 characters
    // and starts at 7 + 9 = 16, " Write-Function data " has 21 and starts at 7 + 1 = 8.
    const int x = 7 + (24 - static_cast<int>(title.size())) / 2;
    EXPECT_EQ(s.Row(19, x, static_cast<int>(title.size())), title);
    EXPECT_EQ(s.Row(20, 8, 22), "    OK        CANCEL  ");
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(s.At(9 + i, 20).attr, 0x07);   // OK selected
      EXPECT_EQ(s.At(20 + i, 20).attr, 0x70);  // CANCEL not
    }
    EXPECT_EQ(WindowCount(r.ui), 0);
  }
}

TEST(ConfirmOperation, CancelRedrawsTheCallersBar) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    ScreenState screenState;
    uint16_t protocol;
    int onLine;
    int bar;
  };
  // In the two Set Data states the bar is the same one. On the main screens it depends on the
  // protocol and on whether the pager is on line.
  const Case cases[] = {
      {"Esc in the Set Data editor", {key::Esc}, ScreenState::EditMenu, kPocsag, 1, kBarSetData},
      {"CANCEL, state 3", {key::Right, key::Enter}, ScreenState::SetDataAgain, kPocsag, 1, kBarSetData},
      {"Esc with CANCEL chosen, POCSAG on line", {key::Right, key::Esc}, ScreenState::PocsagMain, kPocsag, 1, kBarPocsag},
      {"POCSAG edit-only", {key::Esc}, ScreenState::PocsagMain, kPocsag, 0, kBarPocsagEditOnly},
      {"FLEX", {key::Esc}, ScreenState::FlexMain, kFlex, 1, kBarFlexErmes},
      {"ERMES edit-only", {key::Esc}, ScreenState::ErmesMain, kErmes, 0, kBarFlexErmesEditOnly},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    DialogRig r;
    r.map.protocol = tc.protocol;
    r.session.run.onLine = tc.onLine;
    for (uint16_t k : tc.keys) r.keys.keys.Push(k);
    EXPECT_EQ(ConfirmOperation(r.session, kOpDefault, tc.screenState), ConfirmChoice::Cancelled);
    EXPECT_EQ(WindowCount(r.ui), 0);

    // The expected bar is drawn by FunctionKeyBar itself on a separate screen, so the test checks
    // which bar was chosen, without repeating its text. The comparison covers the characters, not
    // the attributes.
    CellScreen expected;
    ScriptedKeys none;
    Ui ui(expected, none);
    FunctionKeyBar(ui, tc.bar, false);
    EXPECT_EQ(Rows23And24(r.screen), Rows23And24(expected));
  }
}

TEST(ConfirmOperation, LeftAndRightOnlyMoveTheChoice) {
  DialogRig r;
  // The two moves each way cancel out, so Enter lands on OK whether the choice stops at the ends
  // or wraps round.
  r.keys.keys = ScriptedKeys{key::Left, key::Right, key::Right, key::Left, key::Enter};
  // OK on an unknown operation does nothing
  EXPECT_EQ(ConfirmOperation(r.session, static_cast<ConfirmOp>(7), ScreenState::PocsagMain), ConfirmChoice::Ok);
  EXPECT_EQ(WindowCount(r.ui), 1);  // left for the caller's redraw
}

std::string WriteMapFile(const TempDir& dir) {
  const std::string path = (dir.path / "TEST.ROM").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anyone loads it. Binary mode keeps the stored bytes untranslated.
  std::ofstream(path, std::ios::binary) << StoredMap(TestMapText());
  return path;
}

TEST(ConfirmOperation, DefaultReloadsTheMapTwiceTheSame) {
  TempDir dir("korv_confirm");
  DialogRig r;
  r.session.run.romMapPath = WriteMapFile(dir);
  r.session.mapOptions.defaultPassword = "0000";
  ASSERT_EQ(LoadRomMap(r.session.run.romMapPath, r.session.mapOptions, r.session.sink, r.map), MapLoad::Loaded);
  const std::vector<std::string> fresh = AllValues(r.map);
  // An edit the first reload has to undo. The second round starts from an already reloaded map, so
  // entries added twice or left behind would show up against the fresh values.
  r.map.sections[kSlotFirstMenu].entries[0].value = "0X0E";
  for (int round = 0; round < 2; ++round) {
    r.keys.keys = ScriptedKeys{key::Right, key::Left, key::Enter};
    EXPECT_EQ(ConfirmOperation(r.session, kOpDefault, ScreenState::EditMenu), ConfirmChoice::Ok);
    EXPECT_EQ(AllValues(r.map), fresh);
    EXPECT_EQ(WindowCount(r.ui), 1);  // the dialog, for the caller's redraw; the wait box is gone
    // Stands in for the caller's redraw; without it the second round would count two windows.
    CloseWindow(r.ui);
  }
}

TEST(ConfirmOperation, DefaultWithAMapThatNoLongerReadsEndsTheProgram) {
  DialogRig r;
  {
    TempDir dir("korv_confirm");
    r.session.run.romMapPath = WriteMapFile(dir);
    r.session.mapOptions.defaultPassword = "0000";
    ASSERT_EQ(LoadRomMap(r.session.run.romMapPath, r.session.mapOptions, r.session.sink, r.map), MapLoad::Loaded);
  }  // the map file is gone before the reload
  r.keys.keys = ScriptedKeys{key::Enter, key::Enter, key::Enter};  // OK, the reader's message, ours
  EXPECT_THROW((void)ConfirmOperation(r.session, kOpDefault, ScreenState::EditMenu), ProgramExit);
  // An empty script proves that both messages waited for a key before the exit.
  EXPECT_TRUE(r.keys.keys.Empty());
  // The last key read was the one for the dialog's own message, so lastScreen holds that message
  // and not the reader's.
  EXPECT_NE(r.keys.lastScreen.Row(11).find("can not be loaded again"), std::string::npos);
  EXPECT_EQ(WindowCount(r.ui), 0);
}

TEST(ConfirmOperation, ReadRunsWithThePortEnabledAndClosesTheDialog) {
  DialogRig r;
  RecordingSink mapSink;
  ASSERT_TRUE(LoadTestMap(r.map, mapSink));
  PagerSimConfig config;
  std::string why;
  ASSERT_TRUE(ConfigFromMap(r.map, "\"TESTPAGER\"", &config, &why)) << why;
  config.scrambleMask = 0x3C;
  // The byte the Read has to bring into the map: 0x07 here must turn up below as the first menu
  // entry's value "0x7", without the leading zero.
  config.memory[0x21] = 0x07;
  LinkRig link(config);
  ASSERT_TRUE(link.Open());
  ASSERT_TRUE(link.Connect(TestProfile()));
  EnablePortInterrupt(*link.link, 0);  // as the pager loop leaves it
  r.session.link = link.link.get();
  r.session.linkScreens = &link.screens;
  r.keys.keys = ScriptedKeys{key::Enter};
  EXPECT_EQ(ConfirmOperation(r.session, kOpRead, ScreenState::PocsagMain), ConfirmChoice::Ok);
  EXPECT_EQ(r.map.sections[kSlotFirstMenu].entries[0].value, "0x7");
  EXPECT_FALSE(link.port->interruptEnabled);
  // Unlike Default, which leaves its dialog open after OK, a Read has closed it by the time it
  // returns.
  EXPECT_EQ(WindowCount(r.ui), 0);
  EXPECT_EQ(link.sink.messages, std::vector<std::string>{"Successful"});
}

}  // namespace
}  // namespace korv::test
