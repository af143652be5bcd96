/*
 * Checks how a ROM map entry becomes text for the Set Data screen: the fixed 70-column list row,
 * the bare value, whether an entry gets a row at all, and the row of choice cells. Tables of
 * hand-made entries go straight to these functions, and the list-row cases then run again through
 * SetDataEditor, so the returned text and the drawn screen must agree. The last test needs the
 * sample maps under KORV_SOURCE_DIR.
 */
#include "model/setdata/entry_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/rommap/reader.h"
#include "platform/sink.h"

#include "app/setdata/set_data.h"
#include "tests/app/setdata/setdata_test_support.h"

namespace korv {
namespace {

using test::Choice;
using test::Entry;
using test::Pad;

// A row is 40 columns of display name and 30 of value. substr throws on a row shorter than 40,
// which is why the table test asserts the length before it calls this.
std::string ValuePart(const FunctionEntry& e) { return EntryLine(e).substr(40); }

TEST(EntryLine, ValuePartByType) {
  const std::vector<DataChoice> lowHigh = {Choice("Low", "0,9", kChoiceRange), Choice("High", "10,15", kChoiceRange)};
  const std::vector<DataChoice> onOff = {Choice("Off", "0000"), Choice("On", "0X05")};
  // One choice can hold several pieces split by '|': 0X80 belongs to Low through its second piece,
  // while 0X10 lies between 0x0F and 0x20 and fits neither choice.
  const std::vector<DataChoice> pieces = {Choice("Low", "0x00,0x0F|0x80", kChoiceRange),
                                          Choice("Mid", "0x20,0x2F", kChoiceRange)};
  const std::vector<DataChoice> bbit = {Choice("A", "0000,0011", kChoiceRange), Choice("B", "1000,1011", kChoiceRange)};
  // A stored text fills its field with 0xFF: three letters and five fill bytes make the entries'
  // length of 8. The 70-column row shows the fill as blanks inside the quotes.
  const std::string abc = std::string("ABC") + std::string(5, '\xFF');
  struct Case {
    const char* what;
    FunctionEntry e;
    std::string value;
  } cases[] = {
      {"NBIT, one range", Entry("Vol", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}), "12" + std::string(28, ' ')},
      {"NBIT, labelled ranges", Entry("Vol", kTypeNBit, "0X0C", lowHigh), Pad("High", 25) + "12   "},
      {"NBIT, out of every range", Entry("Vol", kTypeNBit, "0X1C", lowHigh), "OUT OF RANGE:0X1C              "},
      {"NBIT fixed choice as decoded from an image", Entry("Sw", kTypeNBit, "0x05", onOff), Pad("On", 30)},
      {"NBIT fixed choice, zero", Entry("Sw", kTypeNBit, "0000", onOff), Pad("Off", 30)},
      {"never set", Entry("Sw", kTypeNBit, "", onOff, 0), Pad("(undefine)", 30)},
      {"NBYTE-NULL never set", Entry("Msg", kTypeNByteNull, "", {}, 0, 8), Pad("NULL", 30)},
      {"1BYTE in a piece", Entry("Tone", kType1Byte, "0X80", pieces), Pad("0X80", 30)},
      {"1BYTE outside the pieces", Entry("Tone", kType1Byte, "0X10", pieces), Pad("OUT OF RANGE:0X10", 30)},
      {"1BYTE fixed choice as decoded from an image, zero",
       Entry("Rate", kType1Byte, "0x0", {Choice("Slow", "0000"), Choice("Fast", "0X1F")}), Pad("Slow", 30)},
      {"1BYTE fixed choice as decoded from an image",
       Entry("Rate", kType1Byte, "0x1f", {Choice("Slow", "0000"), Choice("Fast", "0X1F")}), Pad("Fast", 30)},
      {"1BYTE with one choice", Entry("Tone", kType1Byte, "0X99", {pieces[0]}), Pad("0X99", 30)},
      {"NBYTE text", Entry("Name", kTypeNByte, abc, {Choice("TEXT", "0x20,0x7E", kChoiceRange)}, kEntryValueText, 8),
       Pad("'ABC     '", 30)},
      {"NBYTE emptied", Entry("Name", kTypeNByte, std::string(8, '\xFF'), {Choice("TEXT", "0x41", kChoiceRange)},
                              kEntryValueText | kEntryValueEmptied, 8),
       Pad("NULL", 30)},
      {"NBYTE equal to a fixed choice",
       Entry("Name", kTypeNByte, abc, {Choice("Preset", "ABC")}, kEntryValueNumber, 8), Pad("Preset", 30)},
      {"BBIT in a range", Entry("Mode", kTypeBBit, "1010", bbit), Pad("1010", 30)},
      {"BBIT outside", Entry("Mode", kTypeBBit, "0110", bbit), Pad("OUT OF RANGE:0110", 30)},
      {"4BIT whatever the flags", Entry("Call", kType4Bit, "1234", {Choice("T", "0123456789ABCDEF", kChoiceCharTable)}, 0, 4),
       Pad("1234", 30)},
      {"other type, no matching choice", Entry("Bits", kTypeMBitL, "1,0", {Choice("A", "0,1")}), Pad("OUT OF RANGE:1,0", 30)},
      {"other type, matching choice", Entry("Bit", kType1Bit, "1", {Choice("On", "1"), Choice("Off", "0")}),
       Pad("On", 30)},
  };
  for (const auto& c : cases) {
    std::string line = EntryLine(c.e);
    ASSERT_EQ(line.size(), 70u) << c.what;
    EXPECT_EQ(line.substr(0, 40), Pad(c.e.display, 40)) << c.what;
    EXPECT_EQ(ValuePart(c.e), c.value.substr(0, 30)) << c.what;
  }

