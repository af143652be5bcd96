#include "app/setdata/set_data.h"

#include <gtest/gtest.h>

#include "tests/app/setdata/setdata_test_support.h"

namespace korv {
namespace {

using test::Choice;
using test::EditorFixture;
using test::Entry;
using test::Pad;

class SetData : public EditorFixture, public ::testing::Test {};

TEST_F(SetData, OpeningDrawsFrameHeadingsListAndBar) {
  Add(Entry("Volume", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}));
  EXPECT_EQ(Edit({key::F10}), ScreenState::PocsagMain);
  const CellScreen& s = Snap(0);
  EXPECT_EQ(s.At(3, 2).ch, 0xDA);
  EXPECT_EQ(s.At(76, 2).ch, 0xBF);
  EXPECT_EQ(s.At(3, 5).ch, 0xC3);
  EXPECT_EQ(s.At(76, 5).ch, 0xB4);
  EXPECT_EQ(s.At(40, 18).ch, 0xC4);
  EXPECT_EQ(s.At(3, 10).ch, 0xB3);
  EXPECT_EQ(s.At(3, 2).attr, attr::Popup);
  EXPECT_EQ(s.Row(3, (78 - 15) / 2, 15), "SYSTEM FUNCTION");
  EXPECT_EQ(s.Row(4, 16, 4), "Item");
  EXPECT_EQ(s.Row(4, 53, 8), "Set Data");
  EXPECT_EQ(ListRow(s, 0), Pad("Volume", 40) + Pad("12", 30));
  EXPECT_TRUE(RowHighlighted(s, 0));
  EXPECT_EQ(s.At(5, 7).attr, attr::List);
  EXPECT_EQ(ChoiceRow(s), Pad("  DATA", 70));
  EXPECT_EQ(SelectedCell(s), 0);
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front(), 3);
  // Leaving closes what the editor opened and clears its area.
  EXPECT_EQ(WindowCount(ui), 0);
  EXPECT_EQ(screen.Row(20, 5, 70), std::string(70, ' '));
}

TEST_F(SetData, DoubleByteFrameAndRangeSeparator) {
  SetDoubleByte(ui, true);
  Add(Entry("Volume", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}));
  Edit({key::Enter, key::Esc, key::F10});
  const CellScreen& s = Snap(0);
  EXPECT_EQ(s.At(3, 2).ch, 0x01);
  EXPECT_EQ(s.At(3, 5).ch, 0x19);
  EXPECT_EQ(s.At(76, 5).ch, 0x17);
  EXPECT_EQ(s.At(3, 9).ch, 0x05);
  EXPECT_EQ(Snap(1).Row(22, 6, 17), "DATA(DEC:00~015):");
}

TEST_F(SetData, FixedAndGroupEntriesAreNotListed) {
  Add(Entry("Fixed", kTypeNBit, "0X01", {}));
  Add(Entry("Group", kTypeGroup, "0", {Choice("G", "A1")}));
  Add(Entry("Shown", kType1Bit, "1", {Choice("On", "1"), Choice("Off", "0")}));
  Edit({key::F10});
  EXPECT_EQ(ListRow(Snap(0), 0), Pad("Shown", 40) + Pad("On", 30));
  EXPECT_EQ(ListRow(Snap(0), 1), std::string(70, ' '));
}

// With nothing listed the movement keys and Enter do nothing; F9 and F10 still work.
TEST_F(SetData, EmptyListIgnoresMovementAndEnter) {
  Add(Entry("Fixed", kTypeNBit, "0X01", {}));
  ScreenState r = Edit({key::Down, key::Up, key::PgUp, key::PgDn, key::Right, key::Enter, key::F9, key::F10});
  EXPECT_EQ(r, ScreenState::PocsagMain);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ListRow(Snap(i), 0), std::string(70, ' '));
    EXPECT_EQ(CursorRow(Snap(i)), -1);
    EXPECT_EQ(ChoiceRow(Snap(i)), std::string(70, ' '));
  }
  EXPECT_EQ(confirmCalls, 1);
}

