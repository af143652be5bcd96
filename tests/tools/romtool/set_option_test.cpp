// romtool write --set NAME=VALUE against the real pagersim: the words that land in the
// pager's memory, worked out by hand from the protocols' rules; every refusal with the
// editor's own message and nothing on the line; unknown names listed; --dry-run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pagersim_process.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kRomtool = ROMTOOL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;

std::string Example(const std::string& name) { return std::string(KORV_SOURCE_DIR) + "/examples/" + name; }

// A pager on its own pseudo-terminal, from its map's defaults; its memory is saved when
// it stops. Its backups and the trace stay in its own directory.
struct Pager {
  TempDir tmp{"korv_set"};
  fs::path saved = tmp.path / "saved.bin";
  PagersimProcess sim;
  std::string port;

  Pager(const std::string& map, const std::string& model) {
    if (sim.Start(kPagersim, {"--map", Example(map), "--model", model, "--save", saved.string(), "--rate", "115200"}))
      port = sim.Terminal();
  }
  Bytes Stop() { return sim.Stop() == 0 ? FileBytes(saved) : Bytes(); }
};

// What a fresh pager of the model holds: its map's defaults as pagersim keeps them.
Bytes Defaults(const std::string& map, const std::string& model) {
  Pager p(map, model);
  return p.Stop();
}

// A data file naming only the system and the model: loaded, it leaves every entry at
// its default, so the --set values are the only change.
fs::path EmptyDataFile(const fs::path& dir, const std::string& system, const std::string& model) {
  const fs::path file = dir / "base.dat";
  WriteDataFile(file, {"[SYSTEM]", "PAGING_SYSTEM :" + system, "[MODEL_NAME]", "MODELNAME :" + model, "[END]"});
  return file;
}

struct Write {
  ToolRun run;
  fs::path trace;
};

// romtool write over the pager's port with the --set options, its trace in the pager's
// directory and its backups there too.
Write RunWrite(Pager& p, const std::string& map, const std::string& model, const std::string& system,
               const std::vector<std::string>& sets, std::vector<std::string> extra = {}) {
  Write w;
  w.trace = p.tmp.path / "trace.txt";
  std::vector<std::string> args = {"write", Example(map), model, EmptyDataFile(p.tmp.path, system, model).string(),
                                   "--port", p.port, "--byte-delay", "0", "--timeout", "2"};
  for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.rfind("PATH=", 0) != 0 && v.rfind("KORVANDEL_TRACE=", 0) != 0 && v.rfind("KORVANDEL_BACKUP_DIR=", 0) != 0)
      env.emplace_back(*e);
  }
  env.push_back("KORVANDEL_TRACE=" + w.trace.string());
  env.push_back("KORVANDEL_BACKUP_DIR=" + (p.tmp.path / "backups").string());
  w.run = RunTool(kRomtool, std::move(args), std::move(env), 120);
  return w;
}

// The bytes the tool sent, from its trace: none when it never opened the port.
size_t SentRecords(const fs::path& trace) {
  std::ifstream in(trace);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(" TX ") != std::string::npos;
  return n;
}

