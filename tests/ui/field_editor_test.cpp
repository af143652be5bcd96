#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/field_editor.h"

namespace korv {
namespace {

using test::UiFixture;

// Text longer than the field is cut and shorter text is padded with 0xFF, the filler that marks
// the unused end of a field.
std::vector<uint8_t> Field(std::string_view text, size_t length) {
  std::vector<uint8_t> b(length, 0xFF);
  for (size_t i = 0; i < text.size() && i < length; ++i) b[i] = static_cast<uint8_t>(text[i]);
  return b;
}

AllowedList Printable() { return BuildAllowedList("0x20,0x7E|0xA1,0xDF"); }

struct EditCase {
  const char* name;
  std::string start;  // bytes; the rest of the field is filler
  size_t length;
  std::vector<uint16_t> keys;  // 16-bit codes (Enter, Esc, Backspace get their full forms)
  std::string expect;          // the whole buffer afterwards
  FieldEnd result = FieldEnd::Entered;
};

std::string Bytes(std::string_view text, size_t length) {
  auto b = Field(text, length);
  return std::string(b.begin(), b.end());
}

TEST(EditField, Cases) {
  const std::string pair = "\x82\xA0";  // one Shift-JIS character
  const std::vector<EditCase> cases = {
      {"insert at the start", "ABC", 8, {'X', key::Enter}, Bytes("XABC", 8)},
      {"insert into a full field drops the last", "ABCDEFGH", 8, {'X', key::Enter}, Bytes("XABCDEFG", 8)},
      {"overwrite after Insert", "ABC", 8, {key::Insert, 'X', 'Y', key::Enter}, Bytes("XYC", 8)},
      {"fixed mode ignores Insert", "ABC", 8, {key::Insert, 'X', key::Enter}, Bytes("XABC", 8)},
      {"typing at the last position stays there", "ABC", 3, {key::Right, key::Right, 'X', 'Y', key::Enter},
       Bytes("ABY", 3)},
      {"refused characters", "", 4, {'a', '1', key::Enter}, Bytes("1", 4)},
      {"right stops at the end of the text", "AB", 8, {key::Right, key::Right, key::Right, 'X', key::Enter},
       Bytes("ABX", 8)},
      {"right on filler does nothing", "", 4, {key::Right, '1', key::Enter}, Bytes("1", 4)},
      {"left not below zero", "AB", 4, {key::Left, '1', key::Enter}, Bytes("1AB", 4)},
      {"backspace", "ABC", 8, {key::Right, key::Right, key::Backspace, key::Enter}, Bytes("AC", 8)},
      {"backspace at zero", "ABC", 8, {key::Backspace, key::Enter}, Bytes("ABC", 8)},
      {"delete", "ABC", 8, {key::Right, key::Delete, key::Enter}, Bytes("AC", 8)},
      {"esc keeps what was typed", "ABC", 8, {'1', key::Esc}, Bytes("1ABC", 8), FieldEnd::Escaped},
      {"overwrite the first byte of a pair", "A" + pair + "B", 8, {key::Insert, key::Right, '1', key::Enter},
       Bytes("A1\xFF" "B", 8)},
      {"backspace behind a pair", "A" + pair + "B", 8, {key::Right, key::Right, key::Backspace, key::Enter},
       Bytes("AB", 8)},
      {"delete on a pair", "A" + pair + "B", 8, {key::Right, key::Delete, key::Enter}, Bytes("AB", 8)},
      {"left lands on the first byte", "A" + pair + "B", 8, {key::Right, key::Right, key::Left, '1', key::Enter},
       Bytes("A1" + pair + "B", 8)},
      {"insert pushes a pair's first byte out", "ABCDEF" + pair, 8, {'1', key::Enter}, Bytes("1ABCDEF", 8)},
      {"insert moves a pair that still fits", "ABCDE" + pair, 8, {'1', key::Enter}, Bytes("1ABCDE" + pair, 8)},
      // Right onto a pair's second byte in the last position goes back to its first byte.
      {"right stops before a pair at the end", "AB" + pair, 4,
       {key::Right, key::Right, key::Right, key::Insert, '1', key::Enter}, Bytes("AB1\xFF", 4)},
  };
  for (const EditCase& c : cases) {
    UiFixture f;
    SetDoubleByte(f.ui, true);
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    auto buffer = Field(c.start, c.length);
    const bool fixed = std::string_view(c.name).find("fixed") != std::string_view::npos;
    EXPECT_EQ(EditField(f.ui, 5, 5, BuildAllowedList("0x30,0x39|0x41,0x5A"), buffer, fixed), c.result) << c.name;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.expect) << c.name;
    EXPECT_TRUE(f.keys.script.Empty()) << c.name;
    EXPECT_EQ(f.screen.cursor, CursorShape::Hidden) << c.name;
  }
}

TEST(EditField, TypedDoubleByteCharacterIsReadWholeAndRefused) {
  UiFixture f;
  SetDoubleByte(f.ui, true);
  f.keys.script.PushFull(0x0082);  // first byte, no scan code
  f.keys.script.PushFull(0x00A0);  // second byte
  f.keys.script.Push('7');
  f.keys.script.Push(key::Enter);
  auto buffer = Field("", 4);
  EXPECT_EQ(EditField(f.ui, 0, 0, BuildAllowedList("0x20,0xFE"), buffer, false), FieldEnd::Entered);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), Bytes("7", 4));
}

