// One pager over one connection step, on the in-process pager and a virtual clock:
// the commands on the line (one handshake, then the read, the write and its
// verification), what the pager holds afterwards, the backups, and every way the job
// ends with its result and text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "link/transfers/program_pager.h"
#include "model/backups/image_backup.h"
#include "model/datafile/entry_setting.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

using test::FakeLinkScreens;
using test::LinkRig;

// Screens without a technician: every key goes on, the password field is left with Esc
// and its quit prompt ends the connection step.
class NobodyScreens : public FakeLinkScreens {
 public:
  uint16_t GetKey() override { return inField_ ? key::Esc : key::Enter; }
  void OpenPasswordField(std::string_view prompt, uint8_t attr) override {
    inField_ = true;
    FakeLinkScreens::OpenPasswordField(prompt, attr);
  }
  void QuitPrompt() override {
    events.push_back("quit");
    throw ConnectionEnded{};
  }

 private:
  bool inField_ = false;
};

// KESTREL KP-100 as the program holds it after start-up, its defaults in the pager.
struct Kestrel {
  RomMap map;
  RomImage image;
  CodecTables tables;
  RecordingSink sink;
  std::array<uint8_t, kRomSize> defaults{};
  PagerSimConfig config;
  bool ok = false;

  Kestrel() {
    RomMapOptions options;
    if (LoadRomMap(KORV_SOURCE_DIR "/examples/KESTREL.ROM", options, sink, map) != MapLoad::Loaded) return;
    image.areas = AreasFromMap(map);
    image.rom.fill(0xFF);
    if (RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) != StartCheckResult::Passed) return;
    std::string why;
    RomMap copy = map;
    if (!MapDefaultMemory(copy, &defaults, &why) || !ConfigFromMap(map, "KP-100", &config, &why)) return;
    config.memory = defaults;
    config.scrambleMask = 0x3C;
    config.dialNumber = "246810";
    ok = true;
  }
};

struct Job {
  Kestrel k;
  test::TempDir backups{"korv_program_backups"};
  std::unique_ptr<LinkRig> rig;
  NobodyScreens screens;
  ProgramOutcome outcome;

  // The pager from `config`, ID1 set to 1000000 for the write.
  explicit Job(void (*tweak)(PagerSimConfig&, LinkOptions&) = nullptr) {
    if (!k.ok) return;
    LinkOptions options;
    if (tweak) tweak(k.config, options);
    rig = std::make_unique<LinkRig>(k.config, options);
    rig->settings.backupDir = backups.path.string();
    SettingModel model{k.map, k.tables};
    EXPECT_EQ(ApplySetting(model, "ID1", "1000000"), SettingResult::Ok);
  }
  ProgramResult Run(bool encode = true) {
    EXPECT_EQ(OpenLink(*rig->link, k.map.line), LinkOpenResult::Opened);
    PagerJob job{*rig->link, screens, k.map, k.image, k.tables, "KP-100", rig->settings};
    job.encode = encode;
    return ProgramPager(job, &outcome);
  }
  const std::vector<std::string>& Commands() const { return rig->sim.Commands(); }
};

// The codeword of 1000000 (function A), worked by hand: info 0x7A120, BCH remainder
// 0x275, parity 1.
constexpr uint8_t kId1Word[] = {0x3D, 0x09, 0x04, 0xEB};