// The function-area checksum worked out afresh: the byte that makes 0..last sum to 0.
void PutChecksum(Bytes& image, int last) {
  unsigned sum = 0;
  for (int i = 0; i < last; ++i) sum += image[static_cast<size_t>(i)];
  image[static_cast<size_t>(last)] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// Bytes at an address, or some bits of one byte (mask) holding a value.
struct Expect {
  int address;
  Bytes bytes;
  uint8_t mask = 0xFF;  // with one byte: only these bits
};

struct WireCase {
  const char* label;
  const char* map;
  const char* model;
  const char* system;
  std::vector<std::string> sets;
  std::vector<Expect> expect;
  int checksumAt;         // the function area's last byte
  const char* saidAlso;   // a message the job prints besides the transfer's ("" none)
  std::vector<std::string> extra = {};  // more options of write (--ermes-form)
};
void PrintTo(const WireCase& c, std::ostream* os) { *os << c.label; }

// POCSAG (KESTREL): codeword = flag 0, the 21 information bits ((v >> 3) << 2 | f),
// then BCH(31,21) with generator x^10+x^9+x^8+x^6+x^5+x^3+1 (0x769), then even parity.
//   ID1 = 1000000, f 0: info = 125000 << 2 = 500000 = 0x7A120; info << 10 mod 0x769 =
//   0x275; 0x7A120 << 11 = 0x3D090000, | 0x275 << 1 = 0x3D0904EA, 13 ones: parity 1 ->
//   3D 09 04 EB. ID2 = 1000008 C (f 2): info = 125001 << 2 | 2 = 0x7A126; remainder
//   0x0B8; 0x3D093000 | 0x170 = 0x3D093170, 15 ones -> 3D 09 31 71. Both frame 0 (v
//   mod 8), as group 1 needs; its field (0x010 bits 7..4) stays 0.
//   Display codes: "%07ld" in nibbles and F: 1000000 -> 10 00 00 0F at 0x014, 1000008
//   -> 10 00 00 8F at 0x018. BEEP OFF: 0x020 bit 7 clear.
//   290.0125 MHz, band B (M 1, Q 1024, S 12.8, O 21.4): N = (290.0125 - 21.4) x 1024 x
//   2 / 12.8 = 268.6125 x 160 = 42978 = 0xA7E2 at 0x040 (high) and 0x041; display
//   digits 2900125 -> 29 00 12 5F at 0x044; band B selects FSEL 1 (0x048 bit 0).
//   OWNER "ACME" in its 8-byte field, 0xFF after it.
// FLEX (OSPREY, no room for long capcodes: a long one takes the next slot): short
//   word = v + 32768, long t = v - 2068481: words (t mod 32768) + 1 and 2097151 - (t div
//   32768); three bytes each, least significant first.
//   CAP1 = 1000000: 1032768 = 0x0FC240 -> 40 C2 0F. CAP2 = 2101249: t = 32768 -> words
//   1 and 2097150 = 0x1FFFFE -> 01 00 00, then FE FF 1F in CAP3's place. CAP4 unset: 0.
//   Phases ((v >> 2) & 3) + 1: 1000000 >> 2 = 250000, & 3 = 0 -> 1 (0x00D bits 7..5:
//   0x20); 2101249 >> 2 = 525312, & 3 = 0 -> 1 for slot 1 and its partner (0x00D bits
//   4..2: 0x04; 0x00E bits 7..5: 0x20); slot 3 none (bits 4..2: 0). Frame of the first
//   set slot: (1000000 >> 4) & 127 = 62500 & 127 = 36 (0x00F bits 6..0). The type bits
//   (0x00C bits 7..4): a pair's first slot carries it, its partner not: 0100.
// ERMES (PLOVER, basic and second address, hexadecimal): the value text read as
//   hexadecimal, four bytes most significant first. Basic 12346 (batch 6) moves the
//   second 22345 into batch 6: 22346. -> 00 01 23 46 and 00 02 23 46; the BATCH field
//   (0x008 bits 3..0) holds the basic address's batch, 6.
// ERMES (AVOCET, multi-address): (v with its batch cleared, 22 bits) << 2: 54325 ->
//   0x54320 << 2 = 0x150C80 -> 00 15 0C 80 at 0x00C; the batch 5 in 0x018 bits 3..0.
// ERMES in the TOKYO form: typed as four times the address, in hexadecimal. 54325 x 4 =
//   0x150C94 (as the list shows it, 0150c94); the same bytes as 54325 typed plainly.
//   12345 x 4 = 0x48D14: 0x12340 << 2 = 0x48D00 -> 00 04 8D 00. PLOVER's range 0..3FFFFF
//   is 0..FFFFFC typed: 0 moves the second 22345 into batch 0 (22340: 00 02 23 40, BATCH
//   0); FFFFFC is 3FFFFF (00 3F FF FF), the second 2234F (00 02 23 4F), BATCH F.
const WireCase kWireCases[] = {
    {"Pocsag", "KESTREL.ROM", "KP-100", "POCSAG",
     {"ID1=1000000", "Address 2=1000008C", "Beep=OFF", "FREQ1=290.0125", "OWNER=ACME"},
     {{0x000, {0x3D, 0x09, 0x04, 0xEB}},
      {0x004, {0x3D, 0x09, 0x31, 0x71}},
      {0x010, {0x00}, 0xF0},
      {0x014, {0x10, 0x00, 0x00, 0x0F}},
      {0x018, {0x10, 0x00, 0x00, 0x8F}},
      {0x020, {0x00}, 0x80},
      {0x040, {0xA7, 0xE2}},
      {0x044, {0x29, 0x00, 0x12, 0x5F}},
      {0x048, {0x01}, 0x01},
      {0x100, {'A', 'C', 'M', 'E', 0xFF, 0xFF, 0xFF, 0xFF}}},
     0x0FF, ""},
    {"Flex", "OSPREY.ROM", "OS-10", "FLEX",
     {"CAP1=1000000", "Capcode 2=2101249", "ALERT=SILENT"},
     {{0x000, {0x40, 0xC2, 0x0F, 0x01, 0x00, 0x00, 0xFE, 0xFF, 0x1F, 0x00, 0x00, 0x00}},
      {0x00C, {0x40}, 0xF0},
      {0x00D, {0x24}, 0xFC},
      {0x00E, {0x20}, 0xFC},
      {0x00F, {36}, 0x7F},
      {0x020, {0x00}, 0x80}},
     0x07F, ""},
    {"ErmesSecondFollows", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=12346"},
     {{0x000, {0x00, 0x01, 0x23, 0x46, 0x00, 0x02, 0x23, 0x46}}, {0x008, {0x06}, 0x0F}},
     0x0FF, "2nd_Batch was changed, because Basic Address was changed.\n"},
    {"ErmesMultiAddress", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=54325"},
     {{0x00C, {0x00, 0x15, 0x0C, 0x80}}, {0x018, {0x05}, 0x0F}},
     0x0FF, ""},
    {"ErmesTokyoForm", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=150c94"},
     {{0x00C, {0x00, 0x15, 0x0C, 0x80}}, {0x018, {0x05}, 0x0F}},
     0x0FF, "", {"--ermes-form", "TOKYO"}},
    {"ErmesTokyoAsTheListShowsIt", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=0048D14"},
     {{0x00C, {0x00, 0x04, 0x8D, 0x00}}, {0x018, {0x05}, 0x0F}},
     0x0FF, "", {"--ermes-form", "tokyo"}},
    {"ErmesTokyoLowest", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=0"},
     {{0x000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x23, 0x40}}, {0x008, {0x00}, 0x0F}},
     0x0FF, "2nd_Batch was changed, because Basic Address was changed.\n", {"--ermes-form", "TOKYO"}},
    {"ErmesTokyoHighest", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=FFFFFC"},
     {{0x000, {0x00, 0x3F, 0xFF, 0xFF, 0x00, 0x02, 0x23, 0x4F}}, {0x008, {0x0F}, 0x0F}},
     0x0FF, "2nd_Batch was changed, because Basic Address was changed.\n", {"--ermes-form", "TOKYO"}},
    {"ErmesStdFormNamed", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=54325"},
     {{0x00C, {0x00, 0x15, 0x0C, 0x80}}, {0x018, {0x05}, 0x0F}},
     0x0FF, "", {"--ermes-form", "STD"}},
};

