#include <gtest/gtest.h>

#include "control/exit.h"
#include "control/control_test_support.h"

namespace korv {
namespace {

using test::SessionFixture;

TEST(QuitPrompt, DrawsTheBoxWithOkSelected) {
  SessionFixture f;
  f.Keys({key::Esc});
  EXPECT_EQ(QuitPrompt(f.s), -1);
  const CellScreen& s = f.keys.snaps.at(0);
  EXPECT_EQ(s.At(20, 10).ch, 0xC9);
  EXPECT_EQ(s.At(37, 12).ch, 0xBC);
  EXPECT_EQ(s.Row(10, 26, 6), " Quit ");
  // The 16 inner columns split into two buttons of 8: columns 21 to 28 for OK and 29 to 36 for
  // CANCEL, which is why the attributes are checked at those four edges.
  EXPECT_EQ(s.Row(11, 21, 16), "   OK    CANCEL ");
  EXPECT_EQ(s.At(21, 11).attr, attr::Normal);
  EXPECT_EQ(s.At(28, 11).attr, attr::Normal);
  EXPECT_EQ(s.At(29, 11).attr, attr::List);
  EXPECT_EQ(s.At(36, 11).attr, attr::List);
}

TEST(QuitPrompt, DecliningRestoresTheScreen) {
  struct Case {
    std::vector<uint16_t> keys;
  };
  // The third case sends x and F1 while CANCEL is selected. The script must be empty at the end,
  // so both were read and ignored instead of closing the prompt.
  for (const Case& c : {Case{{key::Esc}}, Case{{key::Right, key::Enter}}, Case{{key::Right, 'x', key::F1, key::Esc}},
                        Case{{key::Left, key::Right, key::Right, key::Enter}}}) {
    SessionFixture f;
    // The text starts at column 20 of row 11, under the box, so restoring the screen has to bring
    // back covered cells and their attribute.
    PutText(f.ui, "under the prompt", 20, 11, 0x1E);
    const CellScreen before = f.screen;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    EXPECT_EQ(QuitPrompt(f.s), -1);
    EXPECT_EQ(f.screen.cells, before.cells);
    EXPECT_TRUE(f.keys.script.Empty());
  }
}

TEST(QuitPrompt, OkEndsTheProgramThroughTheOrderlyExit) {
  for (const std::vector<uint16_t>& keys : {std::vector<uint16_t>{key::Enter},
                                            std::vector<uint16_t>{key::Right, key::Left, key::Enter}}) {
    SessionFixture f;
    OpenWindow(f.ui, 15, 8, 50, 11, attr::Normal);  // the title stays under everything
    HideCursor(f.ui);
    for (uint16_t k : keys) f.keys.script.Push(k);
    try {
      QuitPrompt(f.s);
      FAIL() << "the prompt returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.ui.saveUsed, 0u);
    EXPECT_EQ(f.screen.cursor, CursorShape::Underline);
    for (int y = 0; y < kScreenRows; ++y) EXPECT_EQ(f.screen.Row(y), std::string(kScreenCols, ' '));
    // Row compares characters alone, so the colour is checked apart, at a cell inside the title
    // window but to the right of the prompt.
    EXPECT_EQ(f.screen.At(40, 12).attr, attr::Normal);
  }
}

TEST(ExitProgram, WithoutALinkClosesWindowsAndClears) {
  SessionFixture f;
  for (int i = 0; i < 5; ++i) OpenWindow(f.ui, i, i, 10, 5, attr::Popup);
  EXPECT_THROW(ExitProgram(f.s), ProgramExit);
  EXPECT_TRUE(f.ui.windows.empty());
  EXPECT_TRUE(f.s.run.exiting);
  EXPECT_EQ(f.screen.Row(2), std::string(kScreenCols, ' '));
}

}  // namespace
}  // namespace korv