// On a single-byte screen the same bytes are code page 437 characters, one cell each.
TEST(EditField, SingleByteScreenHasNoPairs) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<uint16_t> full;  // full-form keys
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"typed e-acute and the key after it are both kept", "", {0x0082, 0x2C7A, key::FullEnter}, "\x82z"},
      {"backspace removes one byte", "\x82\xA0x", {key::Right, key::Right, key::FullBackspace, key::FullEnter},
       "\x82x"},
      {"delete removes one byte", "\x82\xA0x", {key::Delete, key::FullEnter}, "\xA0x"},
  };
  for (const Case& c : cases) {
    UiFixture f;
    for (uint16_t k : c.full) f.keys.script.PushFull(k);
    auto buffer = Field(c.start, 4);
    EXPECT_EQ(EditField(f.ui, 0, 0, BuildAllowedList("0x20,0xFE"), buffer, false), FieldEnd::Entered);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), Bytes(c.expect, 4)) << c.name;
    EXPECT_TRUE(f.keys.script.Empty()) << c.name;
  }
}

TEST(EditField, CursorShapeFollowsTheMode) {
  UiFixture f;
  f.Keys({key::Insert, key::Insert, key::Enter});
  auto buffer = Field("AB", 4);
  EXPECT_EQ(EditField(f.ui, 0, 0, Printable(), buffer, false), FieldEnd::Entered);
  EXPECT_EQ(f.keys.snaps[0].cursor, CursorShape::Block);
  EXPECT_EQ(f.keys.snaps[1].cursor, CursorShape::Underline);
  EXPECT_EQ(f.keys.snaps[2].cursor, CursorShape::Block);
}

TEST(EditField, LongFieldTakesTwoLines) {
  UiFixture f;
  SetAttr(f.ui, 0x70);
  std::string text(100, 'k');
  for (int i = 0; i < 63; ++i) f.keys.script.Push(key::Right);
  f.keys.script.Push(key::Right);
  f.keys.script.Push(key::Enter);
  auto buffer = Field(text, 100);
  EXPECT_EQ(EditField(f.ui, 10, 4, Printable(), buffer, false), FieldEnd::Entered);
  const CellScreen& at63 = f.keys.snaps[63];
  EXPECT_EQ(at63.cursorX, 10 + 63);
  EXPECT_EQ(at63.cursorY, 4);
  const CellScreen& at64 = f.keys.snaps[64];
  EXPECT_EQ(at64.cursorX, 10);
  EXPECT_EQ(at64.cursorY, 5);
  EXPECT_EQ(f.screen.Row(4, 10, 64), std::string(64, 'k'));
  EXPECT_EQ(f.screen.Row(5, 10, 36), std::string(36, 'k'));
  EXPECT_EQ(f.screen.At(46, 5).ch, ' ');
  EXPECT_EQ(f.screen.At(10, 5).attr, attr::Normal);
}

TEST(EditField, FillerCellsTakeTheCurrentAttribute) {
  UiFixture f;
  SetAttr(f.ui, 0x70);
  f.Keys({key::Enter});
  auto buffer = Field("AB", 5);
  EXPECT_EQ(EditField(f.ui, 0, 0, Printable(), buffer, false), FieldEnd::Entered);
  EXPECT_EQ(f.screen.Row(0, 0, 5), "AB   ");
  EXPECT_EQ(f.screen.At(1, 0).attr, attr::Normal);
  EXPECT_EQ(f.screen.At(2, 0).attr, 0x70);
}

TEST(BuildAllowedList, Templates) {
  struct Case {
    std::string templ;
    std::vector<uint8_t> expect;
  };
  std::vector<uint8_t> digitsA;
  for (uint8_t c = '0'; c <= '9'; ++c) digitsA.push_back(c);
  digitsA.push_back('A');
  // Items are separated by '|', and a comma makes a range with both ends included. Numbers follow
  // the C prefixes for hex and octal. A range that runs backwards adds nothing, and an item that
  // is not a number is skipped without ending the list.
  const std::vector<Case> cases = {
      {"0x30,0x39|0x41", digitsA},
      {"65|066|0x43", {'A', '6', 'C'}},  // 066 is octal 54
      {"0xFC,0xFF", {0xFC, 0xFD, 0xFE}},    // 0xFF ends the list and cannot be typed
      {"0x41,0x40", {}},
      {"junk|0x41", {'A'}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildAllowedList(c.templ), c.expect) << c.templ;
}

TEST(BuildAllowedList, Limits) {
  // The widest range without the filler: 0 to 254 is 255 codes, and all of them must fit.
  EXPECT_EQ(BuildAllowedList("0,254").size(), kMaxAllowedCodes);
  std::string many;
  // Builds 25 single codes from 65 upwards; the items after the twentieth are ignored, not
  // reported as an error.
  for (int i = 0; i < 25; ++i) many += std::to_string(0x41 + i) + "|";
  EXPECT_EQ(BuildAllowedList(many).size(), 20u);  // at most 20 items
}

}  // namespace
}  // namespace korv