class RomtoolSet : public ::testing::TestWithParam<WireCase> {};

TEST_P(RomtoolSet, ThePagerHoldsTheHandWorkedWords) {
  const WireCase& c = GetParam();
  const Bytes before = Defaults(c.map, c.model);
  ASSERT_EQ(before.size(), 512u);
  Pager p(c.map, c.model);
  ASSERT_FALSE(p.port.empty());
  const Write w = RunWrite(p, c.map, c.model, c.system, c.sets, c.extra);
  EXPECT_EQ(w.run.status, 0) << w.run.err;
  EXPECT_EQ(w.run.out.rfind(std::string("write ") + c.model + ": all data written from ", 0), 0u) << w.run.out;
  // What the technician reads on the way: the data file's load, the editor's note, then
  // the write's own box (the read first says nothing when it went well).
  EXPECT_EQ(w.run.err, std::string("Successful\n") + c.saidAlso + "ROM Write completed\n");
  const Bytes saved = p.Stop();
  ASSERT_EQ(saved.size(), 512u);

  // Every byte as the defaults held it, but the hand-worked ones and the checksum.
  Bytes want = before;
  for (const Expect& e : c.expect) {
    if (e.bytes.size() == 1 && e.mask != 0xFF) {
      auto& b = want[static_cast<size_t>(e.address)];
      b = static_cast<uint8_t>((b & ~e.mask) | e.bytes[0]);
    } else {
      std::copy(e.bytes.begin(), e.bytes.end(), want.begin() + e.address);
    }
  }
  PutChecksum(want, c.checksumAt);
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(static_cast<int>(saved[i]), static_cast<int>(want[i])) << "byte 0x" << std::hex << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, RomtoolSet, ::testing::ValuesIn(kWireCases),
                         [](const auto& test) { return std::string(test.param.label); });

