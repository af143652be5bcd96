// romtool lint's warnings: a small clean map, and one change of it per warning with
// the warnings it must give (line numbers counted by hand in the texts below).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/lint/map_lint.h"
#include "tests/model/rommap/rommap_test_support.h"

namespace korv {
namespace {

// Lint-clean: every item used, every byte of FUNCTION_AREA (0x00F its checksum)
// described, every default among its choices.
constexpr std::string_view kPocsagMap =
    "[SYSTEM]\n"                          // 1
    "PAGING_SYSTEM:POCSAG\n"              // 2
    "[MODEL_NAME]\n"                      // 3
    "M1,0x31\n"                           // 4
    "[ROM_AREA]\n"                        // 5
    "ROM_AREA:0x000,0x00F\n"              // 6
    "FUNCTION_AREA:0x000,0x00F\n"         // 7
    "[ROM_MAP]\n"                         // 8
    "0x000,0x003:ID1\n"                   // 9
    "0x004:BEEP,LVL_H,,LVL_L\n"           // 10
    "0x005,0x00E:NAME\n"                  // 11
    "[ADDRESS]\n"                         // 12
    "ID1:\"Address\",ADDRESS\n"           // 13
    "DATA:8,2097151\n"                    // 14
    "DEFAULT:1234560\n"                   // 15
    "END\n"                               // 16
    "[SYSTEM_FUNCTION]\n"                 // 17
    ";@W\"Settings\"\n"                   // 18
    "BEEP:\"Beep\",1BIT\n"                // 19
    "\"OFF\":0\n"                         // 20
    "\"ON\":1\n"                          // 21
    "DEFAULT:1\n"                         // 22
    "END\n"                               // 23
    "LEVEL:\"Level\",NBIT,LVL_H,LVL_L\n"  // 24
    "DATA:0,7\n"                          // 25
    "DEFAULT:3\n"                         // 26
    "END\n"                               // 27
    "NAME:\"Name\",NBYTE\n"               // 28
    "DATA:0X20,0X7E\n"                    // 29
    "DEFAULT:\"ABC\"\n"                   // 30
    "END\n";                              // 31

// The capcode takes 0x000-0x002 and 0x003 is left for the checksum, the last byte of
// FUNCTION_AREA, so no byte counts as undescribed. The default 1234567 lies inside its range and
// below 1933313, where the capcodes begin whose address word looks like a long one.
constexpr std::string_view kFlexMap =
    "[SYSTEM]\n"                     // 1
    "PAGING_SYSTEM:FLEX\n"           // 2
    "[MODEL_NAME]\n"                 // 3
    "F1,0x51\n"                      // 4
    "[ROM_AREA]\n"                   // 5
    "ROM_AREA:0x000,0x003\n"         // 6
    "FUNCTION_AREA:0x000,0x003\n"    // 7
    "[ROM_MAP]\n"                    // 8
    "0x000,0x002:CAP1\n"             // 9
    "[CAPCODE]\n"                    // 10
    "CAP1:\"Capcode\",CAPCODE\n"     // 11
    "DATA:1,2031614\n"               // 12
    "DEFAULT:1234567\n"              // 13
    "END\n";                         // 14

// Addresses in the map's radix: hexadecimal here, decimal under [ADDRESS_D] (ADR2's
// range reads alike in both).
constexpr std::string_view kErmesMap =
    "[SYSTEM]\n"                                // 1
    "PAGING_SYSTEM:ERMES\n"                     // 2
    "[MODEL_NAME]\n"                            // 3
    "E1,0x71\n"                                 // 4
    "[ROM_AREA]\n"                              // 5
    "ROM_AREA:0x000,0x009\n"                    // 6
    "FUNCTION_AREA:0x000,0x009\n"               // 7
    "[ROM_MAP]\n"                               // 8
    "0x000,0x003:ADR1\n"                        // 9
    "0x004,0x007:ADR2\n"                        // 10
    "0x008:,,,,BAT_H,,,BAT_L\n"                 // 11
    "[ADDRESS]\n"                               // 12
    "ADR1:\"Basic address\",ADDRESS,ADR1\n"     // 13  (no range: any 22-bit address)
    "DEFAULT:12345\n"                           // 14
    "END\n"                                     // 15
    "ADR2:\"Second address\",ADDRESS,ADR2\n"    // 16
    "DATA:20000,30000\n"                        // 17
    "DEFAULT:22345\n"                           // 18
    "END\n"                                     // 19
    "BATCH:\"Batch\",BATCH,BAT_H,BAT_L\n"       // 20
    "DATA:0,15\n"                               // 21
    "DEFAULT:5\n"                               // 22
    "END\n";                                    // 23

// One warning a changed map must give. The list in a case is complete and in order: the test
// compares by position, so the warnings have to come in rising line order, and two on one line in
// the order written (an overlap before the unused item).
struct Expected {
  int line;
  // One kind can have several wordings. DefaultNotAChoice says "none of its choices (0, 1)" for a
  // 1BIT entry, "outside its choices (0,5)" for NBIT and NBYTE, and "lies outside its range
  // 8-2097151" for an address.
  LintKind kind;
  // Looked for as a substring, so a case may give just the part that matters to it, such as "item
  // LOUD", when another case already checks the full sentence.
  const char* says;  // a piece of the warning's text
};

// A case is a base map with one edit. Since the bases give no warning themselves, whatever the
// lint reports comes from the edit. An edit may still cause more than one warning: a new item that
// no entry uses is reported as unused besides the fault it was added for.
struct LintCase {
  const char* name;
  std::string_view base;
  std::string from, to;  // the change of the base map ("" and "" for none)
  // An empty list is a claim too: the map must stay silent. These cases sit on the last valid
  // value next to a faulty one, such as 2097151 against 2097152 for the address range.
  std::vector<Expected> warnings;
};

std::string Changed(const LintCase& c) {
  std::string text(c.base);
  // An empty search text would be found at position 0 and put the new lines before [SYSTEM], so
  // this case is handled before the search.
  if (c.from.empty()) return text + c.to;
  const size_t at = text.find(c.from);
  // Not fatal, so that the case's name is reported and the map goes on unchanged. Without this
  // check, a case that expects silence would pass although its edit was never made.
  EXPECT_NE(at, std::string::npos) << c.name << ": the change does not apply";
  // std::string::replace throws std::out_of_range for a position past the end, and npos is one.
  if (at != std::string::npos) text.replace(at, c.from.size(), c.to);
  return text;
}

// The POCSAG cases follow from the codeword, which holds the address divided by 8 and the function
// but not the lowest three bits. 2007664 / 8 = 250958 = 0x3D44E, and with function A (0) that
// gives the idle word. All eight addresses up to 2007671 share it, while 2007663 and 2007672
// divide to 250957 and 250959 and stay silent. The sync word has 2045056 / 8 = 255632 with
// function C (2), so the same address bits with A are no fault.
TEST(Lint, OneChangePerWarning) {
  // A short FLEX capcode's address word is the capcode plus 32768. 1933313 gives 1966081 =
  // 0x1E0001 and 1998848 gives 2031616 = 0x1F0000, the two ends of the range that is warned about;
  // one step outward on either side is silent. For ERMES the radix decides: under [ADDRESS] the
  // last 22-bit address is 3fffff, under [ADDRESS_D] the same number is 4194303, and the range in
  // the warning is printed in the map's own radix.
  const std::vector<LintCase> cases = {
      {"clean POCSAG map", kPocsagMap, "", "", {}},
      {"clean FLEX map", kFlexMap, "", "", {}},
      {"entry open at the end", kPocsagMap, "DEFAULT:\"ABC\"\nEND\n", "DEFAULT:\"ABC\"\n",
       {{28, LintKind::OpenAtEnd, "entry NAME has no END: it is still open at the end of the file"}}},
      // Without ID1's END the next section's lines up to BEEP's END are read into ID1,
      // so BEEP never becomes an entry.
      {"entry running on into the next section", kPocsagMap, "DEFAULT:1234560\nEND\n", "DEFAULT:1234560\n",
       {{10, LintKind::UnusedItem, "item BEEP is used by no entry"},
        {13, LintKind::RunsPastSection, "entry ID1 has no END before the section header [SYSTEM_FUNCTION] at line 16"}}},
      {"item over another item's byte", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x00E:LAST\n",
       {{12, LintKind::ItemOverlap, "item LAST overlaps the bits of item NAME (line 11) at 0x00E"},
        {12, LintKind::UnusedItem, "item LAST is used by no entry"}}},
      {"bit item beside the named bits of a byte", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x004:,,,,,,,LVL_X\n",
       {{12, LintKind::UnusedItem, "item LVL_X"}}},
      {"bit item on a bit already named", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x004:,LOUD\n",
       {{12, LintKind::ItemOverlap, "item LOUD overlaps the bits of item LVL_H (line 10) at 0x004"},
        {12, LintKind::UnusedItem, "item LOUD"}}},
      {"item past the image", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x1FE,0x201:BIG\n",
       {{12, LintKind::ItemPastImage, "item BIG (0x1FE-0x201) lies past the 512-byte image"},
        {12, LintKind::UnusedItem, "item BIG"}}},
      {"item outside ROM_AREA", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x010:OUT\n",
       {{12, LintKind::ItemOutsideRomArea, "item OUT (0x010-0x010) lies outside ROM_AREA 0x000-0x00F"},
        {12, LintKind::UnusedItem, "item OUT"}}},
      {"entry outside its section's area", kPocsagMap, "FUNCTION_AREA:0x000,0x00F", "FUNCTION_AREA:0x000,0x00D",
       {{28, LintKind::EntryOutsideArea, "entry NAME of [SYSTEM_FUNCTION] writes 0x00E, outside FUNCTION_AREA 0x000-0x00D"}}},
      {"area in reverse", kPocsagMap, "FUNCTION_AREA:0x000,0x00F\n", "FUNCTION_AREA:0x000,0x00F\nPREFORM_AREA:0x00F,0x00E\n",
       {{8, LintKind::AreaReversed, "PREFORM_AREA 0x00F-0x00E is given in reverse"}}},
      {"area past the image", kPocsagMap, "ROM_AREA:0x000,0x00F", "ROM_AREA:0x000,0x2FF",
       {{6, LintKind::AreaPastImage, "ROM_AREA 0x000-0x2FF reaches past the 512-byte image"}}},
      {"area outside ROM_AREA", kPocsagMap, "FUNCTION_AREA:0x000,0x00F\n", "FUNCTION_AREA:0x000,0x00F\nSYSTEM_AREA:0x000,0x01F\n",
       {{8, LintKind::AreaOutsideRomArea, "SYSTEM_AREA 0x000-0x01F is not inside ROM_AREA 0x000-0x00F"}}},
      {"two entries over one bit", kPocsagMap, "", "LOUD:\"Loud\",1BIT,LVL_H\n\"OFF\":0\n\"ON\":1\nDEFAULT:0\nEND\n",
       {{32, LintKind::SharedBits, "entry LOUD writes bits of 0x004 that entry LEVEL (line 24) writes too"}}},
      {"unused item", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x00F:SPARE\n",
       {{12, LintKind::UnusedItem, "item SPARE is used by no entry"}}},
      {"bytes no item describes", kPocsagMap, "0x005,0x00E:NAME", "0x005,0x00C:NAME",
       {{7, LintKind::UndescribedBytes, "bytes 0x00D-0x00E of FUNCTION_AREA are described by no item: every write sets them to 0xFF"}}},
      {"bytes no item describes, zero fill", kPocsagMap,
       "ROM_AREA:0x000,0x00F\nFUNCTION_AREA:0x000,0x00F\n[ROM_MAP]\n0x000,0x003:ID1\n0x004:BEEP,LVL_H,,LVL_L\n"
       "0x005,0x00E:NAME",
       "ROM_AREA:0x000,0x00F,0\nFUNCTION_AREA:0x000,0x00F\n[ROM_MAP]\n0x000,0x003:ID1\n0x004:BEEP,LVL_H,,LVL_L\n"
       "0x005,0x00B:NAME",
       {{7, LintKind::UndescribedBytes, "bytes 0x00C-0x00E of FUNCTION_AREA are described by no item: every write sets them to 0x00"}}},
      {"bytes no item describes, in the user area", kPocsagMap, "FUNCTION_AREA:0x000,0x00F\n",
       "FUNCTION_AREA:0x000,0x00F\nUSER_AREA:0x00C,0x00F\n",
       {{8, LintKind::UndescribedBytes, "bytes 0x00F-0x00F of USER_AREA"}}},
      // Each warning's nearest valid case stays silent.
      {"one-byte area", kPocsagMap, "FUNCTION_AREA:0x000,0x00F\n", "FUNCTION_AREA:0x000,0x00F\nUSER_AREA:0x00E,0x00E\n", {}},
      {"area ending on the image's last byte", kPocsagMap, "ROM_AREA:0x000,0x00F", "ROM_AREA:0x000,0x1FF", {}},
      {"area as large as ROM_AREA", kPocsagMap, "FUNCTION_AREA:0x000,0x00F\n",
       "FUNCTION_AREA:0x000,0x00F\nSYSTEM_AREA:0x000,0x00F\n", {}},
      {"item on the image's last byte", kPocsagMap, "ROM_AREA:0x000,0x00F\nFUNCTION_AREA:0x000,0x00F\n[ROM_MAP]\n",
       "ROM_AREA:0x000,0x1FF\nFUNCTION_AREA:0x000,0x00F\n[ROM_MAP]\n0x1FF:LAST\n",
       {{9, LintKind::UnusedItem, "item LAST is used by no entry"}}},
      {"item on ROM_AREA's first and last byte", kPocsagMap, "0x005,0x00E:NAME\n", "0x005,0x00E:NAME\n0x000:,,,,,,,FIRST\n0x00F:LAST\n",
       {{12, LintKind::ItemOverlap, "item FIRST overlaps the bits of item ID1 (line 9) at 0x000"},
        {12, LintKind::UnusedItem, "item FIRST"},
        {13, LintKind::UnusedItem, "item LAST"}}},
      {"entry writing its area's last byte", kPocsagMap, "FUNCTION_AREA:0x000,0x00F", "FUNCTION_AREA:0x000,0x00E", {}},
      {"1BIT default on its other choice", kPocsagMap, "DEFAULT:1\n", "DEFAULT:0\n", {}},
      {"NBIT default on its lowest value", kPocsagMap, "DEFAULT:3\n", "DEFAULT:0\n", {}},
      {"NBIT default on its highest value", kPocsagMap, "DEFAULT:3\n", "DEFAULT:7\n", {}},
      // One past the field (8 in three bits) is the reader's error now; one past a narrower
      // range is the lint's (below).
      {"NBIT default on its range's highest", kPocsagMap, "DATA:0,7\nDEFAULT:3\n", "DATA:0,5\nDEFAULT:5\n", {}},
      {"NBYTE default on its template's ends", kPocsagMap, "DEFAULT:\"ABC\"", "DEFAULT:\" A~\"", {}},
      {"address default on its range's lowest", kPocsagMap, "DEFAULT:1234560", "DEFAULT:8", {}},
      {"address default on its range's highest", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2097151", {}},
      {"address default one past its range", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2097152",
       {{15, LintKind::DefaultNotAChoice, "DEFAULT 2097152 of entry ID1 lies outside its range 8-2097151"}}},
      {"FLEX capcode on its range's lowest", kFlexMap, "DEFAULT:1234567", "DEFAULT:1", {}},
      {"FLEX capcode on its range's highest", kFlexMap, "DEFAULT:1234567", "DEFAULT:2031614", {}},
      {"FLEX capcode below its range", kFlexMap, "DEFAULT:1234567", "DEFAULT:0",
       {{13, LintKind::DefaultNotAChoice, "DEFAULT 0 of entry CAP1 lies outside its range 1-2031614"}}},
      {"ERMES address on its range's lowest", kErmesMap, "DEFAULT:22345", "DEFAULT:20000", {}},
      {"ERMES address on its range's highest", kErmesMap, "DEFAULT:22345", "DEFAULT:30000", {}},
      {"ERMES address below its range", kErmesMap, "DEFAULT:22345", "DEFAULT:1ffff",
       {{18, LintKind::DefaultNotAChoice, "DEFAULT 1FFFF of entry ADR2 lies outside its range 20000-30000"}}},
      {"ERMES address on the last address", kErmesMap, "DEFAULT:12345", "DEFAULT:3fffff", {}},
      {"sections without entries", kPocsagMap, "", "[USER_FUNCTION]\n[FREQENCY]\n",
       {{32, LintKind::EmptySection, "section [USER_FUNCTION] holds no entries"},
        {33, LintKind::EmptySection, "section header [FREQENCY] is not known and holds nothing"}}},
      {"1BIT default none of its choices", kPocsagMap, "DEFAULT:1\n", "DEFAULT:2\n",
       {{22, LintKind::DefaultNotAChoice, "DEFAULT 2 of entry BEEP is none of its choices (0, 1)"}}},
      {"NBIT default outside its range", kPocsagMap, "DATA:0,7\nDEFAULT:3\n", "DATA:0,5\nDEFAULT:6\n",
       {{26, LintKind::DefaultNotAChoice, "DEFAULT 0X06 of entry LEVEL is outside its choices (0,5)"}}},
      {"NBYTE default outside its template", kPocsagMap, "DEFAULT:\"ABC\"", "DEFAULT:\"AB~\x7F\"",
       {{30, LintKind::DefaultNotAChoice, "of entry NAME is outside its choices (0X20,0X7E)"}}},
      {"address default outside its range", kPocsagMap, "DEFAULT:1234560", "DEFAULT:7",
       {{15, LintKind::DefaultNotAChoice, "DEFAULT 7 of entry ID1 lies outside its range 8-2097151"}}},
      // The range is read in decimal, as the address list reads it: 010 is ten.
      {"address default below a range with a leading zero", kPocsagMap, "DATA:8,2097151\nDEFAULT:1234560",
       "DATA:010,100\nDEFAULT:9",
       {{15, LintKind::DefaultNotAChoice, "DEFAULT 9 of entry ID1 lies outside its range 10-100"}}},
      // The idle codeword 0x7A89C197 carries the address bits of RICs 2007664..2007671
      // with function A; the sync word 0x7CD215D8 those of 2045056..2045063 with C.
      {"address on the idle word", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2007664",
       {{15, LintKind::PocsagIdleOrSync, "has the codeword 0x7A89C197, the POCSAG idle word"}}},
      {"last address on the idle word", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2007671",
       {{15, LintKind::PocsagIdleOrSync, "idle word"}}},
      {"address after the idle words", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2007672", {}},
      {"address before the idle words", kPocsagMap, "DEFAULT:1234560", "DEFAULT:2007663", {}},
      {"address on the sync word", kPocsagMap, "ID1:\"Address\",ADDRESS\nDATA:8,2097151\nDEFAULT:1234560",
       "ID1:\"Address\",ADDRESSMA\nDATA:8,2097151\nDEFAULT:2045063C",
       {{15, LintKind::PocsagIdleOrSync, "DEFAULT address 2045063C of entry ID1 has the codeword 0x7CD215D8, the POCSAG sync word"}}},
      {"sync address bits with function A", kPocsagMap, "ID1:\"Address\",ADDRESS\nDATA:8,2097151\nDEFAULT:1234560",
       "ID1:\"Address\",ADDRESSMA\nDATA:8,2097151\nDEFAULT:2045056A",
       {}},
      {"first FLEX short capcode read as long", kFlexMap, "DEFAULT:1234567", "DEFAULT:1933313",
       {{13, LintKind::FlexLongLookalike, "DEFAULT capcode 1933313 of entry CAP1 is short, but decoders take its address word 0x1E0001"}}},
      {"last FLEX short capcode read as long", kFlexMap, "DEFAULT:1234567", "DEFAULT:1998848",
       {{13, LintKind::FlexLongLookalike, "address word 0x1F0000"}}},
      {"FLEX capcode below the long look-alikes", kFlexMap, "DEFAULT:1234567", "DEFAULT:1933312", {}},
      {"FLEX capcode above the long look-alikes", kFlexMap, "DEFAULT:1234567", "DEFAULT:1998849", {}},
      {"FLEX capcode outside its range", kFlexMap, "DEFAULT:1234567", "DEFAULT:2031615",
       {{13, LintKind::DefaultNotAChoice, "DEFAULT 2031615 of entry CAP1 lies outside its range 1-2031614"}}},
      {"clean ERMES map", kErmesMap, "", "", {}},
      {"ERMES address default outside its range", kErmesMap, "DEFAULT:22345", "DEFAULT:30001",
       {{18, LintKind::DefaultNotAChoice, "DEFAULT 30001 of entry ADR2 lies outside its range 20000-30000"}}},
      {"ERMES address default above every address", kErmesMap, "DEFAULT:12345", "DEFAULT:400000",
       {{14, LintKind::DefaultNotAChoice, "DEFAULT 400000 of entry ADR1 lies outside its range 0-3fffff"}}},
      // 4194303 is the last address in decimal; as hexadecimal it would lie far above.
      {"decimal ERMES default on the last address", kErmesMap,
       "[ADDRESS]\nADR1:\"Basic address\",ADDRESS,ADR1\nDEFAULT:12345",
       "[ADDRESS_D]\nADR1:\"Basic address\",ADDRESS,ADR1\nDEFAULT:4194303", {}},
      {"decimal ERMES default above every address", kErmesMap,
       "[ADDRESS]\nADR1:\"Basic address\",ADDRESS,ADR1\nDEFAULT:12345",
       "[ADDRESS_D]\nADR1:\"Basic address\",ADDRESS,ADR1\nDEFAULT:4194304",
       {{14, LintKind::DefaultNotAChoice, "DEFAULT 4194304 of entry ADR1 lies outside its range 0-4194303"}}},
  };
  // In the bit cases a position between commas stands for one bit of the byte. "0x004:,LOUD" puts
  // LOUD in the second position, where LVL_H already is, and so overlaps. Seven commas put LVL_X
  // in the eighth, which neither BEEP nor the level field uses, so that item is merely unused.
  for (const LintCase& c : cases) {
    // Made anew for each case, so that no map or message is left over from the case before.
    test::Loaded l;
    test::LoadPlain(l, Changed(c));
    // The lint works on a map the reader has accepted, so each edit must leave a map that loads.
    // That is why the NBIT case goes one past the narrower range 0-5: 6 still fits the field's
    // three bits. The failure shows the reader's first message, and a failure here ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(l.result, MapLoad::Loaded) << c.name << ": " << (l.sink.messages.empty() ? "" : l.sink.messages[0]);
    // An item is reported for the widest limit it breaks: BIG at 0x1FE-0x201 runs past the last
    // image byte 0x1FF and gets ItemPastImage, without a second warning for lying outside
    // ROM_AREA. The checksum byte is exempt as part of FUNCTION_AREA only; the case with USER_AREA
    // 0x00C-0x00F does get a warning for 0x00F.
    const std::vector<LintWarning> got = LintRomMap(l.map);
    // Every warning with its line, added to each check below, so that a failure shows the full
    // list and not just the one that differs.
    std::string listed;
    for (const LintWarning& w : got) listed += "\n  " + std::to_string(w.line) + ": " + w.text;
    // Must come before the loop and be fatal: the loop indexes the expected list with the
    // positions of the warnings found. It also catches a warning too many, which a search for the
    // expected ones would let through.
    ASSERT_EQ(got.size(), c.warnings.size()) << c.name << listed;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.warnings[i].line) << c.name << listed;
      EXPECT_EQ(got[i].kind, c.warnings[i].kind) << c.name << listed;
      EXPECT_NE(got[i].text.find(c.warnings[i].says), std::string::npos) << c.name << listed;
      // No base map or edit in this table has a lint-ok comment, so no warning may come out
      // marked.
      EXPECT_FALSE(got[i].intended) << c.name;
    }
  }
}

// A "lint-ok" in a line's comment marks the warnings about that line as intended;
// one elsewhere, or inside a quoted text, does not.
TEST(Lint, CommentMarksAWarningIntended) {
  struct Case {
    // A whole line with its line end, since it is put in as it stands before the next section
    // header.
    const char* item;
    bool intended;
  };
  // Each item names 0x00F, the checksum byte that no other item covers and that lies inside
  // ROM_AREA. It therefore overlaps nothing and gives a single warning, that no entry uses it.
  const Case cases[] = {
      {"0x00F:SPARE ; lint-ok: reserved for the next model\n", true},
      {"0x00F:SPARE;lint-ok\n", true},
      {"0x00F:SPARE ; reserved\n", false},
      {"0x00F:SPARE ;@lint-ok\n", false},  // ";@" is no comment
  };
  for (const Case& c : cases) {
    std::string text(kPocsagMap);
    text.replace(text.find("[ADDRESS]"), 0, c.item);
    test::Loaded l;
    test::LoadPlain(l, text);
    ASSERT_EQ(l.result, MapLoad::Loaded) << c.item;
    const std::vector<LintWarning> got = LintRomMap(l.map);
    // The mark does not suppress the warning. It is still in the list in all four cases, and only
    // its intended flag differs.
    ASSERT_EQ(got.size(), 1u) << c.item;
    EXPECT_EQ(got[0].line, 12);
    EXPECT_EQ(got[0].intended, c.intended) << c.item;
  }
}

}  // namespace
}  // namespace korv
