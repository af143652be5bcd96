// Settings changed by name over the sample maps, as the editors take a typed value:
// each protocol's address and capcode forms, choices, numbers, texts and frequencies,
// the ends of every range and one past each, and the editors' own refusals. A refused
// value must leave the model exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/codec/shown_settings.h"
#include "model/datafile/entry_setting.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv {
namespace {

// A sample family as the program holds it after start-up (the map's defaults).
struct Loaded {
  RomMap map;
  RomImage image;
  CodecTables tables;
  RecordingSink sink;
  bool ok = false;

  explicit Loaded(const std::string& file) {
    RomMapOptions options;
    if (LoadRomMap(std::string(KORV_SOURCE_DIR) + "/examples/" + file, options, sink, map) != MapLoad::Loaded) return;
    image.areas = AreasFromMap(map);
    image.rom.fill(0xFF);
    ok = RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) == StartCheckResult::Passed;
  }
  SettingModel Model() { return SettingModel{map, tables}; }
  // Every setting as the screens show it, with its raw value, after the values are
  // written into an image and read back as a Read decodes it.
  std::vector<std::string> Shown() {
    RomImage out = image;
    RecordingSink said;
    if (map.CapcodeE) PropagateGroupBsc(map, tables.flex);
    EXPECT_EQ(EncodeForWrite(map, out, tables, MultiGroupEnabled(map), said), EncodeResult::Encoded);
    RomMap read = map;
    CodecTables readTables;
    EXPECT_EQ(DecodeReceivedImage(read, out, readTables, said), DecodeResult::Decoded);
    std::vector<std::string> lines;
    for (const ShownSetting& s : ShownSettings(read, readTables)) lines.push_back(s.key + "=" + s.value + " [" + s.raw + "]");
    return lines;
  }
  std::string Text(const std::string& name) { return SettingText(map, tables, FindSetting(map, name)); }
};

// Every value text and flag word of the model, and the side tables, as one text: what
// a refused setting must leave unchanged.
std::string Snapshot(const Loaded& m) {
  std::string s;
  for (const FunctionSection& section : m.map.sections)
    for (const FunctionEntry& e : section.entries) s += e.key + "=" + e.value + "/" + std::to_string(e.flags) + ";";
  for (size_t i = 0; i < m.tables.flex.TYPE.size(); ++i)
    s += std::to_string(m.tables.flex.TYPE[i]) + "," + std::to_string(m.tables.flex.PHASE[i]) + "," +
         std::to_string(static_cast<int>(m.tables.flex.CapcodeLetter[i])) + ";";
  for (uint16_t b : m.tables.ermes.BatchTable) s += std::to_string(b) + ",";
  s += std::to_string(m.tables.ermes.SlotValid);
  for (uint16_t f : m.map.AddressDisplayFlag) s += std::to_string(f);
  return s;
}

struct SetCase {
  const char* label;
  const char* map;
  const char* name;   // a key or a display text
  const char* value;  // as typed
  SettingResult result;
  const char* message;  // the editor's message ("" none)
  const char* shown;    // SettingText of the entry afterwards (refused: what it was before)
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.label; }

constexpr SettingResult kOk = SettingResult::Ok, kRefused = SettingResult::Refused;
constexpr const char* kIdError = "Input ID Error !!";
constexpr const char* kDataError = "Input Data Error !!";

