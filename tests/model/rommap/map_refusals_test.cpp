// Maps that must not load: a part every map needs is missing (also when the file is
// cut off), or a number does not fit the field it is kept in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/lint/map_lint.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/integer_literal.h"
#include "rommap_test_support.h"

namespace korv {
namespace {

using test::Scrambled;

// Holds one load and what came of it. Use a fresh one for each load: the sink gathers messages, so
// a second load into the same Read would spoil the count that OnlyMessage relies on. The result
// starts as Failed, so an object that was never loaded cannot pass for a good map.
struct Read {
  RomMap map;
  RecordingSink sink;
  MapLoad result = MapLoad::Failed;
};

// The reader alone over stored bytes (no completion of what the text lacks).
void ReadStored(Read& r, std::string_view stored, bool checks = true) {
  RomMapOptions options;
  // The default password matters to maps with a [PASSWORD] section, where a model password equal
  // to it is refused. The maps written out in this file have no such section.
  options.defaultPassword = "0000";
  // Both paths report through the same sink and give the same kind of result, so a test can run
  // one text through each and expect the same refusal.
  r.result = checks ? LoadRomMapBytes(stored, "TEST.ROM", options, r.sink, r.map)
                    : ReadRomMapBytes(stored, "TEST.ROM", options, r.sink, r.map);
}

// Returns the message when there is exactly one, and otherwise a count such as "(0 messages)" or
// "(2 messages)". Comparing the result with an expected text therefore also checks that nothing
// else was reported.
std::string OnlyMessage(const Read& r) {
  return r.sink.messages.size() == 1 ? r.sink.messages[0] : "(" + std::to_string(r.sink.messages.size()) + " messages)";
}

// The cases below cut pieces out of this text by exact match, so a change to a line here must be
// repeated in their `from` strings.
const std::string kComplete =
    "[SYSTEM]\n"
    "PAGING_SYSTEM:POCSAG\n"
    "[MODEL_NAME]\n"
    "M1,0x31\n"
    "[ROM_AREA]\n"
    "ROM_AREA:0,0x1FF\n"
    "[ROM_MAP]\n"
    "0x10:A\n";

TEST(RequiredParts, EachMissingPartIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    std::string from, to;  // kComplete with `from` replaced by `to`
    const char* message;   // empty: loads
  };
  // When several parts are missing, one message is still expected. A text without any section
  // header is refused for its ROM_MAP section, although PAGING_SYSTEM and ROM_AREA are missing as
  // well. Once there is a header, a missing PAGING_SYSTEM or ROM_AREA is named while the others
  // are present.
  const Case cases[] = {
      {"complete", "", "", ""},
      {"no PAGING_SYSTEM line", "PAGING_SYSTEM:POCSAG\n", "", "No Description of PAGING_SYSTEM"},
      {"[SYSTEM] with other keys only", "PAGING_SYSTEM:POCSAG\n", "FILEVERSION:1.0\n", "No Description of PAGING_SYSTEM"},
      {"no [SYSTEM] at all", "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n", "", "No Description of PAGING_SYSTEM"},
      {"no ROM_AREA line", "ROM_AREA:0,0x1FF\n", "", "No Description of ROM_AREA"},
      {"[ROM_AREA] with other areas only", "ROM_AREA:0,0x1FF\n", "FUNCTION_AREA:0,0xFF\n", "No Description of ROM_AREA"},
      {"[ROM_MAP] without items", "0x10:A\n", "", "No Description of ROM_MAP Section"},
      {"no [ROM_MAP] at all", "[ROM_MAP]\n0x10:A\n", "", "No Description of ROM_MAP Section"},
      {"no section header at all", kComplete, "; nothing but a comment\n", "No Description of ROM_MAP Section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string plain = kComplete;
    // A `from` text that kComplete does not contain makes find return npos, and replace then
    // throws std::out_of_range, so a mistyped case fails instead of testing the complete map. The
    // last case passes kComplete itself as `from` and so swaps the whole text.
    if (!c.from.empty()) plain.replace(plain.find(c.from), c.from.size(), c.to);
    // Both paths must refuse alike: the missing part is noticed by the reader itself and does not
    // depend on the checks that LoadRomMapBytes brings.
    for (bool checks : {false, true}) {
      Read r;
      ReadStored(r, Scrambled(plain), checks);
      if (*c.message == '\0') {
        EXPECT_EQ(r.result, MapLoad::Loaded) << OnlyMessage(r);
        EXPECT_TRUE(r.sink.messages.empty());
      } else {
        EXPECT_EQ(r.result, MapLoad::Failed);
        EXPECT_EQ(OnlyMessage(r), c.message);
      }
    }
  }
}

// A sample map cut off at a point (a stored byte stands for one plain byte, so the
// points are found in the plain source).
TEST(RequiredParts, ACutOffMapIsRefused) {
  // A file that cannot be read becomes an empty string. If both are unreadable the sizes still
  // match, and it is the searches in `at` that then report the failure.
  const std::string stored = ReadWholeFile(std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM").value_or("");
  const std::string plain = ReadWholeFile(std::string(KORV_SOURCE_DIR) + "/examples/kestrel.txt").value_or("");
  // The cut points are offsets into the plain text but are applied to the stored bytes, which
  // works only while both files have the same length and describe the same map.
  ASSERT_EQ(stored.size(), plain.size());
  // Gives the offset just before `text`. A text that is not found is recorded as a failure and
  // gives 0, so the table can still be built; ASSERT_NE is no choice here because it needs a
  // function that returns void.
  auto at = [&](const std::string& text) {
    const size_t p = plain.find(text);
    EXPECT_NE(p, std::string::npos) << text;
    return p == std::string::npos ? 0 : p;
  };
  struct Case {
    const char* what;
    size_t length;
    std::string message;
  };
  // Each length is the number of bytes kept, so at(text) + n keeps n characters of that text:
  // "[SYSTEM]" + 4 leaves "[SYS", "ROM_AREA:0x000," + 12 leaves "ROM_AREA:0x0", and
  // "0x000,0x003:ID1" + 9 leaves "0x000,0x0" with no name. A line cut in the middle is a grammar
  // error at its own number, while a cut between lines is a missing part. The offsets 100 and 500
  // and the line numbers 5, 22 and 30 follow the sample's text and must be changed along with it.
  const Case cases[] = {
      {"empty", 0, "No Description of ROM_MAP Section"},
      {"inside the opening comments", 100, "No Description of ROM_MAP Section"},
      {"inside the [SYSTEM] header", at("[SYSTEM]") + 4, "No Description of PAGING_SYSTEM"},
      {"after the [SYSTEM] header", at("PAGING_SYSTEM:"), "No Description of PAGING_SYSTEM"},
      {"inside the PAGING_SYSTEM line", at("PAGING_SYSTEM:") + 6, "Line:'5' Rom Map[system]:Grammer Error"},
      {"before [MODEL_NAME]", at("[MODEL_NAME]"), "No Description of ROM_AREA"},
      {"before [ROM_AREA]", at("[ROM_AREA]"), "No Description of ROM_AREA"},
      {"inside the ROM_AREA line", at("ROM_AREA:0x000,") + 12, "Line:'22' Rom Map[rom_area]:Grammer Error"},
      {"at 500 bytes, inside [ROM_AREA]", 500, "No Description of ROM_MAP Section"},
      {"after the [ROM_MAP] header", at("; addresses (codewords)"), "No Description of ROM_MAP Section"},
      {"inside the first item line", at("0x000,0x003:ID1") + 9, "Line:'30' Rom Map[rom_map]:Grammer Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read r;
    ReadStored(r, std::string_view(stored).substr(0, c.length));
    EXPECT_EQ(r.result, MapLoad::Failed);
    EXPECT_EQ(OnlyMessage(r), c.message);
  }
  // The uncut sample has to load, or the refusals above could come from something other than the
  // cut.
  Read whole;
  ReadStored(whole, stored);
  EXPECT_EQ(whole.result, MapLoad::Loaded) << OnlyMessage(whole);
}

// ---------------------------------------------------------------------------------

// A map that holds everything, to which each case adds its lines.
const std::string kBase =
    "[SYSTEM]\n"                        // 1
    "PAGING_SYSTEM:POCSAG\n"            // 2
    "[MODEL_NAME]\n"                    // 3
    "M1,0x31\n"                         // 4
    "[ROM_AREA]\n"                      // 5
    "ROM_AREA:0,0x1FF\n"                // 6
    "[ROM_MAP]\n"                       // 7
    "0x10:A7,A6,A5,A4,A3,A2,A1,A0\n"    // 8
    "0x11:B7,,,,,,,B0\n"                // 9
    "0x12:VOL\n"                        // 10
    "0x20,0x27:TEXT\n";                 // 11
// Must equal the number of lines in kBase. It turns a line number within a case's own lines into
// the one the reader reports.
constexpr int kBaseLines = 11;
const std::string kMenu = "[USER_FUNCTION]\n;@W\"U\"\n";

// Needs a map with at least one entry in the slot, since back() on an empty list is undefined. The
// callers reach it after asserting that the map loaded.
const FunctionEntry& LastEntry(const RomMap& map, int slot) {
  return map.sections[static_cast<size_t>(slot)].entries.back();
}
// The cast through unsigned char keeps bytes from 0x80 up positive where char is signed. An empty
// text gives -1, which no stored byte can equal.
long Byte0(const std::string& s) { return s.empty() ? -1 : static_cast<unsigned char>(s[0]); }
// Reads what follows the first separator, so "0,15" gives 15. Without a separator, npos + 1 wraps
// to 0 and the whole text is read.
long SecondNumber(const std::string& s, char separator) {
  return ReadIntegerLiteral(std::string_view(s).substr(s.find(separator) + 1));
}

// Describes one place in a map where a number may stand, with the smallest and largest number it
// takes. `lines` must hold "{N}" once, and `stored` reads the number back from the loaded map, so
// a value that was accepted but cut short is noticed too.
struct Field {
  const char* name;
  std::string lines;  // added after kBase; "{N}" stands for the number
  long min, max;
  const char* message;  // the refusal; "%d" the line of "{N}"
  long (*stored)(const RomMap&);
  bool byte = false;  // the number is kept as its low 8 bits
};

// The messages are compared letter by letter, including "Grammer" in some, "Grammar" in others and
// "adress", so their spelling must stay in step with the reader's. The pointers stay valid after
// the return because they point to string literals.
std::vector<Field> Fields() {
  const char* protocol = "Line:'%d' Rom Map[protocol]:Grammer Error";
  const char* area = "Line:'%d' Rom Map[rom_area]:Grammer Error";
  const char* item = "Line:'%d' Rom Map[rom_map]:Grammer Error";
  const char* entry = "Line:'%d' Rom Map[function,message,adress]:Grammar Error";
  // The ends follow from the width of each field: A5 to A2 is four bits and takes 0 to 15, B0 to
  // B0 is one bit and takes 0 or 1. The run that starts at address 1 has 1 as its lowest end,
  // because 0 would run downwards; its highest end gives 65535 bytes. Byte lists take signed and
  // unsigned spellings, hence -0x80 to 0xFF. A section repeated after kBase is read on top of the
  // first: a new ROM_AREA line replaces the old numbers, and a new item or model is found at the
  // back of its list.
  return {
      {"BIT_RATE", "[PROTOCOL]\nBIT_RATE:{N}\n", 0, 0xFFFF, protocol, [](const RomMap& m) -> long { return m.line.bitRate; }},
      {"DATA_BIT", "[PROTOCOL]\nDATA_BIT:{N}\n", 0, 0xFFFF, protocol, [](const RomMap& m) -> long { return m.line.dataBits; }},
      {"STOP_BIT", "[PROTOCOL]\nSTOP_BIT:{N}\n", 0, 0xFFFF, protocol, [](const RomMap& m) -> long { return m.line.stopBits; }},
      {"ROM_AREA first", "[ROM_AREA]\nROM_AREA:{N},0x1FF\n", 0, 0xFFFF, area,
       [](const RomMap& m) -> long { return m.romArea.first; }},
      {"ROM_AREA last", "[ROM_AREA]\nROM_AREA:0,{N}\n", 0, 0xFFFF, area, [](const RomMap& m) -> long { return m.romArea.last; }},
      {"ROM_AREA blank fill", "[ROM_AREA]\nROM_AREA:0,0x1FF,{N}\n", 0, 0xFFFF, area,
       [](const RomMap& m) -> long { return m.blankFill; }},
      {"FUNCTION_AREA first", "[ROM_AREA]\nFUNCTION_AREA:{N},0xFF\n", 0, 0xFFFF, area,
       [](const RomMap& m) -> long { return m.functionArea.first; }},
      {"PREFORM_AREA last", "[ROM_AREA]\nPREFORM_AREA:0x100,{N}\n", 0, 0xFFFF, area,
       [](const RomMap& m) -> long { return m.preformArea.last; }},
      {"byte item address", "[ROM_MAP]\n{N}:X\n", 0, 0xFFFF, item, [](const RomMap& m) -> long { return m.items.back().address; }},
      {"byte run last address", "[ROM_MAP]\n1,{N}:X\n", 1, 0xFFFF, item,
       [](const RomMap& m) -> long { return m.items.back().address + m.items.back().count - 1; }},
      {"byte run count", "[ROM_MAP]\n0,{N}:X\n", 0, 0xFFFE, item,  // 0..0xFFFF would be one byte too many
       [](const RomMap& m) -> long { return m.items.back().count - 1; }},
      {"bit item address", "[ROM_MAP]\n{N}:X7,X6\n", 0, 0xFFFF, item, [](const RomMap& m) -> long { return m.items.back().address; }},
      {"model code", "[MODEL_NAME]\nM2,{N}\n", 0, 0xFF, "Line:'%d' Rom Map[model_name]:Grammar Error",
       [](const RomMap& m) -> long { return ModelCodeOf(m.models.back()); }},
      {"NBIT default over 4 bits", kMenu + "X:X,NBIT,A5,A2\nDEFAULT:{N}\nEND\n", 0, 15, entry,
       [](const RomMap& m) { return ReadIntegerLiteral(LastEntry(m, 2).value); }},
      {"NBIT choice over 4 bits", kMenu + "X:X,NBIT,A5,A2\nONE:{N}\nEND\n", 0, 15, entry,
       [](const RomMap& m) { return ReadIntegerLiteral(LastEntry(m, 2).choices.at(0).value); }},
      {"NBIT range over 1 bit", kMenu + "X:X,NBIT,B0,B0\nALL:0,{N}\nEND\n", 0, 1, entry,
       [](const RomMap& m) { return SecondNumber(LastEntry(m, 2).choices.at(0).value, ','); }},
      {"1BYTE default", kMenu + "X:X,1BYTE,VOL\nDEFAULT:{N}\nEND\n", 0, 0xFF, entry,
       [](const RomMap& m) { return ReadIntegerLiteral(LastEntry(m, 2).value); }},
      {"1BYTE choice", kMenu + "X:X,1BYTE,VOL\nONE:{N}\nEND\n", 0, 0xFF, entry,
       [](const RomMap& m) { return ReadIntegerLiteral(LastEntry(m, 2).choices.at(0).value); }},
      {"1BYTE range high", kMenu + "X:X,1BYTE,VOL\nALL:0,{N}\nEND\n", 0, 0xFF, entry,
       [](const RomMap& m) { return SecondNumber(LastEntry(m, 2).choices.at(0).value, ','); }},
      {"1BYTE piece", kMenu + "X:X,1BYTE,VOL\nSOME:1,2|{N}\nEND\n", 0, 0xFF, entry,
       [](const RomMap& m) { return SecondNumber(LastEntry(m, 2).choices.at(0).value, '|'); }},
      {"NBYTE default byte list", kMenu + "X:X,NBYTE,TEXT\nDEFAULT:@{N}\nEND\n", -0x80, 0xFF, entry,
       [](const RomMap& m) { return Byte0(LastEntry(m, 2).value); }, true},
      {"NBYTE choice byte list", kMenu + "X:X,NBYTE,TEXT\nONE:@0x41,{N}\nEND\n", -0x80, 0xFF, entry,
       [](const RomMap& m) { return Byte0(LastEntry(m, 2).choices.at(0).value.substr(1)); }, true},
      {"4BIT default digit", kMenu + "X:X,4BIT,A7,B0\nDATA:0123456789ABCDEF\nDEFAULT:@{N}\nEND\n", 0, 15,
       "Line:'%d' Rom Map[function]:4BIT 16 Over!",
       [](const RomMap& m) { return std::stol(LastEntry(m, 2).value.substr(0, 1), nullptr, 16); }},
      {"[FREQUENCY] default byte list", "[FREQUENCY]\nFB:Band,GBIT,TEXT\nDEFAULT:@0x31,{N}\nEND\n", -0x80, 0xFF,
       "Line:'%d' Rom Map[frequency]:Grammar Error",
       [](const RomMap& m) { return Byte0(LastEntry(m, kSlotFrequency).value.substr(1)); }, true},
  };
}

// How the test writes a number: a base and a sign in front of the magnitude.
std::string Spelled(long v, int base) {
  // Negating is harmless here, as the lowest number used is -0x81. The sign goes in front of the
  // base mark, which gives "-129", "-0x81" and "-0201" for that number.
  const unsigned long magnitude = static_cast<unsigned long>(v < 0 ? -v : v);
  std::string digits = base == 10 ? std::to_string(magnitude)
                       : base == 16 ? FormatText("0x%lX", magnitude)
                                    : (magnitude == 0 ? "0" : FormatText("0%lo", magnitude));
  return (v < 0 ? "-" : "") + digits;
}

// Counts the line ends before the mark and numbers lines from 1. The mark must be present: npos
// would turn into an offset before the start of the text.
int LineOf(const std::string& text, const std::string& mark) {
  const size_t at = text.find(mark);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(NumberFields, EachEndFitsAndOnePastItIsRefused) {
  // Each of these is too large for 64 bits, so a conversion that wraps or drops the high digits
  // cannot bring it back into range unnoticed.
  const char* const overflowing[] = {"99999999999999999999999", "0xFFFFFFFFFFFFFFFFFFFF", "07777777777777777777777777",
                                     "-99999999999999999999999"};
  for (const Field& f : Fields()) {
    const int line = kBaseLines + LineOf(f.lines, "{N}");
    const std::string refused = FormatText(f.message, line);
    auto load = [&](const std::string& number, Read& r) {
      std::string lines = f.lines;
      lines.replace(lines.find("{N}"), 3, number);
      // Leaving the checks out means that the outcome shows how the reader itself treats the
      // number.
      ReadStored(r, Scrambled(kBase + lines), false);
    };
    for (int base : {10, 16, 8}) {
      for (long v : {f.min, f.max}) {
        const std::string number = Spelled(v, base);
        SCOPED_TRACE(std::string(f.name) + " " + number);
        Read r;
        load(number, r);
        // This has to be an ASSERT, because f.stored calls back() and at(0) on lists that a
        // refused map may leave empty.
        ASSERT_EQ(r.result, MapLoad::Loaded) << OnlyMessage(r);
        // A byte is read back as 0 to 255, so -0x80 is expected as 0x80 = 128.
        EXPECT_EQ(f.stored(r.map), f.byte ? (v & 0xFF) : v);
      }
      // For a 16-bit field these are -1 and 0x10000, and for a byte list -129 and 256.
      for (long v : {f.min - 1, f.max + 1}) {
        const std::string number = Spelled(v, base);
        SCOPED_TRACE(std::string(f.name) + " " + number);
        Read r;
        load(number, r);
        EXPECT_EQ(r.result, MapLoad::Failed);
        EXPECT_EQ(OnlyMessage(r), refused);
      }
    }
    for (const char* number : overflowing) {
      SCOPED_TRACE(std::string(f.name) + " " + number);
      Read r;
      load(number, r);
      EXPECT_EQ(r.result, MapLoad::Failed);
      EXPECT_EQ(OnlyMessage(r), refused);
    }
  }
}

// Binary digits go one to a bit: a BBIT text longer than its field (4 bits here) is
// refused, however its digits read.
TEST(NumberFields, BinaryTextsNoLongerThanTheirField) {
  struct Case {
    const char* lines;
    bool loads;
  };
  const std::string seventy(70, '1');
  // Leading zeros count towards the length: 00000 has the value 0 but five digits, and is refused
  // for a field of four bits.
  const Case cases[] = {
      {"DEFAULT:1111", true},
      {"DEFAULT:11111", false},
      {"DEFAULT:00000", false},
      {"ALL:0000,1111\nDEFAULT:1010", true},
      {"ALL:0000b,1111B\nDEFAULT:1010", true},  // a bound's suffix is no digit
      {"ALL:0000,11111\nDEFAULT:1010", false},
      {"ALL:00000,1111\nDEFAULT:1010", false},
      {"ONE:1010\nDEFAULT:1010", true},
      {"ONE:10101\nDEFAULT:1010", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Read r;
    const std::string lines = kMenu + "X:X,BBIT,A5,A2\n" + c.lines + "\nEND\n";
    ReadStored(r, Scrambled(kBase + lines), false);
    if (c.loads) {
      EXPECT_EQ(r.result, MapLoad::Loaded) << OnlyMessage(r);
    } else {
      EXPECT_EQ(r.result, MapLoad::Failed);
      const int line = kBaseLines + LineOf(lines, c.lines);  // the case's first line is the bad one
      EXPECT_EQ(OnlyMessage(r), FormatText("Line:'%d' Rom Map[function,message,adress]:Grammar Error", line));
    }
  }
  // The long binary default the map fuzzer found, on the fuzzer's path: a map that
  // loads is linted (which overflowed on it).
  Read r;
  ReadStored(r, Scrambled(kBase + kMenu + "X:X,BBIT,A5,A2\nALL:0000,1111\nDEFAULT:" + seventy + "\nEND\n"));
  // Lint runs only if the long default gets past the reader. Should that happen, this line
  // exercises the overflow as well, before the expectations below fail.
  if (r.result == MapLoad::Loaded) LintRomMap(r.map);
  EXPECT_EQ(r.result, MapLoad::Failed);
  EXPECT_EQ(OnlyMessage(r), FormatText("Line:'%d' Rom Map[function,message,adress]:Grammar Error", kBaseLines + 5));
}

}  // namespace
}  // namespace korv