TEST_F(SetData, SectionOfAnotherKindListsNothing) {
  Add(Entry("Shown", kType1Bit, "1", {Choice("On", "1")}));
  Section().kind = kSlotKindEmpty;
  Edit({key::Down, key::F10});
  EXPECT_EQ(ListRow(Snap(0), 0), std::string(70, ' '));
}

TEST_F(SetData, NoSectionReturnsToTheProtocolsMainScreen) {
  struct Case {
    uint16_t protocol;
    ScreenState result;
  } cases[] = {{kPocsag, ScreenState::PocsagMain},
               {kFlex, ScreenState::FlexMain},
               {kErmes, ScreenState::ErmesMain},
               {kProtocolNone, ScreenState::PocsagMain}};
  for (const auto& c : cases) {
    map.protocol = c.protocol;
    EXPECT_EQ(SetDataEditor(ctx, -1), c.result);
    EXPECT_EQ(WindowCount(ui), 0);
  }
}

// 0 in a DEC or HEX box is stored as "0x00"; 255 in a 1BYTE box as 0XFF.
TEST_F(SetData, NumberBoxesStoreHexValueTexts) {
  FunctionEntry& vol = Add(Entry("Volume", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}));
  FunctionEntry& tone = Add(Entry("Tone", kType1Byte, "0X05", {Choice("DATA", "0x00,0xFF", kChoiceRange)}));
  Keys({key::Enter});
  Type("0");
  Keys({key::Enter});  // accepted: Down pending moves to Tone
  Keys({key::Enter});
  Type("255");
  Keys({key::Enter, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(vol.value, "0x00");
  EXPECT_EQ(tone.value, "0XFF");
  EXPECT_TRUE(vol.flags & kEntryValueNumber);
  // The DEC box: title with the bounds, the value in decimal as the start text.
  const CellScreen& box = Snap(1);
  EXPECT_EQ(box.Row(22, 6, 17), "DATA(DEC:00\xC4" "015):");
  EXPECT_EQ(box.Row(22, 23, 2), "12");
  EXPECT_EQ(box.At(5, 21).attr, attr::Popup);
  EXPECT_EQ(box.At(5 + 17 + 6 - 1, 22).ch, 0xBA);  // the box is the title's length + 6 wide
  // The HEX box shows the value text itself.
  const CellScreen& hex = Snap(4);
  EXPECT_EQ(hex.Row(22, 6, 17), "DATA(HEX:00\xC4" "0FF):");
  EXPECT_EQ(hex.Row(22, 23, 4), "0X05");
  // Back in the list: Volume shows its new value.
  EXPECT_EQ(ListRow(Snap(-1), 0), Pad("Volume", 40) + Pad("0", 30));
}

TEST_F(SetData, RangeBoxRefusesOutsideValuesUntilEsc) {
  FunctionEntry& vol = Add(Entry("Volume", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}));
  Add(Entry("Next", kType1Bit, "1", {Choice("On", "1")}));
  Keys({key::Enter});
  Type("16");
  Keys({key::Enter, key::Esc, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(vol.value, "0X0C");
  // Still in the box after the refusal, and Esc cancels the move to the next entry.
  EXPECT_EQ(Snap(4).Row(22, 6, 5), "DATA(");
  EXPECT_EQ(CursorRow(Snap(-1)), 0);
}

// Both ends of a range are taken, one past either is refused (and Esc leaves the box).
TEST_F(SetData, RangeBoxTakesBothEndsOfItsRange) {
  struct Case {
    const char* typed;
    const char* stored;  // "0X0C": refused, the value stays
  } cases[] = {{"2", "0X02"}, {"15", "0X0F"}, {"0x0f", "0X0F"}, {"1", "0X0C"}, {"16", "0X0C"}};
  for (const auto& c : cases) {
    Section().entries.clear();
    keys.snaps.clear();
    FunctionEntry& e = Add(Entry("Volume", kTypeNBit, "0X0C", {Choice("DATA", "2,15", kChoiceRange)}));
    Keys({key::Enter});
    Type(c.typed);
    Keys({key::Enter});
    if (std::string(c.stored) == "0X0C") Keys({key::Esc});
    Keys({key::F10});
    SetDataEditor(ctx, kSlot);
    EXPECT_EQ(e.value, c.stored) << c.typed;
    EXPECT_TRUE(keys.script.Empty()) << c.typed;
  }
}

// Pieces 0x00..0x0F and 0x80: 5 and 0x80 are taken, 0x10 is not.
TEST_F(SetData, OneBytePiecesDecideWhatIsAccepted) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"5", "0X05"}, {"0x80", "0X80"}, {"0x10", "0X33"},
               // The ends of each piece, and one past the single value.
               {"0x0F", "0X0F"}, {"0x7F", "0X33"}, {"0x81", "0X33"}};
  for (const auto& c : cases) {
    Section().entries.clear();
    keys.snaps.clear();
    FunctionEntry& e = Add(Entry("Tone", kType1Byte, "0X33", {Choice("DATA", "0x00,0x0F|0x80", kChoiceRange)}));
    Keys({key::Enter});
    Type(c.typed);
    Keys({key::Enter});
    if (std::string(c.stored) == "0X33") Keys({key::Esc});
    Keys({key::F10});
    SetDataEditor(ctx, kSlot);
    EXPECT_EQ(e.value, c.stored) << c.typed;
    EXPECT_TRUE(keys.script.Empty()) << c.typed;
  }
}