// KESTREL (POCSAG, multi-group): ID1 ADDRESS 1234560, ID2 ADDRESSMA 1234568B in group
// 1; ID3 ADDRESS and ID4 ADDRESSMA unset in group 2; every range 8..2097151.
// OSPREY (FLEX, 4 slots without long room): CAP1 and CAP4 1..2031614, CAP2 and CAP3
// 1..1075843072; CAP1 1234567 and CAP2 1234583 set.
// PLOVER (ERMES, hexadecimal, basic and second address 0..3FFFFF): 12345 and 22345,
// both batch 5. AVOCET (ERMES, multi-address, hexadecimal): 12345, 22345, 32345 set.
const SetCase kCases[] = {
    // POCSAG addresses: the range's ends and one past each, typed forms, the group rule.
    {"PocsagLowest", "KESTREL.ROM", "ID3", "8", kOk, "", "0000008"},
    {"PocsagBelowLowest", "KESTREL.ROM", "ID3", "7", kRefused, kIdError, "No Function"},
    {"PocsagHighest", "KESTREL.ROM", "ID3", "2097151", kOk, "", "2097151"},
    {"PocsagAboveHighest", "KESTREL.ROM", "ID3", "2097152", kRefused, kIdError, "No Function"},
    {"PocsagEightDigits", "KESTREL.ROM", "ID3", "00000008", kRefused, kIdError, "No Function"},
    {"PocsagNotANumber", "KESTREL.ROM", "ID1", "12345x6", kRefused, kIdError, "1234560"},
    {"PocsagByDisplayText", "KESTREL.ROM", "address 1", "1234568", kOk, "", "1234568"},
    {"PocsagOtherFrameInGroup", "KESTREL.ROM", "ID1", "1234561", kRefused, "Group Mismatch Error.", "1234560"},
    {"PocsagSubAddressTyped", "KESTREL.ROM", "ID2", "1234576c", kOk, "", "1234576C"},
    {"PocsagSubAddressKept", "KESTREL.ROM", "ID2", "1234576", kOk, "", "1234576B"},
    {"PocsagSubAddressPastD", "KESTREL.ROM", "ID2", "1234576E", kRefused, kIdError, "1234568B"},
    {"PocsagNoFunction", "KESTREL.ROM", "ID1", "No Function", kOk, "", "No Function"},
    // POCSAG map's function data: a choice, a number box and its labels, texts, digits.
    {"ChoiceByLabel", "KESTREL.ROM", "Beep", "off", kOk, "", "OFF"},
    {"ChoiceUnknown", "KESTREL.ROM", "BEEP", "LOUD", kRefused, "Beep takes none of \"LOUD\": \"OFF\", \"ON\"", "ON"},
    {"NumberBoxLowest", "KESTREL.ROM", "TIMER", "0", kOk, "", "0x00"},
    {"NumberBoxHighest", "KESTREL.ROM", "TIMER", "60", kOk, "", "0X3C"},
    {"NumberBoxAboveHighest", "KESTREL.ROM", "TIMER", "61", kRefused,
     "Auto-off minutes takes none of \"61\": DATA(HEX:00~03C):, \"5 MINUTES\", \"10 MINUTES\", \"30 MINUTES\"",
     "10 MINUTES"},
    {"NumberBoxBelowLowest", "KESTREL.ROM", "TIMER", "-1", kRefused,
     "Auto-off minutes takes none of \"-1\": DATA(HEX:00~03C):, \"5 MINUTES\", \"10 MINUTES\", \"30 MINUTES\"",
     "10 MINUTES"},
    {"NumberBoxHexadecimal", "KESTREL.ROM", "TIMER", "0x1E", kOk, "", "30 MINUTES"},
    {"NameFull", "KESTREL.ROM", "Owner name", "ACME LTD", kOk, "", "ACME LTD"},
    {"NameTooLong", "KESTREL.ROM", "OWNER", "ACME LTD.", kRefused,
     "Owner name takes none of \"ACME LTD.\": a text of at most 8 characters the DATA: field takes", "KESTREL"},
    {"NameCharacterOutside", "KESTREL.ROM", "OWNER", "ACME\x7F", kRefused,
     "Owner name takes none of \"ACME\x7F\": a text of at most 8 characters the DATA: field takes", "KESTREL"},
    {"BinaryBoxLowest", "KESTREL.ROM", "RINGTONE", "0000", kOk, "", "0000"},
    {"BinaryBoxHighest", "KESTREL.ROM", "Ring tone", "1111", kOk, "", "1111"},
    {"BinaryBoxFiveDigits", "KESTREL.ROM", "RINGTONE", "10000", kRefused,
     "Ring tone takes none of \"10000\": DATA(BIN:0000B~1111B):, \"TONE A\"", "1010"},
    {"BinaryBoxNotBinary", "KESTREL.ROM", "RINGTONE", "1020", kRefused,
     "Ring tone takes none of \"1020\": DATA(BIN:0000B~1111B):, \"TONE A\"", "1010"},
    {"DigitsOfTheTable", "KESTREL.ROM", "PIN", "9876", kOk, "", "9876"},
    {"DigitsNotInTheTable", "KESTREL.ROM", "PIN", "98A6", kRefused,
     "Personal number takes none of \"98A6\": at most 4 of the characters \"0123456789\"", "1234"},
    // Frequencies: a band's ends (12.5 kHz steps), between bands, a step that gives no
    // whole counter, more than the field's 8 characters.
    {"FrequencyBandLowest", "KESTREL.ROM", "FREQ1", "270.0", kOk, "", "270.0000"},
    {"FrequencyBelowBand", "KESTREL.ROM", "FREQ1", "269.9875", kRefused, kDataError, "280.0125"},
    {"FrequencySecondBand", "KESTREL.ROM", "Receive frequency", "290.0125", kOk, "", "290.0125"},
    {"FrequencyBandHighest", "KESTREL.ROM", "FREQ1", "310.0", kOk, "", "310.0000"},
    {"FrequencyAboveBand", "KESTREL.ROM", "FREQ1", "310.0125", kRefused, kDataError, "280.0125"},
    {"FrequencyOffStep", "KESTREL.ROM", "FREQ1", "280.006", kRefused, kDataError, "280.0125"},
    {"FrequencyTooLong", "KESTREL.ROM", "FREQ1", "280.01250", kRefused, kDataError, "280.0125"},
    // FLEX capcodes: short and long ranges, the gap between them, letters, long pairs.
    {"FlexShortLowest", "OSPREY.ROM", "CAP1", "1", kOk, "", "1"},
    {"FlexZero", "OSPREY.ROM", "CAP1", "0", kRefused, kIdError, "1234567"},
    {"FlexShortHighest", "OSPREY.ROM", "CAP1", "2031614", kOk, "", "2031614"},
    {"FlexShortPastRange", "OSPREY.ROM", "CAP1", "2031615", kRefused, kIdError, "1234567"},
    {"FlexGapHigh", "OSPREY.ROM", "CAP2", "2101248", kRefused, kIdError, "1234583"},
    {"FlexLongLowest", "OSPREY.ROM", "CAP2", "2101249", kOk, "", "2101249"},
    {"FlexLongHighest", "OSPREY.ROM", "CAP2", "1075843072", kOk, "", "1075843072"},
    {"FlexLongPastRange", "OSPREY.ROM", "CAP2", "1075843073", kRefused, kIdError, "1234583"},
    {"FlexLetter", "OSPREY.ROM", "Capcode 1", "b1234567", kOk, "", "B1234567"},
    {"FlexLetterWithoutNumber", "OSPREY.ROM", "CAP1", "B", kRefused, kIdError, "1234567"},
    {"FlexTwelveCharacters", "OSPREY.ROM", "CAP1", "A0001234567", kOk, "", "A1234567"},
    {"FlexTooLong", "OSPREY.ROM", "CAP1", "A00001234567", kRefused, kIdError, "1234567"},
    {"FlexNoFunction", "OSPREY.ROM", "CAP2", "no function", kOk, "", "No Function"},
    {"FlexChoice", "OSPREY.ROM", "Alert", "SILENT", kOk, "", "SILENT"},
    {"FlexNumberPiece", "OSPREY.ROM", "BACKLIGHT", "0x3C", kOk, "", "0X3C"},
    {"FlexNumberBetweenPieces", "OSPREY.ROM", "BACKLIGHT", "31", kRefused,
     "Backlight seconds takes none of \"31\": DATA(HEX:00~01E):", "0X05"},
    {"FlexFrequencyBand", "OSPREY.ROM", "FREQ1", "940.0", kOk, "", "940.0000"},
    {"FlexFrequencyBetweenBands", "OSPREY.ROM", "FREQ1", "935.0", kRefused, kDataError, "929.6125"},
    // ERMES, basic and second address: hexadecimal, the range, the second-batch rule.
    {"ErmesBasicLowest", "PLOVER.ROM", "ADR1", "0", kOk, "2nd_Batch was changed, because Basic Address was changed.",
     "0000000"},
    {"ErmesBasicBelowLowest", "PLOVER.ROM", "ADR1", "-1", kRefused, kIdError, "0012345"},
    {"ErmesBasicHighest", "PLOVER.ROM", "ADR1", "3ffff5", kOk, "", "03ffff5"},
    {"ErmesBasicAboveHighest", "PLOVER.ROM", "ADR1", "400005", kRefused, kIdError, "0012345"},
    {"ErmesLowest", "PLOVER.ROM", "ADR2", "5", kOk, "", "0000005"},
    {"ErmesHighest", "PLOVER.ROM", "ADR2", "3ffff5", kOk, "", "03ffff5"},
    {"ErmesAboveHighest", "PLOVER.ROM", "ADR2", "400005", kRefused, kIdError, "0022345"},
    {"ErmesHexSuffix", "PLOVER.ROM", "ADR2", "22355h", kOk, "", "0022355"},
    {"ErmesSecondInOtherBatch", "PLOVER.ROM", "ADR2", "22346", kRefused, kIdError, "0022345"},
    {"ErmesBasicMovesTheSecond", "PLOVER.ROM", "Basic address", "12346", kOk,
     "2nd_Batch was changed, because Basic Address was changed.", "0012346"},
    {"ErmesBasicSameBatch", "PLOVER.ROM", "ADR1", "12355", kOk, "", "0012355"},
    {"ErmesBasicNeverCleared", "PLOVER.ROM", "ADR1", "No Function", kRefused,
     "\"Basic address\" is the basic address: it can be edited, not cleared", "0012345"},
    {"ErmesSecondCleared", "PLOVER.ROM", "ADR2", "No Function", kOk, "", "No Function"},
    // ERMES multi-address: every address in the batch of the first valid one.
    {"ErmesMultiSameBatch", "AVOCET.ROM", "ADR4", "54325", kOk, "", "0054325"},
    {"ErmesMultiOtherBatch", "AVOCET.ROM", "ADR4", "54326", kRefused, "Batch No. is Mismatch !!", "No Function"},
};

