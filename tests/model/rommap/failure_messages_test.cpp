// Every message a ROM map can draw from the reader and the checks after loading,
// each from a small fixture. The failing line carries the marker ";<<" (a comment to
// the reader); "{L}" in the expected text stands for that line's number.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/rommap/reader.h"
#include "platform/cp437.h"
#include "rommap_test_support.h"
#include "tests/support/fifo_bound.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

using test::Loaded;
using test::LoadPlain;

// Openings for fixtures that depend on the protocol. They are text here, while in
// examples_test.cpp kFlex and kErmes are protocol values. Each ends with a newline so that the
// next section can be appended directly.
const std::string kPocsag = "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n";
const std::string kFlex = "[SYSTEM]\nPAGING_SYSTEM:FLEX\n";
const std::string kErmes = "[SYSTEM]\nPAGING_SYSTEM:ERMES\n";
// Items the fixtures refer to by name. A line with commas names single bits, highest first, and an
// empty field leaves its bit unnamed: 0x11 names only B7 and B0. W is a whole byte and ADR a range
// of four. Pairs such as C7,D0 or A7,B0 therefore span two neighbouring bytes. Renaming or moving
// an item changes what many rows of the table test.
const std::string kItems =
    "[ROM_MAP]\n"
    "0x10:A7,A6,A5,A4,A3,A2,A1,A0\n"
    "0x11:B7,,,,,,,B0\n"
    "0x12:W\n"
    "0x20,0x23:ADR\n"
    "0x24,0x27:ADR2\n"
    "0x28,0x2A:CAP\n"
    "0x30:C7,,,,,,,C0\n"
    "0x31:D7,,,,,,,D0\n"
    "0x32:E7,,,,,,,E0\n"
    "0x33:F7,,,,,,,F0\n"
    "0x40,0x43:FD\n";

// Joins n copies; the eleventh_edit_menu row uses it to fill the ten menus allowed before the
// marked one.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// [EXTRA] entries of 89 pool bytes each (entry 82, display "D" 3, 1BIT value 4).
std::string PoolFiller(int n) {
  // The names need no items in [ROM_MAP]. With 89 bytes an entry, 897 of them take 79833 bytes,
  // and one more of the same size would bring the total to 79922, past the limit of 79900 that
  // PoolBudget checks. The text ends inside [EXTRA] with its last entry closed, so a caller can
  // add another entry or begin a new section.
  std::string out = "[EXTRA]\n";
  for (int i = 0; i < n; ++i) out += "F" + std::to_string(i) + ":D,1BIT\nEND\n";
  return out;
}

// Byte items I0 to I<n-1>, one to a line. The names must differ, because a repeated name draws the
// double definition message.
std::string ByteItems(int n) {
  std::string out = "[ROM_MAP]\n";
  char line[64];
  for (int i = 0; i < n; ++i) {
    // Addresses start again at 0 after 0x1FF: item 512 is at 0x000 like item 0. Sharing an address
    // is accepted, so 2000 items fit in 512 addresses. The longest line, 0x1FF:I1999 or one like
    // it, is far shorter than the buffer.
    std::snprintf(line, sizeof line, "0x%03X:I%d\n", i % 512, i);
    out += line;
  }
  return out;
}

// The same as ByteItems but for the comma after the name, which makes the item a bit instead of a
// byte. That alone decides which message the pool and the 2001st item draw.
std::string BitItems(int n) {
  std::string out = "[ROM_MAP]\n";
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "0x%03X:X%d,\n", i % 512, i);
    out += line;
  }
  return out;
}

// Model lines with different names, M0 upwards, for reaching the limit of 38.
std::string Models(int n) {
  std::string out = "[MODEL_NAME]\n";
  // The decimal digits are put behind 0x as they are: model 0 gets 0x10, model 37 gets 0x47. They
  // start again after 80 models.
  for (int i = 0; i < n; ++i) out += "M" + std::to_string(i) + ",0x" + std::to_string(10 + i % 80) + "\n";
  return out;
}

