/*
 * Checks the window, output, key and video mode calls of the Ui against a screen held in memory.
 * UiFixture supplies the Ui and its CellScreen: calls draw through f.ui and the tests read the
 * cells back from f.screen; the key test builds its own Ui around scripted keys. The window tests
 * copy the screen before opening, compare it after closing, and follow saveUsed, the bytes held
 * for covered cells. Errors that end the program arrive as FatalExit, so the tests can look at
 * their status, their text and what was left on the screen.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace korv {
namespace {

using test::UiFixture;

// Whatever is drawn over the window's rectangle and the column left of it (where a
// double-byte character cut by the frame stands) comes back as it was.
TEST(Windows, CloseRestoresCoveredCellsIncludingOneColumnLeft) {
  struct Case {
    int x, y, w, h;
  };
  // A window away from the edge, one at column 0 with no column to its left, and one that runs
  // past the right and bottom edges (70 + 20 columns, 20 + 10 rows).
  for (const Case& c : {Case{10, 5, 6, 4}, Case{0, 3, 5, 5}, Case{70, 20, 20, 10}}) {
    UiFixture f;
    f.Pattern();
    const CellScreen before = f.screen;
    OpenWindow(f.ui, c.x, c.y, c.w, c.h, attr::Popup);
    // Two bytes a cell: 7 x 4 cells make 56 bytes for the first case, 5 x 5 make 50 at column 0.
    // The third still counts its off-screen cells: 21 x 10 x 2 = 420.
    EXPECT_EQ(f.ui.saveUsed, 2u * static_cast<size_t>((c.x > 0 ? c.w + 1 : c.w) * c.h));
    // Overwrites the extra left column too; for the case at column 0 this starts at column -1,
    // which must do no harm.
    ClearArea(f.ui, c.x - 1, c.y, c.w + 1, c.h, 0x1F);
    EXPECT_EQ(CloseWindow(f.ui), 0);
    EXPECT_EQ(f.screen.cells, before.cells) << c.x << "," << c.y;
    EXPECT_EQ(f.ui.saveUsed, 0u);
  }
}

TEST(Windows, NestedWindowsCloseInStackOrder) {
  UiFixture f;
  f.Pattern();
  const CellScreen before = f.screen;
  OpenWindow(f.ui, 0, 0, 30, 10, attr::Popup);
  // The two windows overlap in columns 20 to 29 and rows 5 to 9, so closing the upper one must
  // bring back the lower one's cells, not the pattern.
  const CellScreen afterFirst = f.screen;
  OpenWindow(f.ui, 20, 5, 30, 10, attr::List);
  // WinX and WinY count from the top window's corner: 20 + 1 and 5 + 2.
  EXPECT_EQ(WinX(f.ui, 1), 21);
  EXPECT_EQ(WinY(f.ui, 2), 7);
  // CloseWindow returns how many windows are still open.
  EXPECT_EQ(CloseWindow(f.ui), 1);
  EXPECT_EQ(f.screen.cells, afterFirst.cells);
  EXPECT_EQ(WinX(f.ui, 0), 0);
  EXPECT_TRUE(CloseAllWindows(f.ui));
  EXPECT_EQ(f.screen.cells, before.cells);
  // The result tells whether there was a window to close, so a second call gives false.
  EXPECT_FALSE(CloseAllWindows(f.ui));
}

TEST(Windows, CloseWithNoneOpenChangesNothing) {
  UiFixture f;
  f.Pattern();
  const CellScreen before = f.screen;
  EXPECT_EQ(CloseWindow(f.ui), 0);
  EXPECT_EQ(f.screen.cells, before.cells);
  // With no window open, window coordinates are screen coordinates.
  EXPECT_EQ(WinX(f.ui, 3), 3);
}

TEST(Windows, FrameInBothCharacterSets) {
  struct Case {
    bool doubleByte;
    uint8_t tl, tr, bl, br, h, v;
  };
  for (const Case& c : {Case{false, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, Case{true, 0x01, 0x02, 0x03, 0x04, 0x06, 0x05}}) {
    UiFixture f;
    // Must come before OpenWindow, which draws the frame in the character set chosen by then.
    SetDoubleByte(f.ui, c.doubleByte);
    OpenWindow(f.ui, 5, 2, 4, 3, attr::Popup);
    EXPECT_EQ(f.screen.Row(2, 5, 4), std::string({char(c.tl), char(c.h), char(c.h), char(c.tr)}));
    EXPECT_EQ(f.screen.Row(3, 5, 4), std::string({char(c.v), ' ', ' ', char(c.v)}));
    EXPECT_EQ(f.screen.Row(4, 5, 4), std::string({char(c.bl), char(c.h), char(c.h), char(c.br)}));
    EXPECT_EQ(f.screen.At(6, 3).attr, attr::Popup);
  }
}

TEST(Windows, TinyWindowBecomesTwoByTwo) {
  UiFixture f;
  f.Pattern();
  OpenWindow(f.ui, 0, 0, 1, 1, attr::Popup);
  EXPECT_EQ(f.screen.Row(0, 0, 2), "\xC9\xBB");
  EXPECT_EQ(f.screen.Row(1, 0, 2), "\xC8\xBC");
  // The frame must end at column 1; a horizontal bar here would mean it was drawn wider than two
  // cells.
  EXPECT_NE(f.screen.At(2, 0).ch, 0xCD);
  EXPECT_EQ(f.ui.saveUsed, 2u * 2 * 2);  // at column 0 nothing is saved to the left
}

TEST(Windows, TwentyFirstWindowIsFatal) {
  UiFixture f;
  for (int i = 0; i < kMaxWindows; ++i) OpenWindow(f.ui, i, 0, 3, 3, attr::Popup);
  try {
    OpenWindow(f.ui, 0, 0, 3, 3, attr::Popup);
    FAIL() << "no fatal exit";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.text, "Too many Windows.\r\n");
  }
  EXPECT_EQ(f.screen.Row(0, 0, 17), "Too many Windows.");
  // The open windows had frame cells in this row, so blanks show that the screen was cleared
  // before the message.
  EXPECT_EQ(f.screen.Row(1, 0, 10), std::string(10, ' '));
}

TEST(Windows, SaveAreaLimitAndRelease) {
  UiFixture f;
  // A full screen window saves 80 x 25 cells of 2 bytes: 16 fit in 65000 bytes.
  for (int i = 0; i < 16; ++i) OpenWindow(f.ui, 0, 0, kScreenCols, kScreenRows, attr::Popup);
  EXPECT_EQ(f.ui.saveUsed, 64000u);
  // A seventeenth window would need 64000 + 4000 bytes, over the limit.
  try {
    OpenWindow(f.ui, 0, 0, kScreenCols, kScreenRows, attr::Popup);
    FAIL() << "no fatal exit";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.text, "Memory allocation ERROR.\r\n");
  }
  // Gives back 4000 bytes, leaving 60000 in use, so that the next full-screen window fits again.
  CloseWindow(f.ui);
  // What was given back can be taken again: 1000 bytes left after a 24-row window.
  OpenWindow(f.ui, 0, 0, kScreenCols, kScreenRows, attr::Popup);
  CloseAllWindows(f.ui);
  EXPECT_EQ(f.ui.saveUsed, 0u);
}

TEST(Output, PutTextMovesCursorAndHonoursLineBreaks) {
  UiFixture f;
  SetAttr(f.ui, 0x1E);
  PutText(f.ui, "ab\ncd", 10, 3);
  EXPECT_EQ(f.screen.Row(3, 10, 2), "ab");
  EXPECT_EQ(f.screen.Row(4, 12, 2), "cd");  // a line feed keeps the column
  EXPECT_EQ(f.screen.At(12, 4).attr, 0x1E);
  EXPECT_EQ(f.screen.cursorX, 14);
  EXPECT_EQ(f.screen.cursorY, 4);
  PutText(f.ui, "x\r\ny", 5, 0, 0x70);
  // The carriage return goes back to the column the text started in, 5, and not to column 0.
  EXPECT_EQ(f.screen.At(5, 1).ch, 'y');
  EXPECT_EQ(f.screen.At(5, 1).attr, 0x70);
}

TEST(Output, PutTextPastTheEdgeIsDropped) {
  UiFixture f;
  PutText(f.ui, "abcdef", 77, 24, 0x70);
  // Columns 77 to 79 take three characters; the rest neither wraps nor scrolls the last row.
  EXPECT_EQ(f.screen.Row(24, 77, 3), "abc");
  EXPECT_EQ(f.screen.Row(0, 0, 3), "   ");
}

TEST(Output, PrintAtCutsAt99Characters) {
  UiFixture f;
  const std::string longText(120, 'x');
  // The result is the length after the cut, not the 80 characters that fit on the row.
  EXPECT_EQ(PrintAt(f.ui, 0, 0, "%s", longText.c_str()), 99);
  EXPECT_EQ(f.screen.Row(0), std::string(80, 'x'));
  EXPECT_EQ(f.screen.At(0, 1).ch, ' ');  // no wrapping onto the next row
  EXPECT_EQ(PrintAt(f.ui, 0, 5, "%02d-%s", 7, "ab"), 5);
  EXPECT_EQ(f.screen.Row(5, 0, 5), "07-ab");
}

TEST(Output, ClearAndPaintKeepTheCursor) {
  UiFixture f;
  PutText(f.ui, "hello", 0, 0, 0x07);
  SetCursor(f.ui, 40, 10);
  // Covers columns 1 to 3, so the cells on both sides, 0 and 4, must keep 0x07.
  PaintAttr(f.ui, 1, 0, 3, 0x70);
  EXPECT_EQ(f.screen.Row(0, 0, 5), "hello");
  EXPECT_EQ(f.screen.At(0, 0).attr, 0x07);
  EXPECT_EQ(f.screen.At(3, 0).attr, 0x70);
  EXPECT_EQ(f.screen.At(4, 0).attr, 0x07);
  ClearArea(f.ui, 2, 0, 2, 1, 0x30);
  EXPECT_EQ(f.screen.Row(0, 0, 5), "he  o");
  EXPECT_EQ(f.screen.At(2, 0).attr, 0x30);
  EXPECT_EQ(f.screen.cursorX, 40);
  EXPECT_EQ(f.screen.cursorY, 10);
}

TEST(Output, ScrollAreaBothWays) {
  UiFixture f;
  for (int y = 0; y < 5; ++y) PutText(f.ui, std::string(1, char('0' + y)) + "|", 0, y, 0x70);
  // The corners are inclusive and a last argument of 1 moves down: rows 1 to 3 go from "123" to "
  // 12", and the 3 is lost.
  ScrollArea(f.ui, 0, 1, 0, 3, 1);  // down: rows 1..3 of column 0
  EXPECT_EQ(f.screen.Row(0, 0, 1) + f.screen.Row(1, 0, 1) + f.screen.Row(2, 0, 1) + f.screen.Row(3, 0, 1) +
                f.screen.Row(4, 0, 1),
            "0 124");
  EXPECT_EQ(f.screen.At(0, 1).attr, 0x00);
  EXPECT_EQ(f.screen.At(1, 1).ch, '|');  // outside the rectangle: untouched
  // Row 1 is blank by now, so " 12" becomes "12 " and the blank is what falls off.
  ScrollArea(f.ui, 0, 1, 0, 3, 0);  // up
  EXPECT_EQ(f.screen.Row(1, 0, 1) + f.screen.Row(2, 0, 1) + f.screen.Row(3, 0, 1), "12 ");
}

TEST(Keys, GetKeyPresentsFirst) {
  struct CountingPresenter : Presenter {
    int presented = 0;
    void Present(const CellScreen&) override { ++presented; }
  } presenter;
  CellScreen screen;
  ScriptedKeys keys{key::Enter, key::F1};
  Ui ui(screen, keys, &presenter);
  EXPECT_EQ(GetKey(ui), key::Enter);
  EXPECT_EQ(PollKey(ui), key::F1);
  EXPECT_EQ(PollKey(ui), 0);
  // One for each call, including the poll that found no key.
  EXPECT_EQ(presenter.presented, 3);
}

TEST(VideoMode, SmallTerminalEndsWithTheBoxedLines) {
  struct Case {
    int cols, rows;
    int column;
    std::string middle;
  };
  // The first case has too few columns, the second too few rows; the two messages differ by the
  // blank before the exclamation marks.
  for (const Case& c : {Case{40, 25, 2, "*** VIDEO MODE SETTING ERROR !! ***"},
                        Case{80, 24, 20, "*** VIDEO MODE SETTING ERROR!! ***"}}) {
    UiFixture f;
    try {
      CheckVideoMode(f.ui, c.cols, c.rows);
      FAIL() << "accepted " << c.cols << "x" << c.rows;
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.status, 0);
      EXPECT_NE(e.text.find(c.middle), std::string::npos);
    }
    EXPECT_EQ(f.screen.Row(12, c.column, static_cast<int>(c.middle.size())), c.middle);
    EXPECT_EQ(f.screen.cursor, CursorShape::Underline);
  }
  UiFixture big;
  EXPECT_NO_THROW(CheckVideoMode(big.ui, 132, 50));
}

}  // namespace
}  // namespace korv
