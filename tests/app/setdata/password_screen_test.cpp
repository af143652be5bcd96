/*
 * Drives the password screen with scripted keys and no link: the fixture answers requests to clear
 * or set the pager's password from values the test prepares, and records the calls. Each test then
 * checks the returned ScreenState, the records and the screens saved at each key read.
 */
#include "app/setdata/password_screen.h"

#include <gtest/gtest.h>

#include "tests/app/setdata/setdata_test_support.h"

namespace korv {
namespace {

using test::Choice;
using test::EditorFixture;
using test::Entry;
using test::Pad;

class PasswordScreenTest : public EditorFixture, public ::testing::Test {
 protected:
  PasswordScreenTest() {
    Section().kind = kSlotKindPassword;
    Section().title = "PASSWORD";
    Add(Entry("PASSWORD", kTypeNByteNull, std::string(4, '\xFF'),
              {Choice("Fixed 1234", "1234"), Choice("Input", "0x30,0x39", kChoiceRange)}, kEntryValueText, 4));
  }
  static std::string Line(const CellScreen& s) { return s.Row(6, 5, 70); }
};

TEST_F(PasswordScreenTest, OpensOnItsOwnWindowWithTheNullCellFirst) {
  EXPECT_EQ(Edit({key::F10}), ScreenState::PocsagMain);
  const CellScreen& s = Snap(0);
  EXPECT_EQ(s.At(3, 4).attr, attr::Popup);
  // The title is centred over 79 columns: (79 - 8) / 2 puts the eight letters at column 35.
  EXPECT_EQ(s.Row(5, (79 - 8) / 2, 8), "PASSWORD");
  // The line is 70 columns wide, so two full cells of 24 leave 22 for the third, which loses only
  // trailing blanks.
  EXPECT_EQ(Line(s), Pad("  NULL", 24) + Pad("  Fixed 1234", 24) + Pad("  Input", 22));
  EXPECT_EQ(s.At(7, 6).attr, attr::Normal);  // all 0xFF: the NULL cell is selected
  EXPECT_EQ(bars, std::vector<int>{3});
  EXPECT_EQ(WindowCount(ui), 0);
}

TEST_F(PasswordScreenTest, NullCellClearsThePagersPassword) {
  struct Case {
    NewPasswordResult answer;
    bool success;
  } cases[] = {{NewPasswordResult::Accepted, true}, {NewPasswordResult::NotConfirmed, false}};
  for (const auto& c : cases) {
    // Both answers run in one fixture, so what the first pass recorded is dropped before the
    // second.
    clearCalls = 0;
    retryTexts.clear();
    clearAnswer = c.answer;
    Keys({key::Space});
    if (c.success) Keys({key::Enter});  // the "Successful" box
    EXPECT_EQ(Edit({key::F10}), ScreenState::PocsagMain);
    EXPECT_EQ(clearCalls, 1);
    EXPECT_EQ(retryTexts.empty(), c.success);
    if (c.success) {
      // The box waited on the screen of the second key.
      EXPECT_NE(Snap(1).Row(11, 0, 80).find("Successful"), std::string::npos);
    } else {
      EXPECT_EQ(retryTexts.front(), "FAILED !! Writeing Data error");
    }
    // The NULL cell has its own clearing request and must not go through the one that sets a
    // password.
    EXPECT_TRUE(passwordChoices.empty());
  }
}

TEST_F(PasswordScreenTest, OtherCellsSetThePasswordAndCloseOnSuccess) {
  setPasswordAnswers = {SetPasswordResult::NotSet, SetPasswordResult::Set};  // the first is refused: the screen stays
  // The script has no F10, so the return itself shows that success closed the screen. The second
  // Right starts from the cell that was refused and reaches Input, whose range text is handed on
  // as written.
  EXPECT_EQ(Edit({key::Right, key::Enter, key::Right, key::Enter}), ScreenState::PocsagMain);
  ASSERT_EQ(passwordChoices.size(), 2u);
  EXPECT_EQ(passwordChoices[0], "1234");
  EXPECT_EQ(passwordChoices[1], "0x30,0x39");
  EXPECT_EQ(WindowCount(ui), 0);
  EXPECT_TRUE(keys.script.Empty());
}

TEST_F(PasswordScreenTest, FunctionKeys) {
  EXPECT_EQ(Edit({key::F5}), ScreenState::NextUnit);
  menuAnswer = 4;
  EXPECT_EQ(Edit({key::F4}), ScreenState::SetDataAgain);
  EXPECT_EQ(editSection, 4);
  confirmAnswers = {ConfirmChoice::Ok};
  // Two Rights move the selection off NULL first; otherwise the checks after F9 would pass even if
  // Default did nothing.
  EXPECT_EQ(Edit({key::Right, key::Right, key::F9, key::F10}), ScreenState::PocsagMain);
  EXPECT_EQ(Line(Snap(-1)).substr(2, 4), "NULL");  // Default: back to the first cell
  EXPECT_EQ(Snap(-1).At(7, 6).attr, attr::Normal);
  EXPECT_EQ(WindowCount(ui), 0);
}

}  // namespace
}  // namespace korv