// POCSAG addresses ADR0..ADR<n-1> with their items, all unset.
std::string Addresses(int n) {
  // The protocol comes first because ADDRESS entries depend on it; under FLEX the same type is
  // refused.
  std::string out = kPocsag + "[ROM_MAP]\n";
  char line[64];
  for (int i = 0; i < n; ++i) {
    // Four bytes to an address, without gaps: ADR0 is 0x000 to 0x003 and ADR40 is 0x0A0 to 0x0A3.
    std::snprintf(line, sizeof line, "0x%03X,0x%03X:ADR%d\n", 4 * i, 4 * i + 3, i);
    out += line;
  }
  out += "[ADDRESS]\n";
  for (int i = 0; i < n; ++i) out += "ADR" + std::to_string(i) + ":A,ADDRESS\nEND\n";
  return out;
}

// A frequency that passes its own check, for rows whose fault lies elsewhere. With a FREQ_COUNT_M
// of 12000, as some rows add, the numbers agree: 12000 x 1 x 12.8 / (2 x 1024) + 21.4 = 96.4, the
// default. Changing a value here without the counters would draw the frequency data message in
// place of the expected one.
const std::string kPlainFrequency =
    "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90.0,100.0,LOW,1,1024,12.8,21.4\nDEFAULT:96.4\nEND\n";

// One row: a map with a single fault and the one message it must draw.
struct Case {
  // This becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Plain text of the map, before any scrambling. Several rows build it from the helpers above.
  std::string fixture;
  const char* expected;  // "{L}": the number of the line marked ";<<"
  // The kind the sink must record with the message. Rows leave it out unless it differs from
  // kMsgOk.
  int kind = kMsgOk;
};

