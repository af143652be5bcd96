// The reader's worked examples: header forms, continued lines, items, entries,
// value buffers, defaults, 4BIT tables, the model password, list positions.
#include <gtest/gtest.h>

#include "model/rommap/reader.h"
#include "rommap_test_support.h"

namespace korv {
namespace {

using test::Entry;
using test::Loaded;
using test::LoadPlain;
using namespace std::string_literals;

// The entry tests measure their buffers by these items: A7 to A0 are the bits of one byte, the
// second byte names only its top and bottom bit, VOL is a single byte and TEXT is a run of eight,
// 0x20 to 0x27 inclusive.
const std::string kItems =
    "[ROM_MAP]\n"
    "0x10:A7,A6,A5,A4,A3,A2,A1,A0\n"
    "0x11:B7,,,,,,,B0\n"
    "0x12:VOL\n"
    "0x20,0x27:TEXT\n";

TEST(Reader, HeaderFormsAndHeaderSections) {
  Loaded l;
  // The spellings are mixed on purpose: blanks inside the brackets, lower case, names with and
  // without their underscore, and a comment straight after a header must all be understood.
  LoadPlain(l,
            "[ system ]\n"
            "paging_system:flex3\n"
            "FILEVERSION:1.2\n"
            "EDITION:9\n"
            "[MODELNAME]\n"
            "kp 100,0x21\n"
            "\"Quoted\",033\n"
            "[PROTOCOL]\n"
            "BITRATE:4800\n"
            "PARITY:ODD\n"
            "DATA_BIT:seven\n"
            "STOPBIT:2\n"
            "[ROM_AREA];areas\n"
            "ROM_AREA:0,0x1FF,0\n"
            "FUNCTIONAREA:0x10,0x7F\n"
            "USER_AREA:0x80,0xFF\n"
            "SYSTEM_AREA:0,0xF\n"
            "PREFORMAREA:0x100,0x1FF\n",
            false);
  // The streamed text is evaluated only when the assertion fails, so at(0) does no harm on a load
  // without messages.
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  EXPECT_EQ(m.pagingSystem, "FLEX3");
  EXPECT_EQ(m.protocol, kFlex);
  EXPECT_TRUE(m.Flex3);
  EXPECT_FALSE(m.Variant2);
  EXPECT_EQ(m.fileVersion, "1.2");
  ASSERT_EQ(m.models.size(), 2u);
  // An unquoted name loses its blanks and is put in upper case, so "kp 100" becomes "KP100". A
  // quoted name keeps its case and its quotes as well.
  EXPECT_EQ(m.models[0].name, "KP100");
  EXPECT_EQ(m.models[0].code, "0X21");
  EXPECT_EQ(m.models[1].name, "\"Quoted\"");
  EXPECT_EQ(m.line.bitRate, 4800);
  EXPECT_EQ(m.line.parity, 1);
  EXPECT_EQ(m.line.dataBits, 0);  // not a number: left as it was
  EXPECT_EQ(m.line.stopBits, 2);
  EXPECT_EQ(m.blankFill, 0);
  EXPECT_EQ(m.functionArea.first, 0x10);
  EXPECT_EQ(m.functionArea.last, 0x7F);
  // The three area flags become 2 through the area lines alone, as this map has no function, user
  // or message section.
  EXPECT_EQ(m.functionAreaFlag, 2);
  EXPECT_EQ(m.userAreaFlag, 2);
  EXPECT_EQ(m.preformAreaFlag, 2);
  EXPECT_EQ(m.systemArea.last, 0xF);
}

TEST(Reader, ProtocolVariantsAndParity) {
  struct Row {
    const char* system;
    uint16_t protocol;
    bool variant2, flex3;
  } rows[] = {{"POCSAG", kPocsag, false, false}, {"pocsag2", kPocsag, true, false}, {"FLEX2", kFlex, true, false},
              {"ERMES2", kErmes, false, false},  {"Ermes", kErmes, false, false}};
  // A trailing 2 marks a variant for POCSAG and FLEX but not for ERMES, whose protocol is
  // recognised with or without it. Flex3 stays false throughout this table; the header test covers
  // FLEX3.
  for (const Row& r : rows) {
    Loaded l;
    LoadPlain(l, std::string("[SYSTEM]\nPAGING_SYSTEM:") + r.system + "\n", false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << r.system;
    EXPECT_EQ(l.map.protocol, r.protocol) << r.system;
    EXPECT_EQ(l.map.Variant2, r.variant2) << r.system;
    EXPECT_EQ(l.map.Flex3, r.flex3) << r.system;
  }
  // The first element is spelled as a std::pair to fix the type of the list; the braces after it
  // could not do so alone. ODDS shows that the whole word is compared: it ends as 0 like NONE, not
  // as 1 like ODD.
  for (auto [text, parity] : {std::pair{"NONE", 0}, {"EVEN", 2}, {"ODDS", 0}}) {
    Loaded l;
    LoadPlain(l, std::string("[PROTOCOL]\nPARITY:") + text + "\n", false);
    EXPECT_EQ(l.map.line.parity, parity) << text;
  }
  Loaded fill;
  LoadPlain(fill, "[ROM_AREA]\nROM_AREA:0,0x1FF\n", false);
  // Without a third number the fill is 1, while the header test above writes 0 there and gets 0.
  // Omitting the number therefore does not mean zero.
  EXPECT_EQ(fill.map.blankFill, 1);
}

TEST(Reader, ContinuedLinesJoinAndKeepTheLastLineNumber) {
  Loaded l;
  // A line ending in "+@" goes on in the next one. The comment line has no such ending, yet it
  // does not break the chain, and the bare "+@" adds nothing, so B and C meet as the single name
  // "BC".
  LoadPlain(l, "[ROM_MAP]\n0x10+@\n:A\n0x11:B+@\n;only a comment\n+@\nC\n", false);
  ASSERT_EQ(l.result, MapLoad::Loaded);
  ASSERT_EQ(l.map.items.size(), 2u);
  EXPECT_EQ(l.map.items[0].name, "A");
  EXPECT_EQ(l.map.items[0].address, 0x10);
  EXPECT_EQ(l.map.items[1].name, "BC");

  Loaded bad;
  LoadPlain(bad, "[SYSTEM]\nBOGUS+@\n:1\n", false);
  ASSERT_EQ(bad.sink.messages.size(), 1u);
  EXPECT_EQ(bad.sink.messages[0], "Line:'3' Rom Map[system]:Grammer Error");
}

TEST(Reader, LongPhysicalLinesAreReadInPiecesThatCount) {
  // A physical read takes at most 199 characters; what is left is the next line, and
  // a line end just past the 199th character is an (empty) line of its own.
  const std::string full = "FILEVERSION:" + std::string(187, 'V');  // 199 characters
  struct Row {
    std::string lines;
    const char* message;
  } rows[] = {
      {";" + std::string(249, 'x') + "\n", "Line:'3' Rom Map[system]:Grammer Error"},  // the comment's tail
      {full + "EDITION:1\n", "Line:'4' Rom Map[system]:Grammer Error"},  // cut just before EDITION
      {full + "\n", "Line:'4' Rom Map[system]:Grammer Error"},
      {full.substr(0, 198) + "\n", "Line:'3' Rom Map[system]:Grammer Error"},  // 198 characters and the line end
  };
  for (const Row& r : rows) {
    Loaded l;
    LoadPlain(l, "[SYSTEM]\n" + r.lines + "BOGUS\n", false);
    // BOGUS also follows the refused comment tail of the first row, yet one message is expected:
    // reading ends at the first bad line.
    ASSERT_EQ(l.sink.messages.size(), 1u) << r.lines;
    EXPECT_EQ(l.sink.messages[0], r.message) << r.lines;
  }
}

TEST(Reader, ItemForms) {
  Loaded l;
  LoadPlain(l,
            "[ROM_MAP]\n0x10,:A\n0x11,0x11:B\n0x12,0x14:C\n0x30:,,,,,,,X\n0x31:P,Q,R,S,T,U,V,W,I\n010:OCT\n0x1FF:LAST\n"
            "0x40:B7,,B5\n0x41:\"mixed\",MIXED\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  // FindItem gives -1 for an unknown name. As a size_t that is far beyond the list, so at() throws
  // instead of handing back some other item.
  auto item = [&](const char* name) -> const RomMapItem& { return m.items.at(static_cast<size_t>(FindItem(m, name))); };
  // An empty second number, as in "0x10,:A", means a single byte, just like a range that ends
  // where it starts.
  EXPECT_EQ(item("A").count, 1);
  EXPECT_EQ(item("B").count, 1);
  // Both ends belong to the run: 0x12, 0x13 and 0x14 make three bytes.
  EXPECT_EQ(item("C").count, 3);
  EXPECT_EQ(item("X").kind, kItemBit);
  // The position in the comma list gives the bit, counting down from 7. Seven empty places come
  // before X, which leaves it bit 0.
  EXPECT_EQ(item("X").bit, 0);
  EXPECT_EQ(item("P").bit, 7);
  EXPECT_EQ(item("W").bit, 0);
  // A byte has eight bits, so the ninth name on the line is dropped without an error and no item
  // is made for it.
  EXPECT_EQ(FindItem(m, "I"), -1);
  // A leading zero makes the number octal, so 010 is address 8.
  EXPECT_EQ(item("OCT").address, 8);
  EXPECT_EQ(item("LAST").address, 0x1FF);
  EXPECT_EQ(item("B5").bit, 5);
  // The quotes are part of the name. "mixed" in quotes keeps its lower case and is a different
  // item from MIXED, although both stand on one line.
  EXPECT_GE(FindItem(m, "\"mixed\""), 0);
  EXPECT_GE(FindItem(m, "MIXED"), 0);
  // Each item takes 26 from the pool, whatever its form or the length of its name.
  EXPECT_EQ(m.pool.used, 26u * m.items.size());
}

TEST(Reader, ItemLinesNoMapShouldHoldAreRefused) {
  // In order: a range that runs downwards, a name of 18 characters, a number with a stray letter
  // after its digits, and an address one past 0xFFFF.
  for (const char* line : {"0x10,0x0F:DOWN", "0x10:" "ABCDEFGHIJKLMNOPQR", "0x10Z:A", "0x10000:A"}) {
    Loaded l;
    LoadPlain(l, std::string("[ROM_MAP]\n") + line + "\n", false);
    ASSERT_EQ(l.sink.messages.size(), 1u) << line;
    EXPECT_EQ(l.sink.messages[0], "Line:'2' Rom Map[rom_map]:Grammer Error") << line;
  }
}

struct SizeCase {
  const char* header;
  uint16_t size;
  uint16_t length;
};

// The sizes follow a pattern. Bit types take two characters for each bit plus two: four bits give
// 10, three give 8, and the sixteen from A7 to B0 give 34, in either direction. Byte and digit
// types take one for each byte or digit plus two: the eight bytes of TEXT give 10, and sixteen
// bits hold four 4BIT digits, which give 6. 1BYTE has 6 and does not follow this. valueLength
// holds the bytes or digits alone and is 0 for the bit types.
TEST(Entries, ValueBufferSizes) {
  const SizeCase cases[] = {
      {"VOL:VOLUME,1BYTE", 6, 1},
      {"X:X,NBIT,A5,A2", 10, 0},
      {"X:X,NBIT,A5,A5", 4, 0},          // one bit: "0X01" still fits the value
      {"X:X,BBIT,A3,A0", 10, 0},
      {"X:X,GBIT,A7,A6,A5", 8, 0},
      {"X:X,GBIT,A7,,A5", 4, 0},         // only the first resolves in a row
      {"X:X,1BIT,A7", 4, 0},
      {"X:X,NBYTE,TEXT", 10, 8},
      {"X:X,NBYTE-NULL,TEXT", 10, 8},
      {"M:M,MBIT_M,A7,B0", 34, 0},
      {"M:M,MBIT_L,A0,B7", 34, 0},
      {"P:P,4BIT,A7,B0", 6, 4},
      {"P:P,CALL_NO,A7,A0", 4, 2},
      {"X:X,FREQUENCY,A7", 2, 0},        // meaningless here: the smallest buffer
  };
  for (const SizeCase& c : cases) {
    Loaded l;
    LoadPlain(l, kItems + "[USER_FUNCTION]\n;@W\"U\"\n" + c.header + "\nEND\n", false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << c.header << ": " << l.sink.messages.at(0);
    // Slot 2 is the first edit menu, and each case adds one entry to it.
    const FunctionEntry& e = Entry(l.map, 2, 0);
    EXPECT_EQ(e.valueSize, c.size) << c.header;
    EXPECT_EQ(e.valueLength, c.length) << c.header;
  }
  Loaded extra;
  LoadPlain(extra, "[EXTRA]\nX:X,NBIT,A5,B2\nEND\n", false);
  // In [EXTRA] the size is 100 and is not worked out from the bits named in the header.
  EXPECT_EQ(Entry(extra.map, 0, 0).valueSize, 100);
  EXPECT_EQ(Entry(extra.map, 0, 0).items[0], -1);  // [EXTRA] references stay texts
}

// In these cases the flags tell which lines the entry had: 1 for DATA, 2 for DEFAULT and 3 for
// both.
struct ValueCase {
  const char* lines;  // header and the lines after it, before END
  std::string value;
  uint16_t flags;
};

// The type decides how a default is kept. NBIT and 1BYTE turn it into a hexadecimal text, so 5
// becomes "0X05" and 'A' becomes "0X41", while zero is written "0000". NBYTE pads a byte list with
// zero bytes to the eight bytes of TEXT but leaves a quoted text at its own length; with DATA and
// no DEFAULT it is filled with eight 0xFF bytes. For 4BIT each digit picks a character from the
// DATA table, so @1,2 in a table starting with A gives B and C, and the two digits not given pick
// A. Without a table the digits are kept as raw bytes.
TEST(Entries, DefaultsAndChoices) {
  const ValueCase cases[] = {
      {"X:X,NBIT,A5,A2\nDEFAULT:5", "0X05", 2},
      {"X:X,NBIT,A5,A2\nDEFAULT:0", "0000", 2},
      {"X:X,1BYTE,VOL\nDATA:0,9\nDEFAULT:\"0x1F\"", "0X1F", 3},
      {"X:X,1BYTE,VOL\nDEFAULT:'A'", "0X41", 2},
      {"X:X,1BIT,A0\nDEFAULT:\"1\"", "\"1\"", 2},
      {"X:X,NBYTE,TEXT\nDEFAULT:\"Hi there\"", "Hi there", 2},
      {"X:X,NBYTE,TEXT\nDEFAULT:@0x41,0x42", "AB\0\0\0\0\0\0"s, 2},
      {"X:X,NBYTE,TEXT\nDATA:0X20,0X7E", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 1},
      {"X:X,NBYTE,TEXT\nDATA:0X20,0X7E\nDEFAULT:\"AB\"", "AB", 3},
      {"X:X,4BIT,A7,B0\nDATA:0123456789ABCDEF\nDEFAULT:@1,2,3,4", "1234", 3},
      {"X:X,4BIT,A7,B0\nDATA:ABCDEFGHIJKLMNOP\nDEFAULT:@1,2", "BCAA", 3},  // missing digits read as 0
      {"X:X,4BIT,A7,B0\nDEFAULT:@1,2,3,4", "\x01\x02\x03\x04"s, 2},
      {"X:X,4BIT,A7,B0\nDATA:0123456789ABCDEF\nDEFAULT:\"98\"", "98", 3},
      {"X:X,MBIT_M,A7,B0\nDEFAULT:1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0", "1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0", 2},
      {"X:X,NBIT,A5,A2\nDEFAULT:3\nDEFAULT:4\nA:7", "0X03", 2},  // a second DEFAULT and what follows are ignored
  };
  for (const ValueCase& c : cases) {
    Loaded l;
    LoadPlain(l, kItems + "[USER_FUNCTION]\n;@W\"U\"\n" + c.lines + "\nEND\n", false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << c.lines << ": " << l.sink.messages.at(0);
    const FunctionEntry& e = Entry(l.map, 2, 0);
    // The expected values that contain zero bytes carry the `s` suffix, without which they would
    // end at the first zero.
    EXPECT_EQ(e.value, c.value) << c.lines;
    EXPECT_EQ(e.flags, c.flags) << c.lines;
  }
}

TEST(Entries, ChoiceValuesByType) {
  Loaded l;
  LoadPlain(l,
            kItems +
                "[USER_FUNCTION]\n;@W\"U\"\n"
                "N:N,NBIT,A5,A2\nLOW:5\nSPAN:1,9\nEND\n"
                "T:T,NBYTE,TEXT\nFIXED:\"HELLO\"\nBYTES:@0x41,0x42\nTEMPLATE:0X41,0X5A\nEND\n"
                "B:B,BBIT,A3,A0\nONE:\"10 11\"\nSPAN:0000,1111\nEND\n"
                "P:P,4BIT,A7,B0\nDATA:\"0123456789|||||| ,F\"\nEND\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const auto& n = Entry(l.map, 2, 0).choices;
  // A single NBIT choice is rewritten like a default, whereas a range keeps its text. Code that
  // reads choice values has to look at the kind first.
  EXPECT_EQ(n[0].value, "0X05");
  EXPECT_EQ(n[0].kind, kChoiceSingle);
  EXPECT_EQ(n[1].value, "1,9");
  EXPECT_EQ(n[1].kind, kChoiceRange);
  const auto& t = Entry(l.map, 2, 1).choices;
  EXPECT_EQ(t[0].value, "HELLO");
  EXPECT_EQ(t[0].kind, kChoiceSingle);
  // The explicit length 8 keeps the padding in the expected string, which would otherwise stop
  // after "AB".
  EXPECT_EQ(t[1].value, std::string("AB\0\0\0\0\0\0", 8));
  EXPECT_EQ(t[2].kind, kChoiceRange);
  const auto& b = Entry(l.map, 2, 2).choices;
  // A binary text ends at the blank, so "10 11" leaves just "10".
  EXPECT_EQ(b[0].value, "10");
  EXPECT_EQ(b[1].kind, kChoiceRange);
  // The quotes are taken off, but the blank and the comma inside them belong to the table, as each
  // place stands for a digit.
  EXPECT_EQ(Entry(l.map, 2, 3).choices[0].value, "0123456789|||||| ,F");
  EXPECT_EQ(Entry(l.map, 2, 3).choices[0].kind, kChoiceCharTable);
}

TEST(Entries, ListsSlotsAndEditMenus) {
  Loaded l;
  LoadPlain(l,
            kItems +
                "[SYSTEM_FUNCTION]\n;@W\"System\"\nA7:a,1BIT\nEND\n"
                "[USER_FUNCTION]\n;@W\"User\"\nA6:b,1BIT\nEND\n"
                "[CALL_NO]\nA5:c,1BIT\nEND\n"           // resumes the first list
                "[PREFORM_MESSAGE]\n;@W\"Messages\"\nTEXT:m,NBYTE\nEND\n"
                "[PASSWORD]\n;@W\"Password\"\nTEXT:p,NBYTE\nDATA:0X30,0X39|0X41,0X46\nEND\n"
                "[EXTRA]\nMULTI_GROUP:mg,NBIT\nDEFAULT:10\nEND\nMULTI_GROUP:again,NBIT\nDEFAULT:0\nEND\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const RomMap& m = l.map;
  // The four lines starting ";@W" are counted. [CALL_NO] has none, so it opens no menu of its own.
  EXPECT_EQ(m.editMenuCount, 4);
  EXPECT_EQ(m.sections[2].title, "System");
  ASSERT_EQ(m.sections[2].entries.size(), 2u);
  EXPECT_EQ(m.sections[2].entries[1].key, "A5");
  EXPECT_EQ(m.sections[3].entries.size(), 1u);
  EXPECT_EQ(m.sections[4].title, "Messages");
  EXPECT_EQ(m.sections[5].kind, kSlotKindPassword);
  // Menus are numbered from 1 but stored from slot 2 on, so the password menu is number 4 and lies
  // in slot 5.
  EXPECT_EQ(m.PasswordMenu, 4);
  // The choice is a set of ranges and not a quoted password, so the state stays 0 although there
  // is a password menu.
  EXPECT_EQ(m.ModelPasswordState, 0);
  EXPECT_EQ(m.functionAreaFlag, 2);
  EXPECT_EQ(m.userAreaFlag, 2);
  EXPECT_EQ(m.preformAreaFlag, 2);
  // A repeated key is not merged: both MULTI_GROUP entries are kept. The first has the default 10,
  // and any doubt about which one counts is settled in FirstMultiGroupEntryDecides.
  EXPECT_EQ(m.sections[0].entries.size(), 2u);
  EXPECT_TRUE(MultiGroupEnabled(m));
  EXPECT_TRUE(HasExtraEntry(m, "MULTI_GROUP"));
  // Keys are compared with their case.
  EXPECT_FALSE(HasExtraEntry(m, "multi_group"));
}

TEST(Entries, LaterSystemSectionAppendsWithoutDroppingEntries) {
  // The list of the first system section goes on in a later one; entries another
  // section added to that list in between stay in it.
  Loaded l;
  // [USER_FUNCTION] has no ";@W" line here, so its entry joins the System list that is already
  // open instead of starting a new one.
  LoadPlain(l,
            kItems +
                "[SYSTEM_FUNCTION]\n;@W\"System\"\nA7:a,1BIT\nEND\n"
                "[USER_FUNCTION]\nA6:b,1BIT\nEND\n"
                "[CALL_NO]\nA5:c,1BIT\nEND\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const auto& list = l.map.sections[2].entries;
  // The entries stand in the order of the text, whichever section they came from.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].key, "A7");
  EXPECT_EQ(list[1].key, "A6");
  EXPECT_EQ(list[2].key, "A5");
}

TEST(Entries, EditMenuLinesSplitOneSection) {
  Loaded l;
  // The second ";@W" line starts a new slot without a new section header, so the two entries end
  // up in separate lists.
  LoadPlain(l, kItems + "[USER_FUNCTION]\n;@W\"First\"\nA7:a,1BIT\nEND\n;@W\"Second\"\nA6:b,1BIT\nEND\n", false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  EXPECT_EQ(l.map.sections[2].entries.size(), 1u);
  EXPECT_EQ(l.map.sections[3].entries.size(), 1u);
  EXPECT_EQ(l.map.sections[3].title, "Second");
  EXPECT_EQ(l.map.userAreaFlag, 2);
}

TEST(Entries, FirstMultiGroupEntryDecides) {
  Loaded l;
  LoadPlain(l, "[EXTRA]\nMULTI_GROUP:mg,NBIT\nDEFAULT:0\nEND\nMULTI_GROUP:mg,NBIT\nDEFAULT:1\nEND\n", false);
  // The first entry's 0 wins over the 1 of the later one.
  EXPECT_FALSE(MultiGroupEnabled(l.map));
  Loaded none;
  LoadPlain(none, "[EXTRA]\n", false);
  // An [EXTRA] section without entries counts as not enabled.
  EXPECT_FALSE(MultiGroupEnabled(none.map));
}

TEST(Entries, AddressSectionFlagsAndCapcodeHeaders) {
  Loaded l;
  LoadPlain(l,
            "[SYSTEM]\nPAGING_SYSTEM:FLEX\n" + kItems +
                "[CAPCODE_E]\nTEXT:c,CAPCODE\nDATA:1,2031614\nDEFAULT:1234567\nEND\n",
            false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  // Both flags are expected from the [CAPCODE_E] header, in a map whose paging system is plain
  // FLEX.
  EXPECT_TRUE(l.map.LongCapcodes);
  EXPECT_TRUE(l.map.CapcodeE);
  EXPECT_EQ(Entry(l.map, kSlotAddress, 0).valueSize, 20);
  EXPECT_EQ(Entry(l.map, kSlotAddress, 0).flags, 3);

  Loaded p;
  LoadPlain(p, "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n" + kItems + "[ADDRESS]\nTEXT:a,ADDRESS\nDATA:8,99\nDEFAULT:1000\nEND\n",
            false);
  // The comparison covers the whole flag word. The entry has both DATA and DEFAULT, like the
  // capcode entry above, but is marked with the address flag alone.
  EXPECT_EQ(Entry(p.map, kSlotAddress, 0).flags, kEntryAddressSet);
}

TEST(Entries, ErmesHeadersSetTheAddressForm) {
  // Either special header yields a decimal form, 2 from 0 and 4 from 1, when it is [ADDRESS_D] or
  // when decimal was requested. [ADDRESS_H] without a request keeps the form it was given.
  struct Row {
    const char* header;
    int dRequest;
    uint16_t formIn, formOut;
  } rows[] = {
      {"[ADDRESS_H]", 0, 0, 0}, {"[ADDRESS_H]", 1, 0, 2}, {"[ADDRESS_H]", 1, 1, 4},
      {"[ADDRESS_D]", 0, 0, 2}, {"[ADDRESS_D]", 0, 1, 4}, {"[ADDRESS]", 1, 1, 1},
  };
  for (const Row& r : rows) {
    Loaded l;
    l.options.ermesDRequest = r.dRequest;
    l.options.ermesAddressForm = r.formIn;
    LoadPlain(l, std::string("[SYSTEM]\nPAGING_SYSTEM:ERMES\n") + r.header + "\n", false);
    bool hd = std::string(r.header) != "[ADDRESS]";
    EXPECT_EQ(l.map.ErmesAddressHD, hd) << r.header;
    EXPECT_EQ(l.map.ErmesAddressForm, r.formOut) << r.header << r.dRequest << r.formIn;
    // The request is used up by an [ADDRESS_H] or [ADDRESS_D] header, which sets it back to 0 in
    // the caller's options. Under a plain [ADDRESS] it stays as it was.
    EXPECT_EQ(l.options.ermesDRequest, hd ? 0 : r.dRequest) << r.header;
  }
  Loaded pocsag;
  pocsag.options.ermesDRequest = 1;
  // In a POCSAG map the same header neither sets the flag nor uses up the request.
  LoadPlain(pocsag, "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ADDRESS_H]\n", false);
  EXPECT_FALSE(pocsag.map.ErmesAddressHD);
  EXPECT_EQ(pocsag.options.ermesDRequest, 1);
}

// An [ADDRESS_H] section writes its addresses and ranges in hexadecimal and an
// [ADDRESS_D] section in decimal. A decimal form takes the hexadecimal texts over into
// decimal once, so every later reader of the texts means the same addresses.
TEST(Entries, ErmesAddressTextsFollowTheForm) {
  const std::string items = "[ROM_MAP]\n0x00,0x03:ADR1\n0x04,0x07:ADR2\n0x08,0x0B:ADR3\n0x18:,,,,B3,,,B0\n";
  const std::string hex =
      "[ADDRESS_H]\n"
      "ADR1:\"Address 1\",ADDRESS\nDATA:100,1FFFF\nDEFAULT:1FFFF\nEND\n"
      "ADR2:\"Address 2\",ADDRESS\nDATA:0x10,3fffffh\nDEFAULT:0x12345\nEND\n"
      "ADR3:\"Address 3\",ADDRESS\nDATA:0,3FFFFF\nEND\n"
      "BATCH:\"Batch\",BATCH,B3,B0\nDATA:0,15\nDEFAULT:5\nEND\n";
  const std::string dec =
      "[ADDRESS_D]\n"
      "ADR1:\"Address 1\",ADDRESS\nDATA:256,131071\nDEFAULT:131071\nEND\n"
      "ADR2:\"Address 2\",ADDRESS\nDATA:16,4194303\nDEFAULT:74565\nEND\n"
      "ADR3:\"Address 3\",ADDRESS\nDATA:0,4194303\nEND\n"
      "BATCH:\"Batch\",BATCH,B3,B0\nDATA:0,15\nDEFAULT:5\nEND\n";
  // As written, and the same addresses in decimal (hand-worked: 0x1FFFF = 131071,
  // 0x100 = 256, 0x12345 = 74565, 0x3FFFFF = 4194303).
  const std::vector<std::string> asHex = {"1FFFF", "100,1FFFF", "0X12345", "0X10,3FFFFFH", "", "0,3FFFFF"};
  // Both lists go in pairs for ADR1 to ADR3, the default first and then the DATA text. ADR3 has no
  // DEFAULT, and its empty text must stay empty and not turn into "0". In the hexadecimal list the
  // texts are as written except for upper case, including the 0X in front and the H behind.
  const std::vector<std::string> asDec = {"131071", "256,131071", "74565", "16,4194303", "", "0,4194303"};
  // The incoming form counts as well as the request: 2 and 4 are decimal already, so the
  // hexadecimal texts are converted without a new request. Decimal texts must come through
  // unchanged, since converting them a second time would give other addresses.
  struct Row {
    std::string sections;
    int dRequest;
    uint16_t formIn, formOut;
    const std::vector<std::string>* texts;
  } rows[] = {
      {hex, 0, 0, 0, &asHex},
      {hex, 0, 1, 1, &asHex},
      {hex, 1, 0, 2, &asDec},
      {hex, 1, 1, 4, &asDec},
      {hex, 0, 2, 2, &asDec},  // Default reloads with the form the first load left
      {hex, 0, 4, 4, &asDec},
      {dec, 0, 0, 2, &asDec},
      {dec, 1, 1, 4, &asDec},
      {dec + hex, 0, 0, 2, &asDec},  // an earlier [ADDRESS_D] header made the form decimal
      {hex + dec, 0, 0, 2, &asDec},  // the later list replaces the first
  };
  for (const Row& r : rows) {
    Loaded l;
    l.options.ermesDRequest = r.dRequest;
    l.options.ermesAddressForm = r.formIn;
    LoadPlain(l, "[SYSTEM]\nPAGING_SYSTEM:ERMES2\n" + items + r.sections, false);
    ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
    EXPECT_EQ(l.map.ErmesAddressForm, r.formOut) << r.dRequest << r.formIn;
    const auto& entries = l.map.sections[kSlotAddress].entries;
    const size_t perSection = 4;
    // The rows with two sections hold eight entries in the text, but the later section's list
    // takes the place of the earlier one, so four remain.
    ASSERT_EQ(entries.size(), perSection);
    for (size_t i = 0; i < entries.size(); ++i) {
      const FunctionEntry& e = entries[i];
      SCOPED_TRACE(e.key + " section " + std::to_string(e.sectionCode) + " -D " + std::to_string(r.dRequest) +
                   " form " + std::to_string(r.formIn));
      // The batch entry shares the section with the addresses but must not be converted: taken as
      // hexadecimal, its 15 would become 21.
      if (e.type == kTypeBatch) {
        EXPECT_EQ(e.value, "5") << "not an address";
        EXPECT_EQ(e.choices.at(0).value, "0,15");
        continue;
      }
      const size_t k = i % perSection;
      EXPECT_EQ(e.value, r.texts->at(2 * k));
      EXPECT_EQ(e.choices.at(0).value, r.texts->at(2 * k + 1));
    }
  }
  // A single-address ERMES map has no decimal form: -D leaves its texts alone.
  Loaded plain;
  plain.options.ermesDRequest = 1;
  LoadPlain(plain, "[SYSTEM]\nPAGING_SYSTEM:ERMES\n" + items + "[ADDRESS]\nADR1:a,ADDRESS\nDATA:100,1FFFF\nDEFAULT:1FFFF\nEND\n",
            false);
  ASSERT_EQ(plain.result, MapLoad::Loaded) << plain.sink.messages.at(0);
  EXPECT_EQ(Entry(plain.map, kSlotAddress, 0).value, "1FFFF");
  EXPECT_EQ(Entry(plain.map, kSlotAddress, 0).choices.at(0).value, "100,1FFFF");
}

TEST(ModelPassword, Forms) {
  struct Row {
    const char* choice;
    bool ok;
    uint16_t state;
    const char* password;
  } rows[] = {
      {"\"7531\"", true, 1, "7531"},
      {"0X30,0X39", true, 0, ""},
      {"0x30,0x39|0x41,0x46", true, 0, ""},
      {"@0x31,0x32,0x33,0x34", false, 0, ""},
      {"\"12345\"", false, 0, ""},
      {"\"0000\"", false, 0, ""},  // the configured default password
      {"\"12\"", false, 0, ""},
      {"\"7531", false, 0, ""},         // no closing quote
      {"X7531\"", true, 1, "7531"},     // only the closing quote and the four are looked at
      {"\"7531\"X", true, 1, "7531"},
  };
  for (const Row& r : rows) {
    Loaded l;
    // The second DATA line shows that the first choice alone decides. "9999" neither replaces
    // "7531" nor becomes the password when the first choice is a range.
    LoadPlain(l, kItems + "[PASSWORD]\n;@W\"P\"\nTEXT:p,NBYTE\nDATA:" + r.choice + "\nDATA:\"9999\"\nEND\n", false);
    EXPECT_EQ(l.result == MapLoad::Loaded, r.ok) << r.choice;
    // A refused map promises nothing about its password fields, so they are compared for loaded
    // maps only.
    if (!r.ok) continue;
    EXPECT_EQ(l.map.ModelPasswordState, r.state) << r.choice;
    EXPECT_EQ(l.map.ModelPassword, r.password) << r.choice;
  }
  Loaded other;
  // "7531" loaded in the table above. It is refused here because the comparison is with the
  // default password in the options, not with a fixed text.
  other.options.defaultPassword = "7531";
  LoadPlain(other, kItems + "[PASSWORD]\n;@W\"P\"\nTEXT:p,NBYTE\nDATA:\"7531\"\nEND\n", false);
  EXPECT_EQ(other.result, MapLoad::Failed);
  Loaded outside;
  LoadPlain(outside, kItems + "[USER_FUNCTION]\n;@W\"U\"\nTEXT:p,NBYTE\nDATA:\"12345\"\nEND\n", false);
  EXPECT_EQ(outside.result, MapLoad::Loaded);  // only [PASSWORD] choices are passwords
  EXPECT_EQ(outside.map.ModelPasswordState, 0);
}

TEST(Entries, AnOpenEntryTakesTheLinesOfTheNextSection) {
  // A header does not close an entry: its choices and END may stand in the next
  // section, whose own first entry then starts that section's list.
  Loaded l;
  // VOL is still open when [EXTRA] begins, so LOUD, DEFAULT and the first END belong to it. Only
  // then is X read as a new entry header.
  LoadPlain(l, kItems + "[USER_FUNCTION]\n;@W\"U\"\nVOL:v,1BYTE\n[EXTRA]\nLOUD:9\nDEFAULT:3\nEND\nX:x,1BIT\nEND\n", false);
  ASSERT_EQ(l.result, MapLoad::Loaded) << l.sink.messages.at(0);
  const FunctionEntry& vol = Entry(l.map, 2, 0);
  ASSERT_EQ(vol.choices.size(), 1u);
  EXPECT_EQ(vol.choices[0].value, "0X09");  // read by the 1BYTE rules, outside [EXTRA]'s
  EXPECT_EQ(vol.value, "3");                // ...but its DEFAULT by [EXTRA]'s: as written
  EXPECT_EQ(l.map.sections[2].entries.size(), 1u);
  ASSERT_EQ(l.map.sections[kSlotExtra].entries.size(), 1u);
  EXPECT_EQ(l.map.sections[kSlotExtra].entries[0].key, "X");
}

TEST(Entries, OpenEntryAtEndOfFileStays) {
  Loaded l;
  // Neither an END nor a DEFAULT follows, yet the entry is kept together with the choice read so
  // far, and the missing END is no error.
  LoadPlain(l, kItems + "[USER_FUNCTION]\n;@W\"U\"\nVOL:v,1BYTE\nDATA:1,9\n", false);
  EXPECT_EQ(l.result, MapLoad::Loaded);
  EXPECT_EQ(Entry(l.map, 2, 0).choices.size(), 1u);
}

}  // namespace
}  // namespace korv
