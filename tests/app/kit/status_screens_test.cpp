// The connection status screens and the link's windows as drawn on the cell screen.
#include <gtest/gtest.h>

#include "app/kit/session.h"
#include "app/kit/status_screens.h"
#include "platform/clock.h"
#include "ui/ui.h"

namespace korv::test {
namespace {

// Members are constructed in the order they are declared here, so screen and keys must stand
// before ui, and everything handed to session must stand before session.
struct ScreenRig {
  ScreenRig() : ui(screen, keys), session(ui, clock, map, image, codec) {}
  CellScreen screen;
  ScriptedKeys keys;
  VirtualClock clock;
  Ui ui;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session;
};

// x and y are absolute screen cells, not offsets in the window: its corner is at (15, 8), and most
// texts start at column 20, row 10.
struct Line {
  const char* text;
  int x, y;
};

struct StatusCase {
  StatusScreen screen;
  std::vector<Line> lines;
};

// Shared by three of the screens, which differ only in their headline on row 10. The texts are
// compared character for character.
const std::vector<Line> kRetryAdvice = {
    {"Make sure the connection and RETRY", 20, 12},
    {"Switch the Power ON form OFF,again", 20, 14},
    {"If it sounds 3 brief beep tones,", 20, 16},
    {"HIT ANY KEY", 25, 18},
};

// Puts the headline in front of a copy of the shared lines, so the constant itself stays
// unchanged.
std::vector<Line> With(Line first, const std::vector<Line>& more) {
  std::vector<Line> v{first};
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

TEST(StatusScreens, EachScreenWritesItsLinesInItsWindow) {
  const StatusCase cases[] = {
      {StatusScreen::ConnectPager,
       {{"Connect your pager", 25, 10},
        {"and Switch its power ON", 25, 12},
        {"If it sounds 3 brief beep tones,", 25, 14},
        {"HIT ANY KEY", 25, 17},
        {"Esc-Exit", 55, 19}}},
      {StatusScreen::NotConnected, With({"ATTENTION! Pager is NOT CONNECTED", 20, 10}, kRetryAdvice)},
      {StatusScreen::NoAccess, With({"ATTENTION! Pager does NOT allow accessing", 20, 10}, kRetryAdvice)},
      {StatusScreen::LockedUp,
       {{"Your pager is locked up", 20, 10},
        {"and can not access to", 20, 12},
        {"this code programmer.", 20, 14},
        {"Please consult with ZAV.", 20, 16}}},
      {StatusScreen::ReaderNotConnected,
       With({"ATTENTION! ID-ROM read/writer is NOT CONNECTED", 17, 10}, kRetryAdvice)},
  };
  for (const StatusCase& tc : cases) {
    SCOPED_TRACE(static_cast<int>(tc.screen));
    // A new rig for each screen, so that the window counts of 1 and 0 below belong to this case
    // alone.
    ScreenRig r;
    StatusScreens screens(r.session);
    screens.ShowStatus(tc.screen);
    ASSERT_EQ(WindowCount(r.ui), 1);
    const Window& w = r.ui.windows.back();
    EXPECT_EQ(w.left, 15);
    EXPECT_EQ(w.top, 8);
    EXPECT_EQ(w.right, 64);
    EXPECT_EQ(w.bottom, 19);
    EXPECT_EQ(r.screen.At(15, 8).attr, 0x07);
    for (const Line& l : tc.lines) {
      const std::string text(l.text);
      // Row takes the row first and then the column, while At takes the column first.
      EXPECT_EQ(r.screen.Row(l.y, l.x, static_cast<int>(text.size())), text);
      EXPECT_EQ(r.screen.At(l.x, l.y).attr, 0x07);
    }
    screens.CloseTop();
    EXPECT_EQ(WindowCount(r.ui), 0);
  }
}

TEST(StatusScreens, NoticeShowsThreeLinesWaitsForAKeyAndRestoresTheScreen) {
  ScreenRig r;
  r.screen.Clear(0x07);
  const CellScreen before = r.screen;
  // The notice is taken down before the test can look; record what the key read saw.
  struct PeekKeys : KeySource {
    CellScreen* screen;
    std::string row20, row21, row22;
    // Runs while Notice waits for its key, when the three lines are still on the screen. The
    // widths 30, 13 and 23 are the exact lengths of the expected texts.
    uint16_t ReadFull() override {
      row20 = screen->Row(20, 22, 30), row21 = screen->Row(21, 22, 13), row22 = screen->Row(22, 22, 23);
      return key::FullEnter;
    }
    uint16_t PollFull() override { return 0; }
  } peek;
  peek.screen = &r.screen;
  // A second Ui and Session draw on the rig's screen but read from peek, so the window count is
  // taken from this ui and not from r.ui.
  Ui ui(r.screen, peek);
  Session session(ui, r.clock, r.map, r.image, r.codec);
  StatusScreens screens(session);
  screens.Notice("This Pager is not permitted to", "HIT ANY KEY !", "Return to ID set screen");
  EXPECT_EQ(peek.row20, "This Pager is not permitted to");
  EXPECT_EQ(peek.row21, "HIT ANY KEY !");
  EXPECT_EQ(peek.row22, "Return to ID set screen");
  EXPECT_EQ(WindowCount(ui), 0);
  EXPECT_TRUE(r.screen.cells == before.cells);
}

TEST(StatusScreens, PasswordFieldCells) {
  ScreenRig r;
  StatusScreens screens(r.session);
  screens.OpenPasswordField("ENTER PASSWORD : ", 0x07);
  EXPECT_EQ(r.screen.Row(20, 22, 17), "ENTER PASSWORD : ");
  EXPECT_EQ(r.ui.windows.back().left, 20);
  EXPECT_EQ(r.ui.windows.back().top, 19);
  EXPECT_EQ(r.ui.windows.back().right, 59);
  EXPECT_EQ(r.ui.windows.back().bottom, 23);
  screens.PasswordCell(0, '*');
  screens.PasswordCell(1, '*');
  // The prompt is 17 characters from column 22, so password cell 0 is column 39 and cell 1 is
  // column 40.
  EXPECT_EQ(r.screen.Row(20, 39, 4), "**  ");
  // Writing a blank is how a typed character is erased; its neighbour must stay.
  screens.PasswordCell(1, ' ');
  EXPECT_EQ(r.screen.Row(20, 39, 4), "*   ");
  screens.ColourPasswordField(0x03);
  for (int x = 39; x < 43; ++x) EXPECT_EQ(r.screen.At(x, 20).attr, 0x03);
  // The field is four cells wide, columns 39..42. Column 43 is the first one past it and must keep
  // its own colour.
  EXPECT_EQ(r.screen.At(43, 20).attr, 0x30);
}

}  // namespace
}  // namespace korv::test