struct RefusedCase {
  const char* label;
  const char* map;
  const char* model;
  const char* system;
  std::vector<std::string> sets;
  const char* said;  // the editor's message, then romtool's line naming the setting
  std::vector<std::string> extra = {};  // more options of write (--ermes-form)
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

const RefusedCase kRefusedCases[] = {
    {"PocsagBelowRange", "KESTREL.ROM", "KP-100", "POCSAG", {"ID1=7"},
     "Input ID Error !!\nromtool: --set ID1=7 is refused; nothing sent\n"},
    {"PocsagGroupFrame", "KESTREL.ROM", "KP-100", "POCSAG", {"ID1=1000001"},
     "Group Mismatch Error.\nromtool: --set ID1=1000001 is refused; nothing sent\n"},
    {"PocsagChoice", "KESTREL.ROM", "KP-100", "POCSAG", {"Beep=OFF", "Beep=LOUD"},
     "Beep takes none of \"LOUD\": \"OFF\", \"ON\"\nromtool: --set Beep=LOUD is refused; nothing sent\n"},
    {"PocsagFrequency", "KESTREL.ROM", "KP-100", "POCSAG", {"FREQ1=310.0125"},
     "Input Data Error !!\nromtool: --set FREQ1=310.0125 is refused; nothing sent\n"},
    {"FlexShortPastRange", "OSPREY.ROM", "OS-10", "FLEX", {"CAP1=2031615"},
     "Input ID Error !!\nromtool: --set CAP1=2031615 is refused; nothing sent\n"},
    {"FlexLongPairPartner", "OSPREY.ROM", "OS-10", "FLEX", {"CAP2=2101249", "CAP3=5"},
     "\"Capcode 3\" holds the second half of the long capcode before it\n"
     "romtool: --set CAP3=5 is refused; nothing sent\n"},
    {"ErmesSecondBatch", "PLOVER.ROM", "PL-5", "ERMES", {"ADR2=22346"},
     "Input ID Error !!\nromtool: --set ADR2=22346 is refused; nothing sent\n"},
    {"ErmesBatchMismatch", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=54326"},
     "Batch No. is Mismatch !!\nromtool: --set ADR4=54326 is refused; nothing sent\n"},
    // TOKYO: four times an address, so 150c94's three neighbours above are no address.
    {"ErmesTokyoNotFourTimes1", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=150c95"},
     "Input ID Error !!\nromtool: --set ADR4=150c95 is refused; nothing sent\n", {"--ermes-form", "TOKYO"}},
    {"ErmesTokyoNotFourTimes2", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=150c96"},
     "Input ID Error !!\nromtool: --set ADR4=150c96 is refused; nothing sent\n", {"--ermes-form", "TOKYO"}},
    {"ErmesTokyoNotFourTimes3", "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=150c97"},
     "Input ID Error !!\nromtool: --set ADR4=150c97 is refused; nothing sent\n", {"--ermes-form", "TOKYO"}},
    // One step of the form beyond each end of PLOVER's 0..FFFFFC.
    {"ErmesTokyoPastHighest", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=1000000"},
     "Input ID Error !!\nromtool: --set ADR1=1000000 is refused; nothing sent\n", {"--ermes-form", "TOKYO"}},
    {"ErmesTokyoBelowLowest", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=-4"},
     "Input ID Error !!\nromtool: --set ADR1=-4 is refused; nothing sent\n", {"--ermes-form", "TOKYO"}},
    // The TOKYO form's highest is past the plain form's 3FFFFF.
    {"ErmesStdTakesNoTokyoValue", "PLOVER.ROM", "PL-5", "ERMES", {"ADR1=FFFFFC"},
     "Input ID Error !!\nromtool: --set ADR1=FFFFFC is refused; nothing sent\n"},
};

class RomtoolSetRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RomtoolSetRefused, SaysTheEditorsMessageAndSendsNothing) {
  const RefusedCase& c = GetParam();
  Pager p(c.map, c.model);
  ASSERT_FALSE(p.port.empty());
  const Bytes before = Defaults(c.map, c.model);
  const Write w = RunWrite(p, c.map, c.model, c.system, c.sets, c.extra);
  EXPECT_EQ(w.run.status, 1);
  EXPECT_EQ(w.run.out, "");
  EXPECT_EQ(w.run.err, std::string("Successful\n") + c.said);  // the data file loaded first
  EXPECT_EQ(SentRecords(w.trace), 0u) << "the port was used";
  EXPECT_EQ(p.Stop(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomtoolSetRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(RomtoolSetNames, AnUnknownNameExitsTwoAndListsTheNames) {
  Pager p("PLOVER.ROM", "PL-5");
  ASSERT_FALSE(p.port.empty());
  const Bytes before = Defaults("PLOVER.ROM", "PL-5");
  const Write w = RunWrite(p, "PLOVER.ROM", "PL-5", "ERMES", {"ALERT=SILENT", "BATCH=3"});
  EXPECT_EQ(w.run.status, 2);
  EXPECT_EQ(w.run.out, "");
  // The BATCH field follows from the addresses: it is not a name a setting takes.
  EXPECT_EQ(w.run.err.rfind("Successful\n"
                            "romtool: --set BATCH: no setting is named \"BATCH\"; PL-5 takes:\n"
                            "  ADR1         Basic address\n"
                            "  ADR2         Second address\n"
                            "  ALERT        Alert\n"
                            "  REMIND       Reminder beep\n"
                            "  MEMORY       Message memory\n"
                            "  DIMMER       Display dimmer\n"
                            "  OWNER        Owner text\n"
                            "  FREQ1        Receive frequency\n"
                            "usage: romtool write ",
                            0),
            0u)
      << w.run.err;
  EXPECT_EQ(SentRecords(w.trace), 0u);
  EXPECT_EQ(p.Stop(), before);
}

TEST(RomtoolSetNames, ASettingWithoutAnEqualsSignIsAUsageError) {
  Pager p("PLOVER.ROM", "PL-5");
  ASSERT_FALSE(p.port.empty());
  for (const char* bad : {"ALERT", "=SILENT"}) {
    const Write w = RunWrite(p, "PLOVER.ROM", "PL-5", "ERMES", {bad});
    EXPECT_EQ(w.run.status, 2) << bad;
    EXPECT_EQ(w.run.err.rfind(std::string("romtool: bad value for --set: ") + bad + "\n", 0), 0u) << w.run.err;
    EXPECT_EQ(SentRecords(w.trace), 0u) << bad;
  }
}

// --dry-run: the settings' changes against what the pager holds, nothing written.
TEST(RomtoolSetNames, DryRunShowsTheResult) {
  Pager p("KESTREL.ROM", "KP-100");
  ASSERT_FALSE(p.port.empty());
  const Bytes before = Defaults("KESTREL.ROM", "KP-100");
  const Write w = RunWrite(p, "KESTREL.ROM", "KP-100", "POCSAG", {"ID1=1000000", "Beep=OFF"}, {"--dry-run"});
  EXPECT_EQ(w.run.status, 0) << w.run.err;
  // The defaults: ID1 1234560, BEEP 1 (ON). The display code of ID1 is an image byte
  // run, not an entry line.
  EXPECT_EQ(w.run.out.rfind("ID1: 1234560 -> 1000000\nBEEP: 1 -> 0\n"
                            "dry run KP-100: 2 entries (",
                            0),
            0u)
      << w.run.out;
  EXPECT_NE(w.run.out.find("would change; nothing written; backup "), std::string::npos) << w.run.out;
  EXPECT_EQ(p.Stop(), before);
}

// --ermes-form takes the words diff and export take; anything else is a usage error
// before the pager is touched.
TEST(RomtoolSetNames, AnUnknownErmesFormExitsTwo) {
  Pager p("AVOCET.ROM", "AV-12");
  ASSERT_FALSE(p.port.empty());
  const Bytes before = Defaults("AVOCET.ROM", "AV-12");
  const struct {
    std::vector<std::string> extra;
    const char* said;
  } cases[] = {
      {{"--ermes-form", "OSAKA"}, "romtool: --ermes-form is STD or TOKYO, not OSAKA\n"},
      {{"--ermes-form", ""}, "romtool: --ermes-form is STD or TOKYO, not \n"},
      {{"--ermes-form"}, "romtool: --ermes-form needs a value\n"},
  };
  for (const auto& c : cases) {
    const Write w = RunWrite(p, "AVOCET.ROM", "AV-12", "ERMES2", {"ADR4=150c94"}, c.extra);
    EXPECT_EQ(w.run.status, 2) << c.said;
    EXPECT_EQ(w.run.out, "");
    EXPECT_EQ(w.run.err.rfind(std::string(c.said) + "usage: romtool write ", 0), 0u) << w.run.err;
    EXPECT_EQ(SentRecords(w.trace), 0u) << c.said;
  }
  EXPECT_EQ(p.Stop(), before);
}

// --dry-run in the TOKYO form: the address lines as the list shows them there (the
// default 12345 as 0048d14), the other lines as in the plain form, where an address
// is the value text a read leaves ("%06lX").
TEST(RomtoolSetNames, DryRunShowsAddressesInTheChosenForm) {
  const struct {
    const char* form;
    const char* lines;
  } cases[] = {
      {"TOKYO", "ADR1: 0048d14 -> 0150c94\nALERT: 1 -> 0\n"},
      {"STD", "ADR1: 012345 -> 054325\nALERT: 1 -> 0\n"},
  };
  for (const auto& c : cases) {
    Pager p("AVOCET.ROM", "AV-12");
    ASSERT_FALSE(p.port.empty());
    const Bytes before = Defaults("AVOCET.ROM", "AV-12");
    const std::string adr1 = std::string(c.form) == "TOKYO" ? "ADR1=150c94" : "ADR1=54325";
    const Write w =
        RunWrite(p, "AVOCET.ROM", "AV-12", "ERMES2", {adr1, "ALERT=SILENT"}, {"--dry-run", "--ermes-form", c.form});
    EXPECT_EQ(w.run.status, 0) << w.run.err;
    EXPECT_EQ(w.run.out.rfind(std::string(c.lines) + "dry run AV-12: 2 entries (", 0), 0u) << c.form << "\n"
                                                                                            << w.run.out;
    EXPECT_EQ(p.Stop(), before) << c.form;
  }
}

}  // namespace
}  // namespace korv::test
