#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace korv {
namespace {

using test::UiFixture;

struct InputCase {
  const char* name;
  std::string text;
  int width;
  std::vector<uint16_t> keys;
  int result;
  std::string after;
};

TEST(InputLine, Cases) {
  // Typed text comes back padded with blanks to the width. In the backspace row ABC becomes AB,
  // then A after Left, then AD, so width 4 gives "AD" and two blanks. Text that was never retyped
  // keeps its length, even when longer than the field.
  const std::vector<InputCase> cases = {
      {"enter keeps the text", "12  ", 4, {key::Enter}, 13, "12  "},
      {"esc keeps the text", "12  ", 4, {key::Esc}, 27, "12  "},
      {"extended key first", "12  ", 4, {key::Up}, key::Up, "12  "},
      {"typing replaces", "12  ", 4, {'7', '8', key::Enter}, 13, "78  "},
      {"backspace left delete", "", 4, {'A', 'B', 'C', key::Backspace, key::Left, 'D', key::Enter}, 13, "AD  "},
      {"back not below zero", "", 3, {'A', key::Backspace, key::Backspace, 'B', key::Enter}, 13, "B  "},
      {"full field ignores more", "", 3, {'1', '2', '3', '4', key::Enter}, 13, "123"},
      {"control first key is blank", "xy", 2, {key::Tab, 'Z', key::Enter}, 13, " Z"},
      {"other keys do nothing", "", 3, {'A', key::F1, key::Tab, 'B', key::Enter}, 13, "AB "},
      {"esc restarts with the old text", "OLD ", 4, {'N', 'E', key::Esc, key::Enter}, 13, "OLD "},
      {"esc twice", "OLD ", 4, {'N', key::Esc, key::Esc}, 27, "OLD "},
      {"old text cut to width", "ABCDEF", 3, {key::Enter}, 13, "ABCDEF"},
      {"width one keeps its character", "", 1, {'5', key::Enter}, 13, "5"},
      {"width one is retyped in place", "", 1, {'5', '6', key::Enter}, 13, "6"},
  };
  for (const InputCase& c : cases) {
    UiFixture f;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    std::string text = c.text;
    EXPECT_EQ(InputLine(f.ui, text, c.width, 10, 5), c.result) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
    // A key left in the script would mean InputLine returned too early.
    EXPECT_TRUE(f.keys.script.Empty()) << c.name;
  }
}

TEST(InputLine, FieldDisplayAndAttributes) {
  UiFixture f;
  f.Keys({'A', 'B', key::Backspace, key::Enter});
  std::string text = "WXYZ";
  InputLine(f.ui, text, 4, 10, 5);
  // Snapshot n shows the field after n keys, so index 0 is the untouched text. Row takes the row
  // first, while At takes the column first.
  EXPECT_EQ(f.keys.snaps[0].Row(5, 10, 4), "WXYZ");
  EXPECT_EQ(f.keys.snaps[0].At(10, 5).attr, attr::Normal);
  EXPECT_EQ(f.keys.snaps[1].Row(5, 10, 4), "A_  ");  // the underscore marks the position
  EXPECT_EQ(f.keys.snaps[2].Row(5, 10, 4), "AB_ ");
  EXPECT_EQ(f.keys.snaps[3].Row(5, 10, 4), "A_  ");
  EXPECT_EQ(f.screen.Row(5, 10, 4), "A   ");
  EXPECT_EQ(f.screen.At(10, 5).attr, attr::List);
  EXPECT_EQ(f.screen.At(14, 5).ch, ' ');  // nothing written past the field
}

TEST(InputLine, WidthOneShowsNoUnderscore) {
  UiFixture f;
  f.Keys({'Q', key::Enter});
  std::string text = " ";
  InputLine(f.ui, text, 1, 0, 0);
  // Two cells are read so that an underscore drawn just right of the field would show up.
  EXPECT_EQ(f.keys.snaps[1].Row(0, 0, 2), "Q ");
}

TEST(InputLine, ExtendedKeyShowsTheFieldInListColour) {
  UiFixture f;
  f.Keys({key::Down});
  std::string text = "ab";
  EXPECT_EQ(InputLine(f.ui, text, 4, 3, 3), key::Down);
  EXPECT_EQ(f.screen.Row(3, 3, 4), "ab  ");
  EXPECT_EQ(f.screen.At(3, 3).attr, attr::List);
}

}  // namespace
}  // namespace korv