  // The same lines on the editor's screen: the first page, then PgUp to the last.
  test::EditorFixture ed;
  // Each case has to be one the editor lists; an unlisted one would shift the rows after it and
  // break the row arithmetic below.
  for (const auto& c : cases) ed.Add(c.e);
  // Screens are saved as a key is asked for: snapshot 0 is the first page, before PgUp acts, and
  // snapshot 1 is what PgUp left.
  ed.Keys({key::PgUp, key::F10});
  ASSERT_EQ(SetDataEditor(ed.ctx, test::EditorFixture::kSlot), ScreenState::PocsagMain);
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < n; ++i) {
    const bool firstPage = i < 12;
    const CellScreen& snap = ed.Snap(firstPage ? 0 : 1);
    // The last page ends on the last entry and so overlaps the first. With 20 cases it starts at
    // entry 8: case 12 is on row 4, case 19 on row 11. Beyond 24 cases a single PgUp would not
    // reach the end.
    const int row = firstPage ? i : i - (n - 12);
    EXPECT_EQ(test::EditorFixture::ListRow(snap, row), Pad(cases[i].e.display, 40) + cases[i].value.substr(0, 30))
        << cases[i].what;
  }
}

// The same values for a line or a table cell: no padding to the editor's columns, and
// what the padding kept apart (a range's label and the number) a blank apart.
TEST(EntryValueText, CompactLayout) {
  const std::vector<DataChoice> lowHigh = {Choice("Low", "0,9", kChoiceRange), Choice("High", "10,15", kChoiceRange)};
  const std::string abc = std::string("ABC") + std::string(5, '\xFF');
  struct Case {
    const char* what;
    FunctionEntry e;
    std::string value;
  } cases[] = {
      {"NBIT, one range", Entry("Vol", kTypeNBit, "0X0C", {Choice("DATA", "0,15", kChoiceRange)}), "12"},
      {"NBIT, labelled ranges", Entry("Vol", kTypeNBit, "0X0C", lowHigh), "High 12"},
      {"NBIT, out of every range", Entry("Vol", kTypeNBit, "0X1C", lowHigh), "OUT OF RANGE:0X1C"},
      {"an out-of-range text longer than the column",
       Entry("Bits", kTypeMBitL, "1,0,1,0,1,0,1,0,1,0,1,0", {Choice("A", "0,1")}), "OUT OF RANGE:1,0,1,0,1,0,1,0,1,0,1,0"},
      {"NBYTE text", Entry("Name", kTypeNByte, abc, {Choice("TEXT", "0x20,0x7E", kChoiceRange)}, kEntryValueText, 8),
       "ABC"},
      {"NBYTE emptied", Entry("Name", kTypeNByte, std::string(8, '\xFF'), {Choice("TEXT", "0x41", kChoiceRange)},
                              kEntryValueText | kEntryValueEmptied, 8),
       "NULL"},
      {"a choice's label", Entry("Bit", kType1Bit, "1", {Choice("On", "1"), Choice("Off", "0")}), "On"},
  };
  // Compact has no 30-column cut: the long out-of-range case has 13 characters of prefix and 23 of
  // value, and all 36 come back.
  for (const Case& c : cases) EXPECT_EQ(EntryValueText(c.e, ValueLayout::Compact), c.value) << c.what;
}

// A 4BIT byte is drawn as a hex digit: 0x01, 0x0A and 0x0D show as 1, A and D. 0x1F is above the
// digit range and shows as a blank.
TEST(EntryLine, ControlBytesNeverReachTheScreen) {
  FunctionEntry e = Entry("Call", kType4Bit, std::string("\x01\x0A\x0D\x1F", 4), {}, kEntryValueText, 4);
  EXPECT_EQ(ValuePart(e).substr(0, 4), "1AD ");
}