TEST(ProgramPager, ReadsWritesAndVerifiesAfterOneHandshake) {
  Job j;
  ASSERT_TRUE(j.k.ok);
  EXPECT_EQ(j.Run(), ProgramResult::Done);
  // KESTREL asks the CPU id (EXCEPTION_CPU) and the part id (RECEIPT_PART), then the
  // model; the read is 'D' and, with a preset-message area, 'H'; Write-All sends the
  // function area ('E', read back with 'F'), the user area ('N', not read back) and the
  // preset messages ('G', read back with 'H'); each area sent ends with the end record.
  EXPECT_EQ(j.Commands(), (std::vector<std::string>{"STX", "M", "O", "A", "MODEL", "D", "H", "E", "END", "F", "N",
                                                    "END", "G", "END", "H"}));
  EXPECT_EQ(j.rig->sim.Stored(), (std::vector<char>{'E', 'N', 'G'}));
  const auto& memory = j.rig->sim.Memory();
  EXPECT_TRUE(std::equal(std::begin(kId1Word), std::end(kId1Word), memory.begin()));
  EXPECT_EQ(memory, j.k.image.rom);  // the pager holds what was sent
  // What it held is kept: in the outcome and in the read backup; the sent image too.
  EXPECT_TRUE(j.outcome.read);
  EXPECT_EQ(j.outcome.held.rom, j.k.defaults);
  const std::vector<uint8_t> held = test::FileBytes(j.outcome.heldBackup);
  EXPECT_EQ(held, std::vector<uint8_t>(j.k.defaults.begin(), j.k.defaults.end()));
  EXPECT_NE(j.outcome.heldBackup.find("KP-100.read."), std::string::npos) << j.outcome.heldBackup;
  const std::vector<uint8_t> sent = test::FileBytes(j.outcome.sentBackup);
  EXPECT_EQ(sent, std::vector<uint8_t>(memory.begin(), memory.end()));
  EXPECT_NE(j.outcome.sentBackup.find("KP-100.written."), std::string::npos) << j.outcome.sentBackup;
  EXPECT_EQ(j.rig->sink.messages, (std::vector<std::string>{"ROM Write completed"}));
}

// An image sent as it stands (romtool write of an image): nothing is encoded.
TEST(ProgramPager, AnImageIsSentAsItStands) {
  Job j;
  ASSERT_TRUE(j.k.ok);
  j.k.image.rom = j.k.defaults;
  j.k.image.rom[0x100] = 'X';  // OWNER's first letter; the values still say KESTREL
  EXPECT_EQ(j.Run(false), ProgramResult::Done);
  EXPECT_EQ(j.rig->sim.Memory()[0x100], 'X');
  EXPECT_EQ(j.rig->sim.Memory()[0x000], j.k.defaults[0x000]);  // ID1 not re-encoded
}

TEST(ProgramPager, ThroughTheReadWriterItDialsAndHangsUp) {
  Job j([](PagerSimConfig& c, LinkOptions& o) {
    c.reader = true;
    o.readerMode = true;
  });
  ASSERT_TRUE(j.k.ok);
  EXPECT_EQ(j.Run(), ProgramResult::Done);
  EXPECT_EQ(j.Commands(), (std::vector<std::string>{"AT", "DIAL", "STX", "M", "O", "A", "MODEL", "D", "H", "E", "END",
                                                    "F", "N", "END", "G", "END", "H", "ESCAPE", "HANGUP"}));
}

struct EndCase {
  const char* label;
  void (*tweak)(PagerSimConfig&, LinkOptions&);
  ProgramResult result;
  const char* text;           // ProgramResultText
  bool mayHoldNewData;
  std::vector<char> stored;   // areas the pager took
  bool read;                  // what it held was read
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

void Fault(PagerSimConfig& c, const char* fault) { test::AddFault(c, fault); }

// KESTREL's read-first sends 32 records of 'D' (0x000..0x1FF) and 8 of 'H'
// (0x180..0x1FF): record 40 is the read's last, 41 the first of the 'F' read-back.
const EndCase kEndCases[] = {
    {"NoAnswer", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "silent@STX"); }, ProgramResult::NoAnswer,
     "ATTENTION! Pager is NOT CONNECTED", false, {}, false},
    {"WrongModel", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "model"); }, ProgramResult::Refused,
     "ATTENTION! Pager does NOT allow accessing", false, {}, false},
    {"Locked", [](PagerSimConfig& c, LinkOptions&) { c.locked = true; }, ProgramResult::Locked,
     "Your pager is locked up and can not access to this code programmer. Please consult with ZAV.", false, {},
     false},
    {"PasswordNotKnown",
     [](PagerSimConfig& c, LinkOptions&) {
       c.hasPassword = true;
       c.password = {'7', '7', '7', '7'};
     },
     ProgramResult::PasswordRefused, "Password Error !!", false, {}, false},
    {"CpuNotPermitted", [](PagerSimConfig& c, LinkOptions&) { c.cpuId = {'C', '9', 'X', '2'}; },
     ProgramResult::NotPermitted, "This Pager is not permitted to write Rom code data.", false, {}, false},
    {"PartProhibited", [](PagerSimConfig& c, LinkOptions&) { c.partId = {'P', 'R', 'T', '9'}; },
     ProgramResult::ProhibitedPart, "Warnning! Prohibited of Data Write ", false, {}, false},
    {"ReadFirstBadRecord", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "drop@1"); },
     ProgramResult::ReadFailed, "FAILED !! Reading data error", false, {}, false},
    {"ReadFirstLastRecordChecksum", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "checksum@40"); },
     ProgramResult::ReadChecksum, "FAILED !! Check sum error", false, {}, false},
    {"FunctionNotTaken", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "nak@E"); },
     ProgramResult::WriteFailed, "FAILED !! Cannot write code data", true, {}, true},
    {"ReadBackFirstRecordChecksum", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "checksum@41"); },
     ProgramResult::VerifyChecksum, "FAILED !! Check sum error", true, {'E'}, true},
    {"ReadBackRefused", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "nak@F"); },
     ProgramResult::VerifyReadFailed, "FAILED !! Reading data error", true, {'E'}, true},
    {"PresetsNotTaken", [](PagerSimConfig& c, LinkOptions&) { Fault(c, "nak@G"); },
     ProgramResult::WriteFailed, "FAILED !! Cannot write code data", true, {'E', 'N'}, true},
};

class ProgramPagerEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramPagerEnds, WithTheResultAndTextOfTheStepThatFailed) {
  const EndCase& c = GetParam();
  Job j(c.tweak);
  ASSERT_TRUE(j.k.ok);
  const ProgramResult r = j.Run();
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(ProgramResultText(r), c.text);
  EXPECT_EQ(MayHoldNewData(r), c.mayHoldNewData);
  EXPECT_EQ(j.rig->sim.Stored(), c.stored);
  EXPECT_EQ(j.outcome.read, c.read);
  if (c.read) {
    EXPECT_EQ(test::FileBytes(j.outcome.heldBackup), std::vector<uint8_t>(j.k.defaults.begin(), j.k.defaults.end()));
  }
  if (c.stored.empty()) {
    EXPECT_EQ(j.rig->sim.Memory(), j.k.defaults);
  }
  // Never a second connection step.
  int handshakes = 0;
  for (const std::string& command : j.Commands()) handshakes += command == "STX";
  EXPECT_LE(handshakes, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramPagerEnds, ::testing::ValuesIn(kEndCases),
                         [](const auto& test) { return std::string(test.param.label); });

// Values the map refuses as the image is built (here a value text no editor would have
// let through): nothing goes on the line after the connection step, not even the read.
TEST(ProgramPager, ValuesTheMapRefusesSendNothing) {
  Job j;
  ASSERT_TRUE(j.k.ok);
  EntryAt(j.k.map, FindSetting(j.k.map, "ID1"))->value = "1000001";  // frame 1 beside ID2's 0
  EXPECT_EQ(j.Run(), ProgramResult::MapRefused);
  EXPECT_EQ(j.Commands(), (std::vector<std::string>{"STX", "M", "O", "A", "MODEL"}));
  EXPECT_FALSE(j.outcome.read);
  EXPECT_EQ(j.rig->sim.Memory(), j.k.defaults);
}

// Without the read first, the write follows the handshake at once.
TEST(ProgramPager, WithoutTheReadFirst) {
  Job j;
  ASSERT_TRUE(j.k.ok);
  EXPECT_EQ(OpenLink(*j.rig->link, j.k.map.line), LinkOpenResult::Opened);
  PagerJob job{*j.rig->link, j.screens, j.k.map, j.k.image, j.k.tables, "KP-100", j.rig->settings};
  job.readFirst = false;
  job.functionOnly = true;
  int told = 0;
  job.beforeFirstByte = [&](const ProgramOutcome& o) {
    ++told;
    EXPECT_EQ(o.heldBackup, "");
    EXPECT_NE(o.sentBackup, "");
  };
  EXPECT_EQ(ProgramPager(job, &j.outcome), ProgramResult::Done);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(j.Commands(), (std::vector<std::string>{"STX", "M", "O", "A", "MODEL", "E", "END", "F"}));
  EXPECT_EQ(j.rig->sink.messages, (std::vector<std::string>{"ROM Write completed"}));
}

}  // namespace
}  // namespace korv