class SettingByName : public ::testing::TestWithParam<SetCase> {};

TEST_P(SettingByName, TakesWhatTheEditorTakes) {
  const SetCase& c = GetParam();
  Loaded m(c.map);
  ASSERT_TRUE(m.ok) << (m.sink.messages.empty() ? "" : m.sink.messages.back());
  ASSERT_TRUE(FindSetting(m.map, c.name).valid()) << c.name;
  const std::string before = Snapshot(m);
  SettingModel model = m.Model();
  std::string message = "(untouched)";
  EXPECT_EQ(ApplySetting(model, c.name, c.value, &message), c.result);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(m.Text(c.name), c.shown);
  if (c.result == kRefused) {
    EXPECT_EQ(Snapshot(m), before) << "a refused value changed the model";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingByName, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.label); });

// What each setting shows is taken back as it stands: the text of every name, set
// again, changes nothing the pager would show (the editor may mark the entry as
// chosen, or fill a short text's field with 0xFF where the map's default left 0x00,
// as Enter on the screen does).
TEST(SettingByName, EveryShownValueIsTakenBack) {
  for (const char* file : {"KESTREL.ROM", "HERON.ROM", "OSPREY.ROM", "MERLIN.ROM", "PLOVER.ROM", "AVOCET.ROM"}) {
    SCOPED_TRACE(file);
    Loaded m(file);
    ASSERT_TRUE(m.ok);
    for (const SettingName& n : SetNames(m.map)) {
      const std::string shown = SettingText(m.map, m.tables, n.entry);
      if (shown == "No Function" || shown == "NULL") continue;  // not a value; tested above
      const std::vector<std::string> before = m.Shown();
      SettingModel model = m.Model();
      std::string message;
      EXPECT_EQ(ApplySetting(model, n.key, shown, &message), SettingResult::Ok) << n.key << "=" << shown << ": " << message;
      EXPECT_EQ(SettingText(m.map, m.tables, n.entry), shown) << n.key;
      EXPECT_EQ(m.Shown(), before) << n.key << "=" << shown;
    }
  }
}

