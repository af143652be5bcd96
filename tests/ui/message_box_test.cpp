#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

using test::UiFixture;

TEST(MessageBox, GeometryFollowsTheTextLength) {
  struct Case {
    std::string text;
    int left, width;
    std::string shown;
  };
  const std::string hundred(100, 'm');
  for (const Case& c : {Case{"short", 28, 24, "short"}, Case{std::string(20, 't'), 28, 24, std::string(20, 't')},
                        Case{std::string(30, 'u'), 23, 34, std::string(30, 'u')},
                        Case{hundred, 1, 78, std::string(74, 'm')}}) {
    UiFixture f;
    f.Keys({key::Enter});
    EXPECT_EQ(ShowMessageText(f.ui, kMsgOk, c.text), MessageAnswer::Ok);
    const CellScreen& s = f.keys.snaps.at(0);
    EXPECT_EQ(s.At(c.left, 9).ch, 0xC9) << c.text.size();
    EXPECT_EQ(s.At(c.left + c.width - 1, 16).ch, 0xBC) << c.text.size();
    EXPECT_EQ(s.At(c.left, 9).attr, attr::Message);
    EXPECT_EQ(s.Row(11, c.left + 2, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
    EXPECT_EQ(f.ui.windows.size(), 0u);
  }
}

TEST(MessageBox, ButtonsOfEachKind) {
  // A 20-character text: box at column 28, b = 29, button row 13.
  const std::string text(20, 'x');
  struct Case {
    MessageKind kind;
    std::string label;
  };
  for (const Case& c : {Case{kMsgCancel, "CANCEL"}, Case{kMsgIgnore, "IGNORE"}, Case{kMsgRetry, "RETRY"},
                        Case{kMsgQuit, "QUIT"}, Case{kMsgAbort, "ABORT"}}) {
    UiFixture f;
    f.Keys({key::Enter});
    ShowMessageText(f.ui, c.kind, text);
    const CellScreen& s = f.keys.snaps.at(0);
    EXPECT_EQ(s.Row(14, 32, 4), "O.K.");
    // The O.K. button is the selected one when the box opens, so it has the Normal colour and the
    // other button has List.
    EXPECT_EQ(s.At(32, 14).attr, attr::Normal);
    EXPECT_EQ(s.At(30, 13).ch, 0xC9);  // the O.K. window at b + 1
    EXPECT_EQ(s.At(41, 13).ch, 0xC9);  // the second window at b + 12
    EXPECT_EQ(s.Row(14, 42, static_cast<int>(c.label.size())), c.label);
    EXPECT_EQ(s.At(43, 14).attr, attr::List);
  }
  UiFixture single;
  single.Keys({key::Enter});
  ShowMessageText(single.ui, kMsgOk, text);
  const CellScreen& s = single.keys.snaps.at(0);
  EXPECT_EQ(s.Row(14, 38, 4), "O.K.");  // centred: b grows by 6
  EXPECT_EQ(s.At(36, 13).ch, 0xC9);
}

TEST(MessageBox, KeysPerKind) {
  struct Case {
    MessageKind kind;
    std::vector<uint16_t> keys;
    MessageAnswer result;
  };
  const std::vector<Case> cases = {
      {kMsgOk, {key::Tab, key::Esc, key::Left, key::Right, 'x', key::Enter}, MessageAnswer::Ok},
      {kMsgOk, {key::Space}, MessageAnswer::Ok},
      {kMsgCancel, {key::Enter}, MessageAnswer::Ok},
      {kMsgCancel, {key::Tab, key::Enter}, MessageAnswer::Second},
      {kMsgCancel, {key::Esc, key::Space}, MessageAnswer::Second},  // Esc only moves the choice
      {kMsgRetry, {key::Right, key::Left, key::Enter}, MessageAnswer::Ok},
      {kMsgAbort, {key::Left, 'q', key::F1, key::Enter}, MessageAnswer::Second},
  };
  for (const Case& c : cases) {
    UiFixture f;
    f.Pattern();
    const CellScreen before = f.screen;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    EXPECT_EQ(ShowMessageText(f.ui, c.kind, "Some message"), c.result);
    EXPECT_TRUE(f.keys.script.Empty());
    EXPECT_EQ(f.screen.cells, before.cells);
  }
}

TEST(MessageBox, SelectionIsPainted) {
  UiFixture f;
  f.Keys({key::Tab, key::Enter});
  ShowMessageText(f.ui, kMsgCancel, std::string(20, 'x'));
  // Index 1 is the copy taken at the second key read, after Tab has taken effect and before Enter
  // closes the box.
  const CellScreen& moved = f.keys.snaps.at(1);
  EXPECT_EQ(moved.At(32, 14).attr, attr::List);    // O.K. no longer selected
  EXPECT_EQ(moved.At(43, 14).attr, attr::Normal);  // the second label's cells from b + 14
  EXPECT_EQ(moved.At(46, 14).attr, attr::Normal);
}

TEST(MessageBox, FormatsItsText) {
  UiFixture f;
  f.Keys({key::Enter});
  ShowMessage(f.ui, kMsgOk, "CanNot File Open:%s", "A.ROM");
  // The formatted text has 22 characters, so the box is 26 wide, starts at column 27 and has its
  // text at column 29.
  EXPECT_EQ(f.keys.snaps.at(0).Row(11, 29, 22), "CanNot File Open:A.ROM");
}

TEST(WaitBox, StaysOpenUntilClosed) {
  UiFixture f;
  ShowWaitText(f.ui, kTextWait);
  EXPECT_EQ(f.screen.At(36, 11).ch, 0xC9);
  EXPECT_EQ(f.screen.At(43, 15).ch, 0xBC);
  EXPECT_EQ(f.screen.Row(13, 38, 4), "Wait");
  EXPECT_EQ(f.screen.At(38, 13).attr, attr::Popup);
  EXPECT_EQ(f.ui.windows.size(), 1u);
  ShowWait(f.ui, "Reading %d", 5);
  EXPECT_EQ(f.screen.Row(13, 35, 9), "Reading 5");
  CloseWindow(f.ui);
  CloseWindow(f.ui);
  EXPECT_EQ(f.ui.windows.size(), 0u);
}

TEST(ScreenSink, ShowsMessagesAndWaits) {
  UiFixture f;
  ScreenSink sink(f.ui);
  f.Keys({key::Tab, key::Enter});
  EXPECT_EQ(sink.Message(kMsgCancel, "Unhanger Data Name 'X'"), MessageAnswer::Second);
  sink.BeginWait("Wait");
  EXPECT_EQ(f.ui.windows.size(), 1u);
  sink.EndWait();
  EXPECT_EQ(f.ui.windows.size(), 0u);
}

TEST(TwoChoice, LeftRightEnterEsc) {
  struct Case {
    std::vector<uint16_t> keys;
    int initial;
    TwoChoiceEnd result;
  };
  const std::vector<Case> cases = {
      {{key::Enter}, 0, TwoChoiceEnd::First},
      {{key::Right, key::Enter}, 0, TwoChoiceEnd::Second},
      {{key::Right, key::Left, key::Enter}, 0, TwoChoiceEnd::First},
      {{key::Left, key::Left, key::Enter}, 1, TwoChoiceEnd::First},
      {{key::Right, key::Esc}, 0, TwoChoiceEnd::Escaped},
      {{'x', key::Tab, key::Enter}, 1, TwoChoiceEnd::Second},
  };
  for (const Case& c : cases) {
    UiFixture f;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    EXPECT_EQ(ChooseTwo(f.ui, TwoChoice{10, 20, 5, 4}, c.initial), c.result);
  }
}

TEST(TwoChoice, ChoiceBoxAndPaint) {
  UiFixture f;
  f.Keys({key::Right, key::Enter});
  OpenChoiceBox(f.ui, 20, 10, 18, " Quit ", "   OK    CANCEL ");
  EXPECT_EQ(ChooseTwo(f.ui, TwoChoice{WinX(f.ui, 1), WinX(f.ui, 9), WinY(f.ui, 1), 8}), TwoChoiceEnd::Second);
  const CellScreen& first = f.keys.snaps.at(0);
  EXPECT_EQ(first.Row(10, 26, 6), " Quit ");
  EXPECT_EQ(first.Row(11, 21, 16), "   OK    CANCEL ");
  EXPECT_EQ(first.At(21, 11).attr, attr::Normal);
  EXPECT_EQ(first.At(28, 11).attr, attr::Normal);
  EXPECT_EQ(first.At(29, 11).attr, attr::List);
  const CellScreen& second = f.keys.snaps.at(1);
  EXPECT_EQ(second.At(21, 11).attr, attr::List);
  EXPECT_EQ(second.At(29, 11).attr, attr::Normal);
  EXPECT_EQ(second.At(36, 11).attr, attr::Normal);
  EXPECT_EQ(f.ui.windows.size(), 1u);  // the caller closes
}

TEST(TwoChoice, AddressDisplayBox) {
  struct Case {
    int flag;
    std::vector<uint16_t> keys;
    YesNo result;
  };
  const std::vector<Case> cases = {
      {1, {key::Enter}, YesNo::Yes},          {0, {key::Enter}, YesNo::No}, {0, {key::Left, key::Enter}, YesNo::Yes},
      {3, {key::Right, key::Enter}, YesNo::No}, {1, {key::Esc}, YesNo::Escaped},
  };
  for (const Case& c : cases) {
    UiFixture f;
    OpenWindow(f.ui, 5, 19, 28, 3, attr::Popup);
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    EXPECT_EQ(AddressDisplayBox(f.ui, c.flag, 7, 20), c.result);
    EXPECT_EQ(f.ui.windows.size(), 0u);
    const CellScreen& s = f.keys.snaps.at(0);
    EXPECT_EQ(s.At(7, 20).attr, (c.flag & 1) ? attr::Normal : attr::List);
    EXPECT_EQ(s.At(20, 20).attr, (c.flag & 1) ? attr::List : attr::Normal);
  }
}

}  // namespace
}  // namespace korv