// A group is left out even though it has a choice. The other entries show that a choice, or value
// flags of 0, is enough for a row; a set value with no choice is not.
TEST(EntryListed, GroupAndFixedEntriesAreNotListed) {
  EXPECT_FALSE(EntryListed(Entry("G", kTypeGroup, "0", {Choice("A", "1")})));
  EXPECT_FALSE(EntryListed(Entry("Fixed", kTypeNBit, "0X01", {}, kEntryValueText)));
  EXPECT_TRUE(EntryListed(Entry("Free", kTypeNBit, "0X01", {}, 0)));
  EXPECT_TRUE(EntryListed(Entry("Chosen", kTypeNBit, "0X01", {Choice("A", "0X01")})));
}

// An NBYTE-NULL entry gets a NULL cell in front, so choice k, counted from 0, sits in cell k + 1
// and two choices make three cells. The start cell follows the value only if the flags mark it as
// set: with flags 0, 0X0C starts at cell 0 although it lies within High. 0x10 finds Max's 0X10
// because numbers are compared, not letters.
TEST(ChoiceLine, CellsAndStart) {
  const std::vector<DataChoice> three = {Choice("Low", "0,9", kChoiceRange), Choice("High", "10,15", kChoiceRange),
                                         Choice("Max", "0X10")};
  struct Case {
    const char* what;
    FunctionEntry e;
    int cells;
    int start;
  } cases[] = {
      {"range that holds the value", Entry("V", kTypeNBit, "0X0C", three), 3, 1},
      {"fixed choice equal by number", Entry("V", kTypeNBit, "0x10", three), 3, 2},
      {"never set starts at the first cell", Entry("V", kTypeNBit, "0X0C", three, 0), 3, 0},
      {"no choices: the DATA cell", Entry("V", kTypeNBit, "0X0C", {}, 0), 1, 0},
      {"NBYTE-NULL all zero: NULL cell",
       Entry("P", kTypeNByteNull, std::string(4, '\0'), {Choice("Fixed", "1234"), Choice("Typed", "0x30,0x39", kChoiceRange)},
             kEntryValueNumber, 4),
       3, 0},
      {"NBYTE-NULL on its fixed choice",
       Entry("P", kTypeNByteNull, "1234", {Choice("Fixed", "1234"), Choice("Typed", "0x30,0x39", kChoiceRange)},
             kEntryValueNumber, 4),
       3, 1},
      {"NBYTE-NULL typed text: the template",
       Entry("P", kTypeNByteNull, "5678", {Choice("Fixed", "1234"), Choice("Typed", "0x30,0x39", kChoiceRange)},
             kEntryValueText, 4),
       3, 2},
  };
  for (const auto& c : cases) {
    ChoiceLine line = BuildChoiceLine(c.e);
    EXPECT_EQ(line.cells, c.cells) << c.what;
    EXPECT_EQ(line.start, c.start) << c.what;
    EXPECT_EQ(line.text.size(), static_cast<size_t>(c.cells) * 24) << c.what;
  }
  // Table rows 4 and 3 are picked by position, so a row added above them changes what is checked
  // here. A cell is two blanks, a 20-character label and two blanks, 24 in all.
  ChoiceLine withNull = BuildChoiceLine(cases[4].e);
  EXPECT_EQ(withNull.text.substr(0, 48), Pad("  NULL", 24) + "  " + Pad("Fixed", 20) + "  ");
  EXPECT_EQ(BuildChoiceLine(cases[3].e).text, Pad("  DATA", 24));
}

// At its defaults no listed setting of a sample map shows OUT OF RANGE on the Set
// Data screen (a newcomer takes that for a fault).
TEST(EntryLine, SampleMapDefaultsAreInRange) {
  int maps = 0;
  for (const auto& f : std::filesystem::directory_iterator(KORV_SOURCE_DIR "/examples")) {
    if (f.path().extension() != ".ROM") continue;
    ++maps;
    RomMap map;
    RecordingSink sink;
    RomMapOptions options;
    options.defaultPassword = "0000";
    ASSERT_EQ(LoadRomMap(f.path().string(), options, sink, map), MapLoad::Loaded) << f.path();
    for (int slot = kSlotFirstMenu; slot <= kSlotLastMenu; ++slot) {
      if (map.sections[static_cast<size_t>(slot)].kind != kSlotKindListed) continue;
      for (const FunctionEntry& e : map.sections[static_cast<size_t>(slot)].entries) {
        if (!EntryListed(e)) continue;
        EXPECT_EQ(EntryLine(e).find("OUT OF RANGE"), std::string::npos) << f.path().filename() << ": " << EntryLine(e);
      }
    }
  }
  // An empty folder would pass the loops with nothing checked. The exact count catches that, and
  // has to change when a .ROM file is added to or removed from the examples.
  EXPECT_EQ(maps, 6);
}

}  // namespace
}  // namespace korv