TEST(SettingByName, NamesAreKeysThenDisplayTextsInScreenOrder) {
  Loaded m("KESTREL.ROM");
  ASSERT_TRUE(m.ok);
  std::vector<std::string> keys;
  for (const SettingName& n : SetNames(m.map)) keys.push_back(n.key);
  // The addresses, then each edit menu's listed entries with choices (not SERIES: a
  // fixed value; not the password, the groups or the display switches), then the
  // frequency; FSEL and the counters follow from the frequency.
  EXPECT_EQ(keys, (std::vector<std::string>{"ID1", "ID2", "ID3", "ID4", "BEEP", "VIBRATE", "VOLUME", "LAMP",
                                            "ALERTS", "TIMER", "MELODY", "CADENCE", "CALLNO", "OWNER", "GREETING",
                                            "PIN", "RINGTONE", "MSG1", "MSG2", "FREQ1"}));
  EXPECT_EQ(FindSetting(m.map, "vibrator"), FindSetting(m.map, "VIBRATE"));
  for (const char* none : {"SERIES", "PASSWORD", "GROUP1", "DISP1", "FSEL", "FN1", "", "Address"})
    EXPECT_FALSE(FindSetting(m.map, none).valid()) << none;
}

TEST(SettingByName, AnUnknownNameChangesNothing) {
  Loaded m("KESTREL.ROM");
  ASSERT_TRUE(m.ok);
  const std::string before = Snapshot(m);
  SettingModel model = m.Model();
  std::string message;
  EXPECT_EQ(ApplySetting(model, "SERIES", "K", &message), SettingResult::UnknownName);
  EXPECT_EQ(message, "no setting is named \"SERIES\"");
  EXPECT_EQ(Snapshot(m), before);
}