// The case's name where a failure or ctest shows the parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Gives the number of the first marked line, counted from 1, or -1 when there is no marker. In
// "[BOGUS]\nA:1;<<\n" one newline precedes the marker, so the result is 2.
int MarkedLine(const std::string& text) {
  size_t at = text.find(";<<");
  if (at == std::string::npos) return -1;
  int line = 1;
  // The comparison adds 1 for each newline before the marker.
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// Fills the line number into the expected text. A message without the placeholder, as from checks
// that name no line, is returned unchanged. As the number is taken from the fixture, lines can be
// added to kItems or the fillers without touching the expected texts.
std::string Expected(const Case& c) {
  std::string e = c.expected;
  size_t at = e.find("{L}");
  // The 3 is the length of the placeholder; only its first occurrence is replaced.
  if (at != std::string::npos) e.replace(at, 3, std::to_string(MarkedLine(c.fixture)));
  return e;
}

// The list is built at the first call and kept, so the parameterized test and the marker test read
// the same rows and the returned reference stays valid. A new row must draw exactly one message,
// so the rest of its fixture has to be correct up to the fault. Where the message names a line,
// the marker goes on the line the reader reports, which need not be the line with the mistake.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Reader and header sections
      {"content_before_header", "A:1;<<\n[SYSTEM]\n", "line:'{L}' This file cannot open"},
      {"content_after_unknown_header", "[BOGUS]\nA:1;<<\n", "line:'{L}' This file cannot open"},
      {"quoted_header_is_unknown", "[\"ROM_MAP\"]\n0x10:A;<<\n", "line:'{L}' This file cannot open"},
      {"eleventh_edit_menu", "[USER_FUNCTION]\n" + Repeat(";@W\"M\"\n", 10) + ";@W\"M\";<<\n",
       "Line:'{L}' Rom Map[editmenu 10 Over]:Grammer Error"},
      {"edit_menu_without_quote", "[USER_FUNCTION]\n;@WMENU;<<\n", "Line:'{L}' Rom Map[editmenu]:Grammer Error"},
      {"system_unknown_key", "[SYSTEM]\nPAGER:POCSAG;<<\n", "Line:'{L}' Rom Map[system]:Grammer Error"},
      {"system_without_colon", "[SYSTEM]\nPAGING_SYSTEM;<<\n", "Line:'{L}' Rom Map[system]:Grammer Error"},
      {"protocol_in_quotes", "[SYSTEM]\nPAGING_SYSTEM:\"POCSAG\";<<\n", "Line:'{L}' Rom Map[protocol]:Protocol Type Error"},
      {"protocol_unknown", "[SYSTEM]\nPAGING_SYSTEM:GOLAY;<<\n", "Line:'{L}' Rom Map[protocol]:Protocol Type Error"},
      {"model_without_comma", "[MODEL_NAME]\nKP-100;<<\n", "Line:'{L}' Rom Map[model_name]:Grammar Error"},
      {"model_39th", Models(38) + "M38,0x20;<<\n", "Line:'{L}' Rom Map[model_name]:38 Type Over"},
      {"protocol_unknown_key", "[PROTOCOL]\nBAUD:9600;<<\n", "Line:'{L}' Rom Map[protocol]:Grammer Error"},
      {"rom_area_without_comma", "[ROM_AREA]\nROM_AREA:0x10;<<\n", "Line:'{L}' Rom Map[rom_area]:Grammer Error"},
      {"rom_area_unknown_key", "[ROM_AREA]\nSPARE_AREA:0,1;<<\n", "Line:'{L}' Rom Map[rom_area]:Grammer Error"},
      {"no_section_at_all", "; comments only\n\n   \n", "No Description of ROM_MAP Section"},
      // [ROM_MAP]
      {"item_without_colon", "[ROM_MAP]\n0x10;<<\n", "Line:'{L}' Rom Map[rom_map]:Grammer Error"},
      {"item_address_not_a_number", "[ROM_MAP]\nTEN:A;<<\n", "Line:'{L}' Rom Map[rom_map]:Grammer Error"},
      {"item_pool_byte", PoolFiller(880) + ByteItems(60) + "0x1FF:LAST;<<\n", "Line:'{L}' Memory Empty (rom map byte)"},
      {"item_pool_bit", PoolFiller(880) + BitItems(60) + "0x1FF:LAST,;<<\n", "Line:'{L}' Memory Empty (rom map bit)"},
      {"item_double_definition", "[ROM_MAP]\n0x30:B,A\n0x31:A;<<\n", "Line:'{L}' Rom Map[rom_map]:Name'A'Double Definition"},
      {"item_2001st_byte", ByteItems(2000) + "0x1FF:LAST;<<\n", "Line:'{L}' Rom Map[rom_map]:'2000'Max Over"},
      {"item_2001st_bit", ByteItems(2000) + "0x1FF:LAST,;<<\n", "Line:'{L}' Rom Map[rom_map]:MAP Definition"},
      // Function, message, address and password sections
      {"end_outside_entry", "[EXTRA]\nEND;<<\n", "Line:'{L}' Rom Map[function,message,adress]:Grammer Error (END)"},
      {"ermes_first_address_without_default", kErmes + kItems + "[ADDRESS]\nADR:A,ADDRESS\nDATA:0,3FFFFF\nEND;<<\n",
       "Line:'{L}' Rom Map[Address]:1st Address Default Data is Noting"},
      {"data_outside_entry", "[EXTRA]\nDATA:1;<<\n", "Line:'{L}' Rom Map[function,message,adress]:Grammar Error"},
      {"header_without_comma", "[EXTRA]\nK:D;<<\n", "Line:'{L}' Rom Map[function,message,adress]:Grammar Error"},
      {"line_without_colon", "[EXTRA]\nK:D,1BIT\nJUNK;<<\n", "Line:'{L}' Rom Map[function,message,adress]:Grammar Error "},
      {"default_outside_entry", "[EXTRA]\nDEFAULT:1;<<\n", "Line:'{L}' Rom Map[function,message,adress]:Grammar Error (DEFAULT)"},
      {"type_keyword_unknown", "[EXTRA]\nK:D,WORD;<<\n", "Line:'{L}' Rom Map[function, message, adress]:Grammar Error"},
      {"address_in_flex", kFlex + kItems + "[CAPCODE]\nADR:A,ADDRESS;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"addressma_in_ermes", kErmes + kItems + "[ADDRESS]\nADR:A,ADDRESSMA;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"group_in_flex", kFlex + kItems + "[CAPCODE]\nG:G,GROUP,A7,A4;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"capcode_in_pocsag", kPocsag + kItems + "[ADDRESS]\nCAP:C,CAPCODE;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"frame_in_ermes", kErmes + kItems + "[ADDRESS]\nFR:F,FRAME,A7,A1;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"cap_dis_in_capcode", kFlex + kItems + "[CAPCODE]\nFD:D,CAP_DIS;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"tone_anywhere", kFlex + kItems + "[CAPCODE_E]\nW:T,TONE;<<\n", "Line:'{L}' Rom Map[adress,capcode]:Grammar Error"},
      {"ninth_reference", kItems + "[USER_FUNCTION]\nK:D,GBIT,A7,A6,A5,A4,A3,A2,A1,A0,B7;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 8 Over"},
      {"key_is_no_item", kItems + "[USER_FUNCTION]\nNOPE:D,1BIT;<<\n",
       "Line:'{L}' Rom Map[function,message,adress]:ROM Map Name'NOPE'UnDefinition"},
      {"last_missing_reference_named", kItems + "[USER_FUNCTION]\nK:D,GBIT,A7,X1,X2;<<\n",
       "Line:'{L}' Rom Map[function,message,adress]:ROM Map Name'X2'UnDefinition"},
      {"nbit_over_two_bytes", kItems + "[USER_FUNCTION]\nK:D,NBIT,A7,B0\n", "Rom Map[group & nbit]:Grammer Error"},
      {"mbit_ends_reversed", kItems + "[USER_FUNCTION]\nK:D,MBIT_M,B7,A0;<<\n", "Line:'{L}' Rom Map[function]:Grammer Error"},
      {"mbit_default_size", kItems + "[USER_FUNCTION]\nK:D,MBIT_M,A7,B0\nDEFAULT:" + std::string(30, '1') + ";<<\n",
       "Line:'{L}' Rom Map[function,message,adress]:Grammar Error(SIZE))"},
      {"mbit_choice_size", kItems + "[USER_FUNCTION]\nK:D,MBIT_L,A0,B7\nP:1,0;<<\n",
       "Line:'{L}' Rom Map[function,message,adress]:Grammar Error(SIZE))"},
      {"4bit_second_choice", kItems + "[USER_FUNCTION]\nK:D,4BIT,A7,B0\nDATA:0123456789ABCDEF\nDATA:0123;<<\n",
       "Line:'{L}' Rom Map:4BIT Select 1 only!"},
      {"4bit_default_over_15", kItems + "[USER_FUNCTION]\nK:D,4BIT,A7,B0\nDATA:0123456789ABCDEF\nDEFAULT:@1,16;<<\n",
       "Line:'{L}' Rom Map[function]:4BIT 16 Over!"},
      {"4bit_default_on_bar", kItems + "[USER_FUNCTION]\nK:D,4BIT,A7,B0\nDATA:0123456789||||||,F\nDEFAULT:@1,10;<<\n",
       "Line:'{L}' Rom Map[function]:4BIT Illigal Data!"},
      {"4bit_text_default_first", kItems + "[USER_FUNCTION]\nK:D,4BIT,A7,B0\nDEFAULT:1234;<<\n",
       "Line:'{L}' Rom Map[function]:4BIT default error!"},
      {"password_five_characters", kItems + "[PASSWORD]\n;@W\"P\"\nADR:P,NBYTE\nDATA:\"12345\"\n",
       "Rom Map[password]:PASSWORD ERROR"},
      {"password_is_the_default", kItems + "[PASSWORD]\n;@W\"P\"\nADR:P,NBYTE\nDATA:\"0000\"\n",
       "Rom Map[password]:PASSWORD ERROR"},
      {"password_template_malformed", kItems + "[PASSWORD]\n;@W\"P\"\nADR:P,NBYTE\nDATA:0X3,0X39\n",
       "Rom Map[password]:PASSWORD ERROR"},
      {"password_template_trailing_separator", kItems + "[PASSWORD]\n;@W\"P\"\nADR:P,NBYTE\nDATA:0X30,0X39,\n",
       "Rom Map[password]:PASSWORD ERROR"},
      {"entry_pool_at_header", PoolFiller(897) + "LAST:D,1BIT;<<\n", "Line:'{L}' Memory Empty (function,message,adress)"},
      {"entry_pool_at_later_choice", PoolFiller(896) + "Q:D,1BIT\nA:0\nA:0\nA:0\nA:0\n",
       "Memory Empty (function,message,adress)"},
      // [FREQUENCY]
      {"frequency_end_outside", "[FREQUENCY]\nEND;<<\n", "Line:'{L}' Rom Map[frequency]:Grammer Error (END)"},
      {"frequency_without_default", kItems + "[FREQUENCY]\nFS:D,1BIT,A7\nEND;<<\n",
       "Line:'{L}' Rom Map[frequency]:Default Data is Noting"},
      {"frequency_header_without_comma", "[FREQUENCY]\nF:D;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"frequency_data_outside", "[FREQUENCY]\nDATA:F;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"frequency_range_outside", "[FREQUENCY]\nRANGE:1,2,L,4;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"frequency_without_colon", "[FREQUENCY]\nF:D,FREQUENCY\nJUNK;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"frequency_type_unknown", "[FREQUENCY]\nF:D,WORD;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"counter_one_reference", kItems + "[FREQUENCY]\nN:D,FREQ_COUNT_M,C7;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"counter_reversed", kItems + "[FREQUENCY]\nN:D,FREQ_COUNT_M,D0,C7;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"counter_end_not_an_item", kItems + "[FREQUENCY]\nN:D,FREQ_COUNT_M,C7,Q0;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error"},
      {"frequency_default_outside", "[FREQUENCY]\nDEFAULT:1;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error (DEFAULT)"},
      {"range_two_commas", "[FREQUENCY]\nF:D,FREQUENCY\nRANGE:1,2,3;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error (RANGE)"},
      {"range_empty_label", "[FREQUENCY]\nF:D,FREQUENCY\nRANGE:1,2,,4,5,6,7;<<\n", "Line:'{L}' Rom Map[frequency]:Grammar Error (RANGE)"},
      {"range_one_field_short", kItems + "[FREQUENCY]\nF:D,FREQUENCY,A0\nRANGE:1,2,LOW,4,5,6,7;<<\n",
       "Line:'{L}' Rom Map[frequency]:Grammar Error (RANGE)"},
      {"selector_without_reference", "[FREQUENCY]\nFS:D,1BIT;<<\n", "Line:'{L}' Rom Map[frequency Not Map Name]:Grammar Error"},
      {"counter_without_reference", "[FREQUENCY]\nN:D,FREQ_REF_L;<<\n", "Line:'{L}' Rom Map[frequency Not Map Name]:Grammar Error"},
      {"frequency_1bit_third_reference", kItems + "[FREQUENCY]\nFS:D,1BIT,A7,A6,A5;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 1 Over"},
      {"frequency_display_third_reference", kItems + "[FREQUENCY]\nFD:D,FREQ_DIS,FD,A6,A5;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 1 Over"},
      {"counter_third_reference", kItems + "[FREQUENCY]\nN:D,FREQ_COUNT_M,C7,C0,D7;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 2 Over"},
      {"frequency_gbit_ninth_reference", kItems + "[FREQUENCY]\nG:D,GBIT,A7,A6,A5,A4,A3,A2,A1,A0,B7;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 8 Over"},
      {"frequency_item_undefined", kItems + "[FREQUENCY]\nFDX:D,FREQ_DIS;<<\n",
       "Line:'{L}' Rom Map[frequency]:ROM Map Name'FDX'UnDefinition"},
      {"frequency_pool", PoolFiller(897) + "[FREQUENCY]\nF:D,FREQUENCY\n", "Memory Empty (frequency)"},
      // [AREA_FUNCTION]
      {"area_end_outside", "[AREA_FUNCTION]\nEND;<<\n", "Line:'{L}' Rom Map[area_function]:Grammar Error(END)"},
      {"area_header_without_comma", "[AREA_FUNCTION]\nA1:North;<<\n", "Line:'{L}' Rom Map[area_function]:Grammar Error"},
      {"area_type_unknown", "[AREA_FUNCTION]\nA1:North,WORD;<<\n", "Line:'{L}' Rom Map[area_function]:Grammar Error"},
      {"area_data_outside", "[AREA_FUNCTION]\nDATA:ADR;<<\n", "Line:'{L}' Rom Map[area_function]:Grammar Error"},
      {"area_default_outside", "[AREA_FUNCTION]\nDEFAULT:1;<<\n", "Line:'{L}' Rom Map[area_function]:Grammar Error(DEFAULT)"},
      {"area_ninth_reference", "[AREA_FUNCTION]\nA1:N,AREA,1,2,3,4,5,6,7,8,9;<<\n",
       "Line:'{L}' Rom Map[rom_map]:Function Reference MAP 8 Over"},
      {"area_pool", PoolFiller(897) + "[AREA_FUNCTION]\nA1:North,AREA;<<\n", "Line:'{L}' Memory Empty(area_function)"},
      // Checks after loading
      {"display_names_no_address",
       kPocsag + kItems + "[ADDRESS]\nADR:A,ADDRESS\nDEFAULT:1000\nEND\nFD:D,ADD_DIS\nDATA:NOPE\nEND\n",
       "Rom Map[address 1 disp ]:Grammer Error"},
      {"frequency_display_names_nothing", kItems + "[FREQUENCY]\nFD:D,FREQ_DIS\nDATA:NOPE\nEND\n",
       "Rom Map[frequency Not Data Name]:Error"},
      {"area_record_pool", PoolFiller(896) + "[AREA_FUNCTION]\nAR:North,AREA\nEND\n", "Name 'AR' Error\xEF\xBC\x81"},
      {"area_41st_address_over_two_areas",
       Addresses(41) + [] {
         std::string lines;  // 21 + 20 addresses: counted over all areas, not per area
         // Entry 0 opens area A1, entry 21 closes it and opens A2, and the others just add a
         // comma. So A1 holds ADR0 to ADR20 and A2 holds ADR21 to ADR40. Neither area alone goes
         // over 40; the END after the lambda closes A2.
         for (int i = 0; i < 41; ++i)
           lines += (i == 0 ? "[AREA_FUNCTION]\nA1:One,AREA\nDATA:" : i == 21 ? "\nEND\nA2:Two,AREA\nDATA:" : ",") +
                    std::string("ADR") + std::to_string(i);
         return lines;
       }() + "\nEND\n",
       "Rom Map[AREA_FUNCTION]:40 Definitions Over!"},
      {"area_two_frequencies",
       kItems + kPlainFrequency +
           "F2:F,FREQUENCY\nRANGE:90.0,100.0,LOW,1,1024,12.8,21.4\nDEFAULT:97.4\nEND\n"
           "[AREA_FUNCTION]\nA1:One,AREA\nDATA:F1,F2\nEND\n",
       "Rom Map[AREA_FUNCTION]:Double Definition in Frequency Area!"},
      {"area_two_baud_entries",
       kItems + "[USER_FUNCTION]\n;@W\"U\"\nA7:B1,1BIT\nDEFAULT:0\nEND\nA6:B2,1BIT\nDEFAULT:0\nEND\n"
                "[AREA_FUNCTION]\nA1:One,AREA\nDATA:A7\nDATA:A6\nEND\n",
       "Rom Map[AREA_FUNCTION]:Double Definition in Boudrate!"},
      // Frequency check
      {"selector_missing", kItems + "[FREQUENCY]\nF:F,FREQUENCY,A0\nRANGE:90,100,L,1,1024,12.8,21.4,0\nDEFAULT:96.4\nEND\n",
       "Rom Map[Frequency Range]:Grammar Error"},
      {"frequency_in_no_range",
       "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90.0,100.0,LOW,1,1024,12.8,21.4\nDEFAULT:500\nEND\n",
       "Rom Map[Frequency Range]:Grammar Error"},
      {"counter_names_no_frequency", kItems + kPlainFrequency + "N1:N,FREQ_COUNT_M,C7,D0\nDATA:NOPE\nDEFAULT:12000\nEND\n",
       "Rom Map[frequency Not Data Name]:Error[COUNT]", kMsgIgnore},
      {"reference_names_no_frequency", kItems + kPlainFrequency + "R1:R,FREQ_REF_M,C7,D0\nDATA:NOPE\nDEFAULT:1024\nEND\n",
       "Rom Map[frequency Not Data Name]:Error[REFERNCE]", kMsgIgnore},
      {"display_names_no_frequency_slot",
       kItems + kPlainFrequency + "N1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:12000\nEND\nFD:D,FREQ_DIS\nDATA:N1\nEND\n",
       "Rom Map[frequency Not Data Name]:Error[FREQUENCY]", kMsgIgnore},
      {"counter_disagrees_with_frequency",
       kItems + "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:90.0,100.0,LOW,1,1024,12.8,21.4\nDEFAULT:96.5\nEND\n"
                "N1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:12000\nEND\n",
       "Frequency Data Error!!"},
      {"swallow_counter_disagrees",
       kItems + "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:270,290,B,12.8,4096,1,0\nDEFAULT:280.2\nEND\n"
                "N1:N,FREQ_COUNT_F,C7,D0\nDATA:F1\nDEFAULT:1400\nEND\n"
                "A1:A,FREQ_COUNT_A,A5,A0\nDATA:F1\nDEFAULT:64\nEND\n"
                "R1:R,FREQ_REF_F,E7,F0\nDATA:F1\nDEFAULT:4096\nEND\n",
       "[FREQUENCY] Swallow Counter Data Error!!"},
      // The same with other reference values: 16000 x 4 x 3.2 / (2 x 2048) + 100 = 150.
      {"counter_disagrees_with_frequency_other_values",
       kItems + "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:140,160,B,4,2048,3.2,100\nDEFAULT:150.0001\nEND\n"
                "N1:N,FREQ_COUNT_M,C7,D0\nDATA:F1\nDEFAULT:16000\nEND\n",
       "Frequency Data Error!!"},
      // S = 2, O = 10: 1400 and 64 give 400 x 1401 / 1000 + 10 = 570.4, whose swallow
      // position 1401 has no fraction: the swallow counter should be 0.
      {"swallow_counter_disagrees_other_values",
       kItems + "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:560,580,B,6.4,2048,2,10\nDEFAULT:570.4\nEND\n"
                "N1:N,FREQ_COUNT_F,C7,D0\nDATA:F1\nDEFAULT:1400\nEND\n"
                "A1:A,FREQ_COUNT_A,A5,A0\nDATA:F1\nDEFAULT:64\nEND\n"
                "R1:R,FREQ_REF_F,E7,F0\nDATA:F1\nDEFAULT:2048\nEND\n",
       "[FREQUENCY] Swallow Counter Data Error!!"},
      {"swallow_and_reference_alone",
       kItems + "[FREQUENCY]\nF1:F,FREQUENCY\nRANGE:270,290,B,12.8,4096,1,0\nDEFAULT:N\nEND\n"
                "A1:A,FREQ_COUNT_A,A5,A0\nDATA:F1\nDEFAULT:36\nEND\n"
                "R1:R,FREQ_REF_F,E7,F0\nDATA:F1\nDEFAULT:4096\nEND\n",
       "Frequency Data Error[Veska]!!"},
  };
  return cases;
}