// Bounds 0000 and 1111: 101 is stored as 0101, 0 as 0000.
TEST_F(SetData, BinaryBoxPadsToTheBoundWidth) {
  FunctionEntry& a = Add(Entry("ModeA", kTypeBBit, "1111", {Choice("DATA", "0000,1111", kChoiceRange)}));
  FunctionEntry& b = Add(Entry("ModeB", kTypeBBit, "1111", {Choice("DATA", "0000,1111", kChoiceRange)}));
  // Bounds written with their b suffix: the suffix is neither a digit of the width nor
  // repeated in the title.
  FunctionEntry& c = Add(Entry("ModeC", kTypeBBit, "11", {Choice("DATA", "00b,11B", kChoiceRange)}));
  Keys({key::Enter});
  Type("101");
  Keys({key::Enter, key::Enter});
  Type("0");
  Keys({key::Enter, key::Enter});
  Type("1");
  Keys({key::Enter, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(a.value, "0101");
  EXPECT_EQ(b.value, "0000");
  EXPECT_EQ(c.value, "01");
  EXPECT_EQ(Snap(1).Row(22, 6, 22), "DATA(BIN:0000B\xC4" "1111B):");
  EXPECT_EQ(Snap(1).Row(22, 28, 4), "1111");
  EXPECT_EQ(Snap(-2).Row(22, 6, 18), "DATA(BIN:00B\xC4" "11B):");
}

// The box is its title, the longer bound's digits and two cells wide; the field takes
// that many digits. Each end of the range is taken, left-padded to the width; one past
// each end is refused and the box asks again.
TEST_F(SetData, BinaryBoxTakesEachEndInTheLongerBoundsWidth) {
  struct Case {
    const char* data;
    const char* typed;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {
      {"010,110", "001", nullptr},
      {"010,110", "010", "010"},
      {"010,110", "10", "010"},
      {"010,110", "110", "110"},
      {"010,110", "111", nullptr},
      {"010,110", "0110", "011"},  // the fourth digit is not taken
      // Bounds of different widths: the longer one's.
      {"1,1000", "0", nullptr},
      {"1,1000", "1", "0001"},
      {"1,1000", "1000", "1000"},
      {"1,1000", "1001", nullptr},
      {"1,1000", "10000", "1000"},
      {"0001,11", "0000", nullptr},
      {"0001,11", "0001", "0001"},
      {"0001,11", "11", "0011"},
      {"0001,11", "100", nullptr},
      {"1000,1111b", "111", nullptr},
      {"1000,1111b", "1000", "1000"},
      {"0,1", "0", "0"},
      {"0,1", "1", "1"},
      {"0,1", "11", "1"},
      {"00000000,11111111", "0", "00000000"},
      {"00000000,11111111", "11111111", "11111111"},
      {"00000000,11111111", "111111110", "11111111"},
      {"0000000000,1111111111", "1111111111", "1111111111"},
      {"0000000000,1111111111", "1", "0000000001"},
  };
  for (const Case& c : cases) {
    const std::string kept = c.stored != nullptr && std::string(c.stored) == "1" ? "0" : "1";
    const std::string what = std::string(c.data) + " " + c.typed;
    Section().entries.clear();
    keys.snaps.clear();
    FunctionEntry& e = Add(Entry("Mode", kTypeBBit, kept, {Choice("DATA", c.data, kChoiceRange)}));
    Keys({key::Enter});
    Type(c.typed);
    Keys({key::Enter});
    if (c.stored == nullptr) Keys({key::Esc});
    Keys({key::F10});
    SetDataEditor(ctx, kSlot);
    EXPECT_EQ(e.value, c.stored != nullptr ? c.stored : kept) << what;
    EXPECT_TRUE(keys.script.Empty()) << what << ": a refused number keeps the box open";

    // The title, its bounds without their b; the box from column 5 of row 21.
    std::string data = c.data;
    if (data.back() == 'b') data.pop_back();
    const size_t comma = data.find(',');
    const std::string low = data.substr(0, comma), high = data.substr(comma + 1);
    const std::string title = "DATA(BIN:" + low + "B\xC4" + high + "B):";
    const int width = static_cast<int>(std::max(low.size(), high.size()));
    const int boxWidth = static_cast<int>(title.size()) + width + 2;
    const CellScreen& box = Snap(1);
    EXPECT_EQ(box.Row(22, 6, static_cast<int>(title.size())), title) << what;
    EXPECT_EQ(box.At(5, 21).ch, 0xC9) << what;
    EXPECT_EQ(box.At(5 + boxWidth - 1, 21).ch, 0xBB) << what;
    EXPECT_NE(box.At(5 + boxWidth, 21).ch, 0xBB) << what;
  }
}

TEST_F(SetData, FixedChoiceStoresItsValueText) {
  FunctionEntry& sw = Add(Entry("Switch", kTypeNBit, "0000", {Choice("Off", "0000"), Choice("On", "0X01")}));
  FunctionEntry& bit = Add(Entry("Beep", kType1Bit, "1", {Choice("On", "1"), Choice("Off", "0")}));
  Edit({key::Right, key::Enter, key::Right, key::Enter, key::F10});
  EXPECT_EQ(sw.value, "0X01");
  EXPECT_EQ(bit.value, "0");
  EXPECT_TRUE(sw.flags & kEntryValueNumber);
  // Enter moved the cursor to the next entry.
  EXPECT_EQ(CursorRow(Snap(2)), 1);
  EXPECT_EQ(ListRow(Snap(-1), 0), Pad("Switch", 40) + Pad("On", 30));
}

TEST_F(SetData, NByteLeftBlankBecomesEmpty) {
  const std::string old = std::string("AB") + std::string(6, '\xFF');
  FunctionEntry& name = Add(Entry("Owner", kTypeNByte, old, {Choice("TEXT", "0x20,0x7E", kChoiceRange)}, kEntryValueText, 8));
  Edit({key::Enter, key::Delete, key::Delete, key::Enter, key::F10});
  EXPECT_EQ(name.value, std::string(8, '\xFF'));
  EXPECT_TRUE(name.flags & kEntryValueEmptied);
  EXPECT_EQ(ListRow(Snap(-1), 0), Pad("Owner", 40) + Pad("NULL", 30));
  // The field stood at column 6 of the box's first line, showing the old text.
  EXPECT_EQ(Snap(1).Row(22, 6, 7), "DATA:AB");
}

TEST_F(SetData, NByteTemplateTakesOnlyAllowedCharacters) {
  FunctionEntry& name =
      Add(Entry("Owner", kTypeNByte, std::string(4, '\xFF'), {Choice("TEXT", "0x41,0x5A", kChoiceRange)}, kEntryValueText | kEntryValueEmptied, 4));
  Keys({key::Enter});
  Type("Ab1C");
  Keys({key::Enter, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(name.value, std::string("AC") + std::string(2, '\xFF'));
  EXPECT_TRUE(name.flags & kEntryValueText);
  EXPECT_FALSE(name.flags & kEntryValueEmptied);
}

// A field of more than 64 bytes takes two lines: the taller, wider box from row 19.
TEST_F(SetData, LongFieldsUseTheTwoLineBox) {
  struct Case {
    uint16_t length;
    int top, width, height;
  } cases[] = {{8, 21, 8 + 9, 3}, {64, 21, 64 + 9, 3}, {70, 19, 73, 4}};
  for (const auto& c : cases) {
    Section().entries.clear();
    keys.snaps.clear();
    const std::string old = "AB" + std::string(c.length - 2, '\xFF');
    FunctionEntry& e = Add(Entry("Owner", kTypeNByte, old, {Choice("TEXT", "0x20,0x7E", kChoiceRange)}, kEntryValueText, c.length));
    Edit({key::Enter, key::Esc, key::F10});
    const CellScreen& box = Snap(1);
    EXPECT_EQ(box.At(5, c.top).ch, 0xC9) << c.length;
    EXPECT_EQ(box.At(5 + c.width - 1, c.top).ch, 0xBB) << c.length;
    EXPECT_EQ(box.At(5, c.top + c.height - 1).ch, 0xC8) << c.length;
    EXPECT_EQ(box.Row(c.top + 1, 6, 7), "DATA:AB") << c.length;
    EXPECT_EQ(e.value, old) << c.length;
  }
}

TEST_F(SetData, EscInAFieldKeepsTheValue) {
  const std::string old = std::string("AB") + std::string(6, '\xFF');
  FunctionEntry& name = Add(Entry("Owner", kTypeNByte, old, {Choice("TEXT", "0x20,0x7E", kChoiceRange)}, kEntryValueText, 8));
  Keys({key::Enter});
  Type("XYZ");
  Keys({key::Esc, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(name.value, old);
}

TEST_F(SetData, NByteNullCells) {
  FunctionEntry& pw = Add(Entry("Pass", kTypeNByteNull, std::string(4, '\0'),
                                {Choice("Fixed", "1234"), Choice("Typed", "0x30,0x39", kChoiceRange)}, kEntryValueNumber, 4));
  Add(Entry("Other", kType1Bit, "1", {Choice("On", "1")}));
  // All zero bytes: the line starts on the NULL cell. Right, Enter copies the fixed choice;
  // Up, Left, Enter puts the NULL value back.
  Edit({key::Right, key::Enter, key::Up, key::Left, key::Enter, key::F10});
  EXPECT_EQ(ChoiceRow(Snap(0)).substr(0, 48), Pad("  NULL", 24) + Pad("  Fixed", 24));
  EXPECT_EQ(SelectedCell(Snap(0)), 0);
  EXPECT_EQ(SelectedCell(Snap(3)), 1);  // back on Pass after the fixed choice
  EXPECT_EQ(pw.value, std::string(4, '\0'));
  EXPECT_EQ(ListRow(Snap(3), 0), Pad("Pass", 40) + Pad("Fixed", 30));
  EXPECT_EQ(ListRow(Snap(-1), 0), Pad("Pass", 40) + Pad("NULL", 30));
}

TEST_F(SetData, FourBitFieldUsesTheCharacterTable) {
  FunctionEntry& call = Add(Entry("Call", kType4Bit, "12", {Choice("TABLE", "0123456789||||||", kChoiceCharTable)}, kEntryValueText, 4));
  Keys({key::Enter});
  Type("9A|3");
  Keys({key::Enter, key::F10});
  SetDataEditor(ctx, kSlot);
  // Insert mode at position 0: 9 and 3 go in before the old digits, A and '|' are refused.
  EXPECT_EQ(call.value, "9312");
  EXPECT_EQ(ListRow(Snap(-1), 0), Pad("Call", 40) + Pad("9312", 30));
}

TEST_F(SetData, EnterOnTheDataCellIsIgnored) {
  FunctionEntry& e = Add(Entry("Free", kTypeNBit, "0X01", {}, 0));
  Add(Entry("Next", kType1Bit, "1", {Choice("On", "1")}));
  Edit({key::Enter, key::F10});
  EXPECT_EQ(e.value, "0X01");
  EXPECT_EQ(CursorRow(Snap(-1)), 0);
}

TEST_F(SetData, ThreeCellPaging) {
  std::vector<DataChoice> five;
  for (int i = 0; i < 5; ++i) five.push_back(Choice("C" + std::to_string(i), std::to_string(i)));
  Add(Entry("Level", kType1Bit, "0", five));
  Edit({key::Right, key::Right, key::Right, key::Right, key::Right, key::Left, key::Left, key::Left, key::Left,
       key::Left, key::F10});
  auto firstLabel = [&](int i) { return ChoiceRow(Snap(i)).substr(2, 2); };
  EXPECT_EQ(firstLabel(0), "C0");
  EXPECT_EQ(SelectedCell(Snap(2)), 2);
  EXPECT_EQ(firstLabel(3), "C1");  // the third Right scrolls one cell
  EXPECT_EQ(firstLabel(5), "C2");
  EXPECT_EQ(SelectedCell(Snap(5)), 2);  // nothing past the last cell
  EXPECT_EQ(SelectedCell(Snap(7)), 0);
  EXPECT_EQ(firstLabel(8), "C1");
  EXPECT_EQ(firstLabel(10), "C0");
  EXPECT_EQ(SelectedCell(Snap(10)), 0);
}

TEST_F(SetData, StartCellPageHoldsTheValue) {
  std::vector<DataChoice> five;
  for (int i = 0; i < 5; ++i) five.push_back(Choice("C" + std::to_string(i), std::to_string(i)));
  Add(Entry("Level", kType1Bit, "4", five));
  Edit({key::F10});
  EXPECT_EQ(ChoiceRow(Snap(0)).substr(2, 2), "C3");
  EXPECT_EQ(SelectedCell(Snap(0)), 1);
}

class SetDataList : public SetData {
 protected:
  void Fill(int n) {
    for (int i = 0; i < n; ++i) Add(Entry("E" + std::to_string(i), kType1Bit, "1", {Choice("On", "1")}));
  }
  static std::string Name(const CellScreen& s, int row) {
    std::string r = ListRow(s, row).substr(0, 40);
    return r.substr(0, r.find(' '));
  }
};

// PgUp pages toward the end of the list; on the last page it stops on the last entry.
TEST_F(SetDataList, PgUpOnTheLastPageStopsOnTheLastEntry) {
  Fill(5);
  Edit({key::PgUp, key::F10});
  EXPECT_EQ(CursorRow(Snap(1)), 4);
  EXPECT_EQ(Name(Snap(1), 0), "E0");
}

// Scrolled to the end with the cursor part way up: PgUp goes to the last entry and the
// list stays where it is.
TEST_F(SetDataList, PgUpOnAScrolledLastPageDoesNotScroll) {
  Fill(14);
  for (int i = 0; i < 13; ++i) Keys({key::Down});
  for (int i = 0; i < 5; ++i) Keys({key::Up});
  Keys({key::PgUp, key::F10});
  SetDataEditor(ctx, kSlot);
  ASSERT_EQ(CursorRow(Snap(18)), 6);
  ASSERT_EQ(Name(Snap(18), 0), "E2");
  EXPECT_EQ(CursorRow(Snap(19)), 11);
  EXPECT_EQ(Name(Snap(19), 0), "E2");
  EXPECT_EQ(Name(Snap(19), 11), "E13");
}

TEST_F(SetDataList, PgUpPagesTowardTheEndPgDnTowardTheStart) {
  Fill(30);
  Edit({key::PgUp, key::PgUp, key::PgDn, key::PgDn, key::PgDn, key::F10});
  EXPECT_EQ(Name(Snap(1), 0), "E12");
  EXPECT_EQ(CursorRow(Snap(1)), 11);
  EXPECT_EQ(Name(Snap(1), 11), "E23");
  EXPECT_EQ(Name(Snap(2), 11), "E29");  // the second PgUp stops at the end
  EXPECT_EQ(Name(Snap(3), 0), "E6");
  EXPECT_EQ(CursorRow(Snap(3)), 0);
  EXPECT_EQ(Name(Snap(4), 0), "E0");
  EXPECT_EQ(Name(Snap(5), 0), "E0");
}

TEST_F(SetDataList, ScrollingOneLineAtATime) {
  Fill(14);
  std::vector<uint16_t> downs(12, key::Down);
  for (auto k : downs) Keys({k});
  Keys({key::Down, key::Down, key::Up});
  for (int i = 0; i < 11; ++i) Keys({key::Up});
  Keys({key::Up, key::Up, key::F10});
  SetDataEditor(ctx, kSlot);
  EXPECT_EQ(CursorRow(Snap(11)), 11);
  EXPECT_EQ(Name(Snap(12), 0), "E1");  // the 12th Down scrolled
  EXPECT_EQ(Name(Snap(12), 11), "E12");
  EXPECT_EQ(Name(Snap(14), 11), "E13");  // no entry after E13: the cursor stays
  EXPECT_EQ(CursorRow(Snap(14)), 11);
  EXPECT_EQ(CursorRow(Snap(15)), 10);
  EXPECT_EQ(Name(Snap(26), 0), "E1");
  EXPECT_EQ(CursorRow(Snap(26)), 0);
  EXPECT_EQ(Name(Snap(27), 0), "E0");  // Up at row 0 scrolled back
  EXPECT_EQ(Name(Snap(27), 1), "E1");
  EXPECT_TRUE(RowHighlighted(Snap(27), 0));
  EXPECT_FALSE(RowHighlighted(Snap(27), 1));
}

TEST_F(SetData, F4StoresTheChosenSection) {
  Add(Entry("Shown", kType1Bit, "1", {Choice("On", "1")}));
  menuAnswer = -1;
  Keys({key::F4});
  Keys({key::F10});
  EXPECT_EQ(SetDataEditor(ctx, kSlot), ScreenState::PocsagMain);
  EXPECT_EQ(editSection, -1);
  menuAnswer = 5;
  EXPECT_EQ(Edit({key::F4}), ScreenState::SetDataAgain);
  EXPECT_EQ(editSection, 5);
  EXPECT_EQ(WindowCount(ui), 0);
}

TEST_F(SetData, F9DefaultRedrawsFromTheReloadedMap) {
  map.protocol = kFlex;
  for (int i = 0; i < 3; ++i) Add(Entry("E" + std::to_string(i), kType1Bit, "1", {Choice("On", "1"), Choice("Off", "0")}));
  reload = [this] {
    for (auto& e : Section().entries) e.value = "0";
  };
  confirmAnswers = {ConfirmChoice::Cancelled, ConfirmChoice::Ok};
  Edit({key::Down, key::F9, key::F9, key::F10});
  EXPECT_EQ(CursorRow(Snap(2)), 1);  // cancelled: nothing changed
  EXPECT_EQ(CursorRow(Snap(3)), 0);
  EXPECT_EQ(ListRow(Snap(3), 2), Pad("E2", 40) + Pad("Off", 30));
  EXPECT_EQ(confirmCalls, 2);
  EXPECT_EQ(WindowCount(ui), 0);
  EXPECT_EQ(bars.size(), 3u);  // opening, and again after each Default dialog
}

TEST_F(SetData, FlexResultAfterDefault) {
  map.protocol = kFlex;
  Add(Entry("E", kType1Bit, "1", {Choice("On", "1")}));
  confirmAnswers = {ConfirmChoice::Ok};
  EXPECT_EQ(Edit({key::F9, key::F10}), ScreenState::FlexFresh);
  EXPECT_EQ(Edit({key::F10}), ScreenState::FlexMain);
}

TEST_F(SetData, PasswordSectionNeedsThePagerOnLine) {
  Section().kind = kSlotKindPassword;
  Add(Entry("PASSWORD", kTypeNByteNull, std::string(4, '\xFF'), {Choice("Fixed", "1234")}, kEntryValueText, 4));
  session.run.onLine = 0;
  EXPECT_EQ(SetDataEditor(ctx, kSlot), ScreenState::PocsagMain);
  EXPECT_TRUE(keys.snaps.empty());
  EXPECT_EQ(WindowCount(ui), 0);
}

}  // namespace
}  // namespace korv