// Settings one after another hold to the rules the earlier ones made: the group of two
// addresses follows the first one set.
TEST(SettingByName, LaterSettingsSeeTheEarlierOnes) {
  Loaded m("KESTREL.ROM");
  ASSERT_TRUE(m.ok);
  SettingModel model = m.Model();
  std::string message;
  ASSERT_EQ(ApplySetting(model, "ID3", "1000001", &message), SettingResult::Ok);  // frame 1 in group 2
  EXPECT_EQ(ApplySetting(model, "ID4", "1000008A", &message), SettingResult::Refused);  // frame 0
  EXPECT_EQ(message, "Group Mismatch Error.");
  EXPECT_EQ(ApplySetting(model, "ID4", "1000009A", &message), SettingResult::Ok);  // frame 1
  EXPECT_EQ(m.Text("ID4"), "1000009A");
}

// A long capcode takes the next slot as its second half; clearing it frees that slot.
TEST(SettingByName, ALongCapcodeHoldsItsPartnerUntilCleared) {
  Loaded m("OSPREY.ROM");
  ASSERT_TRUE(m.ok);
  SettingModel model = m.Model();
  std::string message;
  ASSERT_EQ(ApplySetting(model, "CAP2", "2101249", &message), SettingResult::Ok);
  EXPECT_EQ(m.tables.flex.TYPE[1], 2);  // pair number of slot 1
  EXPECT_EQ(m.tables.flex.TYPE[2], 2);
  EXPECT_EQ(ApplySetting(model, "CAP3", "5", &message), SettingResult::Refused);
  EXPECT_EQ(message, "\"Capcode 3\" holds the second half of the long capcode before it");
  ASSERT_EQ(ApplySetting(model, "CAP2", "No Function", &message), SettingResult::Ok);
  EXPECT_EQ(m.tables.flex.TYPE[1], 0);
  EXPECT_EQ(m.tables.flex.TYPE[2], 0);
  EXPECT_EQ(ApplySetting(model, "CAP3", "5", &message), SettingResult::Ok);
  EXPECT_EQ(m.Text("CAP3"), "5");
}

// The letter before a capcode sets its phase: (((v - offset) >> 2) AND 3) + 1.
TEST(SettingByName, TheCapcodeLetterSetsThePhase) {
  struct Row {
    const char* typed;
    uint16_t phase;
  };
  // 1234567 = 0x12D687: (v >> 2) & 3 = 1 -> phase 2 (B); B: (1234566 >> 2) & 3 = 1 -> 2;
  // D (offset 3): 1234564 >> 2 = 308641, & 3 = 1 -> 2; 1234564 >> 2 & 3 with no letter
  // = 1 -> 2; 1234560: 308640 & 3 = 0 -> 1; Y any phase 6, Z all phases 7, W 3.
  const Row rows[] = {{"1234567", 2}, {"B1234567", 2}, {"D1234567", 2}, {"1234560", 1},
                      {"Y1234567", 6}, {"Z1234567", 7}, {"W1234567", 3}};
  for (const Row& r : rows) {
    Loaded m("OSPREY.ROM");
    ASSERT_TRUE(m.ok);
    SettingModel model = m.Model();
    ASSERT_EQ(ApplySetting(model, "CAP1", r.typed), SettingResult::Ok) << r.typed;
    EXPECT_EQ(m.tables.flex.PHASE[0], r.phase) << r.typed;
  }
}

}  // namespace
}  // namespace korv