// Runs once for each row of Cases(), so one wrong message does not hide the others.
class FailureMessage : public testing::TestWithParam<Case> {};

TEST_P(FailureMessage, ShowsItsMessageOnceAndFails) {
  const Case& c = GetParam();
  Loaded l;
  LoadPlain(l, c.fixture);
  EXPECT_EQ(l.result, MapLoad::Failed);
  // Exactly one message is allowed: a second one would mean that loading went on after the failure
  // or that the fixture has another fault. This must stop the test, as the lines below read
  // element 0.
  ASSERT_EQ(l.sink.messages.size(), 1u) << (l.sink.messages.empty() ? "" : l.sink.messages.back());
  EXPECT_EQ(l.sink.messages[0], Expected(c));
  // The sink keeps kinds in step with messages, so index 0 is the kind of the message just
  // compared.
  EXPECT_EQ(l.sink.kinds[0], c.kind);
}

// Naming the tests after their rows lets a single one be run by a filter, for example one ending
// in /model_39th.
INSTANTIATE_TEST_SUITE_P(AllMessages, FailureMessage, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(FailureMessageFixtures, MarkersNameRealLines) {
  // A fixture whose text has "{L}" must mark a line, or the table checks nothing.
  for (const Case& c : Cases()) {
    // Rows whose message gives no line number need no marker.
    if (std::string(c.expected).find("{L}") == std::string::npos) continue;
    // MarkedLine returns -1 without a marker, and the expected text would then ask for line '-1'.
    EXPECT_GT(MarkedLine(c.fixture), 0) << c.name;
  }
}

// The path is UTF-8 on the system; on a screen the message carries that screen's bytes.
TEST(FailureMessageFixtures, MissingFileNamesThePath) {
  // A path as it is opened, the kind of screen, and the bytes the message must then contain.
  struct PathCase {
    const char* path;
    // Three states: no value means no screen, and the path stays in UTF-8; false is a single-byte
    // screen and true a double-byte one.
    std::optional<bool> screenDoubleByte;
    const char* shown;
  };
  const PathCase cases[] = {
      {"/nonexistent/dir/NOPE.ROM", std::nullopt, "/nonexistent/dir/NOPE.ROM"},
      {"/nonexistent/dir/NOPE.ROM", false, "/nonexistent/dir/NOPE.ROM"},
      {"/nonexistent/Ger\xC3\xA4te/X.ROM", std::nullopt, "/nonexistent/Ger\xC3\xA4te/X.ROM"},  // romtool, logs
      {"/nonexistent/Ger\xC3\xA4te/X.ROM", false, "/nonexistent/Ger\x84te/X.ROM"},             // code page 437
      {"/nonexistent/\xE6\xA9\x9F\xE5\x99\xA8/X.ROM", false, "/nonexistent/\?\?/X.ROM"},  // no glyph there
      {"/nonexistent/\xE6\xA9\x9F\xE5\x99\xA8/X.ROM", true, "/nonexistent/\x8B\x40\x8A\xED/X.ROM"},  // Shift-JIS
  };
  const bool haveSjis = SjisCodec().Ok();
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    // Only the double-byte row depends on the converter; rows with false or no value run on any
    // system.
    if (c.screenDoubleByte.value_or(false) && !haveSjis) continue;  // no converter on this system
    RomMap map;
    RecordingSink sink;
    RomMapOptions options;
    options.screenDoubleByte = c.screenDoubleByte;
    EXPECT_EQ(LoadRomMap(c.path, options, sink, map), MapLoad::Failed);
    ASSERT_EQ(sink.messages.size(), 1u);
    // The path is converted for the screen, while the text around it is the same in all rows. The
    // reason at the end is the system's wording for a missing file.
    EXPECT_EQ(sink.messages[0], std::string("CanNot File Open:") + c.shown + ": No such file or directory");
  }
}

