// A batch's plan checked whole against KESTREL's KP-100 over its map's defaults: what it
// refuses (and where it says the fault is), what it makes of each row (the image bytes,
// worked out by hand), and the addresses it will not give to two pagers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/datafile/batch_plan.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv {
namespace {

PlanBase KestrelBase() {
  PlanBase base;
  RomMapOptions options;
  RecordingSink sink;
  const std::string path = std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM";
  EXPECT_EQ(LoadRomMap(path, options, sink, base.map), MapLoad::Loaded);
  base.image.areas = AreasFromMap(base.map);
  base.image.rom.fill(0xFF);
  EXPECT_EQ(RunProtocolStartChecks(base.map, base.image, base.tables, MultiGroupEnabled(base.map), sink),
            StartCheckResult::Passed);
  return base;
}

struct Checked {
  PlanStatus status;
  std::string problem;
  std::vector<PlannedPager> pagers;
};

Checked Check(const std::string& text) {
  static const PlanBase base = KestrelBase();
  BatchPlan plan;
  PlanCheck c = ReadPlan(text, base.map, &plan);
  Checked out;
  if (c.status == PlanStatus::Ok) c = CheckPlan(plan, base, &out.pagers);
  out.status = c.status;
  out.problem = c.problem;
  return out;
}

std::vector<uint8_t> Bytes(const RomImage& image, size_t from, size_t n) {
  return {image.rom.begin() + static_cast<long>(from), image.rom.begin() + static_cast<long>(from + n)};
}

TEST(BatchPlan, EachRowIsLaidOverTheBaseAndEncoded) {
  // Header by display text and by key; an empty cell keeps the base's value.
  const Checked c = Check("Address 1,OWNER,Beep\r\n1300000,WARD 1,OFF\r\n1300008,,\r\n");
  ASSERT_EQ(c.status, PlanStatus::Ok) << c.problem;
  ASSERT_EQ(c.pagers.size(), 2u);
  // 1300000 = 162500 * 8: address bits 162500, function 0, frame 0. Info word
  // 162500 << 2 = 0x09EB10; with its BCH(31,21) check bits and even parity the codeword
  // is 0x4F5882E8. 1300008 (162501) gives 0x4F58A404.
  EXPECT_EQ(Bytes(c.pagers[0].image, 0x000, 4), (std::vector<uint8_t>{0x4F, 0x58, 0x82, 0xE8}));
  EXPECT_EQ(Bytes(c.pagers[1].image, 0x000, 4), (std::vector<uint8_t>{0x4F, 0x58, 0xA4, 0x04}));
  // Display 1 shows Address 1's seven digits, one a nibble, the eighth nibble unused.
  EXPECT_EQ(Bytes(c.pagers[0].image, 0x014, 4), (std::vector<uint8_t>{0x13, 0x00, 0x00, 0x0F}));
  EXPECT_EQ(Bytes(c.pagers[1].image, 0x014, 4), (std::vector<uint8_t>{0x13, 0x00, 0x00, 0x8F}));
  // OWNER's eight bytes: a typed name, then the field's unfilled 0xFF; the map's
  // DEFAULT:"KESTREL" ends with the string's zero.
  EXPECT_EQ(Bytes(c.pagers[0].image, 0x100, 8), (std::vector<uint8_t>{'W', 'A', 'R', 'D', ' ', '1', 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(c.pagers[1].image, 0x100, 8), (std::vector<uint8_t>{'K', 'E', 'S', 'T', 'R', 'E', 'L', 0x00}));
  // Beep is bit 7 of 0x020: off in row 1, the map's default (on) in row 2.
  EXPECT_EQ(c.pagers[0].image.rom[0x020] & 0x80, 0x00);
  EXPECT_EQ(c.pagers[1].image.rom[0x020] & 0x80, 0x80);
  for (const PlannedPager& p : c.pagers) {
    unsigned sum = 0;
    for (size_t i = 0; i <= 0x0FF; ++i) sum += p.image.rom[i];
    EXPECT_EQ(sum % 256, 0u) << "the function area's checksum byte";
  }
  // What the log will say each pager got: the header's names, the values shown back.
  using Values = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(c.pagers[0].values, (Values{{"Address 1", "1300000"}, {"OWNER", "WARD 1"}, {"Beep", "OFF"}}));
  EXPECT_EQ(c.pagers[1].values, (Values{{"Address 1", "1300008"}}));
}

TEST(BatchPlan, RefusesAPlanItCannotTakeSayingWhere) {
  struct Case {
    const char* name;
    std::string text;
    PlanStatus status;
    std::string problem;  // what the message holds
  };
  const Case cases[] = {
      {"not csv", "Address 1\r\n\"1300000\r\n", PlanStatus::Unreadable, "line 2: a quoted field is not closed"},
      {"nothing", "", PlanStatus::Unreadable, "no header line"},
      {"header only", "Address 1\r\n", PlanStatus::Unreadable, "no rows under the header"},
      {"a row longer than the header", "Address 1\r\n1300000\r\n1300008,x\r\n", PlanStatus::Unreadable,
       "row 2 (line 3) has 2 cells, the header 1"},
      {"one setting named twice", "ID1,Address 1\r\n1300000,1300008\r\n", PlanStatus::Unreadable,
       "the header names one setting twice: \"ID1\" (column 1) and \"Address 1\" (column 2)"},
      {"an unknown name", "Address 1,Colour\r\n1300000,red\r\n", PlanStatus::UnknownName,
       "no setting is named \"Colour\" (header, column 2); the names are: ID1 (Address 1), ID2 (Address 2)"},
      {"an address below the range", "Address 1\r\n1300000\r\n7\r\n", PlanStatus::Refused,
       "row 2 (line 3), Address 1 = \"7\": Input ID Error !!"},
      {"an address outside its group's frame", "Address 1\r\n1300001\r\n", PlanStatus::Refused,
       "row 1 (line 2), Address 1 = \"1300001\": Group Mismatch Error."},
      {"a choice the entry has not", "Address 1,Beep\r\n1300000,ON\r\n1300008,LOUD\r\n", PlanStatus::Refused,
       "row 2 (line 3), Beep = \"LOUD\": Beep takes none of \"LOUD\""},
      {"a name longer than its field", "Owner name\r\nWARD NINETEEN\r\n", PlanStatus::Refused,
       "row 1 (line 2), Owner name = \"WARD NINETEEN\""},
  };
  for (const Case& c : cases) {
    const Checked got = Check(c.text);
    EXPECT_EQ(got.status, c.status) << c.name << ": " << got.problem;
    EXPECT_NE(got.problem.find(c.problem), std::string::npos) << c.name << ": " << got.problem;
  }
}

TEST(BatchPlan, AnAddressGivenInTwoRowsIsRefusedNamingBoth) {
  struct Case {
    const char* name;
    std::string text;
    std::string problem;  // "" for a plan that passes
  };
  const Case cases[] = {
      {"the same column", "Address 1\r\n1300000\r\n1300008\r\n1300016\r\n1300008\r\n",
       "address 1300008 is given twice: row 2 (line 3), Address 1 and row 4 (line 5), Address 1"},
      {"another column, with a sub-address letter", "ID1,ID2\r\n1300000,1300008B\r\n1300008,1300016A\r\n",
       "address 1300008 is given twice: row 1 (line 2), ID2 and row 2 (line 3), ID1"},
      {"the same number with another letter", "ID2\r\n1300008A\r\n1300008D\r\n",
       "address 1300008D is given twice: row 1 (line 2), ID2 and row 2 (line 3), ID2"},
      {"one pager may answer one address twice", "ID1,ID2\r\n1300000,1300000B\r\n1300008,1300008C\r\n", ""},
      {"empty cells keep the base's address in every row", "Address 1,Beep\r\n,ON\r\n,OFF\r\n", ""},
      {"cleared addresses are no address", "ID1,ID3\r\n1300000,No Function\r\n1300008,No Function\r\n", ""},
  };
  for (const Case& c : cases) {
    const Checked got = Check(c.text);
    if (c.problem.empty()) {
      EXPECT_EQ(got.status, PlanStatus::Ok) << c.name << ": " << got.problem;
    } else {
      EXPECT_EQ(got.status, PlanStatus::Duplicate) << c.name;
      EXPECT_EQ(got.problem, c.problem) << c.name;
    }
  }
}

TEST(BatchPlan, AddressIdentityIsTheNumberAlone) {
  RomMap pocsag;
  pocsag.protocol = kPocsag;
  RomMap flex;
  flex.protocol = kFlex;
  RomMap ermes;
  ermes.protocol = kErmes;
  FunctionEntry plain;
  plain.type = kTypeAddress;
  FunctionEntry lettered;
  lettered.type = kTypeAddressMa;
  FunctionEntry capcode;
  capcode.type = kTypeCapcode;
  struct Case {
    const RomMap* map;
    const FunctionEntry* entry;
    const char* shown;
    const char* identity;
  };
  const Case cases[] = {
      {&pocsag, &plain, "1234568", "1234568"},   {&pocsag, &lettered, "1234568B", "1234568"},
      {&pocsag, &lettered, "0000016A", "16"},    {&pocsag, &plain, "No Function", ""},
      {&pocsag, &plain, "0", "0"},               {&flex, &capcode, "A0000123456", "123456"},
      {&flex, &capcode, "0000123456", "123456"}, {&flex, &capcode, "No Function", ""},
      {&ermes, &lettered, "1a2b3", "1a2b3"},     {&ermes, &plain, "00f0", "f0"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressIdentity(*c.map, *c.entry, c.shown), c.identity) << c.shown;
}

}  // namespace
}  // namespace korv