// Only a regular file is read as a map: a FIFO would keep the reader waiting for a
// writer, a directory or a device is no map. Each is the open failure with its reason.
TEST(FailureMessageFixtures, WhatIsNoRegularFileCannotBeOpened) {
  // The FIFO and the directory are made here, so the test needs nothing prepared on the machine
  // beyond /dev/null.
  test::TempDir dir("korv_map_kinds");
  const test::Fifo fifo(dir.path / "PIPE.ROM");
  // Without the FIFO the first case would fail as a missing file and say nothing about waiting for
  // a writer.
  ASSERT_TRUE(fifo.made);
  std::filesystem::create_directory(dir.path / "DIR.ROM");
  // The reason is the last part of the message, and it differs for each kind of file.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo.path, "is a FIFO, not a regular file"},
      {(dir.path / "DIR.ROM").string(), "is a directory, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RomMap map;
    RecordingSink sink;
    RomMapOptions options;
    // The load runs under a time bound, because opening a FIFO for reading normally blocks until a
    // writer comes. An empty result means that the load did not come back, so a reader that waits
    // shows as a failed check, not as a test run that hangs.
    const auto loaded = test::WithinBound(fifo, [&] { return LoadRomMap(c.path, options, sink, map); });
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, MapLoad::Failed);
    // Comparing the whole list also checks that there is no second message.
    EXPECT_EQ(sink.messages, std::vector<std::string>{"CanNot File Open:" + c.path + ": " + c.reason});
  }
}

// The pool stops exactly where the tool's 80000-byte pool would: a total that
// reaches 79900 fails, one byte less is accepted.
TEST(PoolBudget, FailsExactlyAtTheLimit) {
  // One item (26), 896 fillers of 89 bytes (79770 in all), then an entry of
  // 82 + (L + 2) + 4 bytes.
  auto withDisplay = [](size_t length) {
    // The display length is the only thing that varies, and it moves the total byte by byte: 41
    // characters give 79770 + 82 + 43 + 4 = 79899, and 42 give 79900.
    return "[ROM_MAP]\n0x000:I\n" + PoolFiller(896) + "LAST:" + std::string(length, 'X') + ",1BIT\nEND;<<\n";
  };
  Loaded fits;
  LoadPlain(fits, withDisplay(41));
  EXPECT_EQ(fits.result, MapLoad::Loaded) << (fits.sink.messages.empty() ? "" : fits.sink.messages[0]);
  // Checks the count itself, not just that the map loads. If the size of an item or entry changed,
  // the map might still fit, but the boundary tested below would no longer be the exact one.
  EXPECT_EQ(fits.map.pool.used, 79899u);

  // One more character in the display brings the total to 79900, which is already refused: the
  // limit itself does not fit.
  Loaded over;
  std::string text = withDisplay(42);
  LoadPlain(over, text);
  EXPECT_EQ(over.result, MapLoad::Failed);
  ASSERT_EQ(over.sink.messages.size(), 1u);
  EXPECT_EQ(over.sink.messages[0], "Line:'" + std::to_string(MarkedLine(text) - 1) + "' Memory Empty (function,message,adress)");
}

}  // namespace
}  // namespace korv
