// The sample maps: in step with their sources, loading cleanly with every start-up
// check, listing exactly as recorded, and holding what each is there to show.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/lint/map_lint.h"
#include "model/lint/start_checks.h"
#include "model/rommap/dump.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/integer_literal.h"
#include "rommap_test_support.h"

namespace korv {
namespace {

// Empty when the file cannot be read; the tests check that.
std::string ReadAll(const std::string& path) { return ReadWholeFile(path).value_or(std::string()); }

// The source directory is fixed when the tests are built, so the paths hold whatever directory the
// tests are run from.
std::string Source(const std::string& file) { return std::string(KORV_SOURCE_DIR) + "/" + file; }

// Each name stands for three files: NAME.ROM, the source under the name in lower case with .txt,
// and the recorded NAME.dump. A name added here needs all of them.
const char* const kExamples[] = {"KESTREL", "HERON", "OSPREY", "MERLIN", "PLOVER", "AVOCET"};

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char can hold, hence the step
  // through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What one load leaves behind. Since started begins as Passed, it means something only when loaded
// is Loaded.
struct Example {
  RomMap map;
  RecordingSink sink;
  MapLoad loaded = MapLoad::Failed;
  StartCheckResult started = StartCheckResult::Passed;
};

// Loads a sample from disk and, if that works, runs the protocol's start checks with the same
// sink, so messages of both stages end up in one list.
void Load(const std::string& name, Example& e, int dRequest = 0) {
  RomMapOptions options;
  options.defaultPassword = "0000";
  options.ermesDRequest = dRequest;
  e.loaded = LoadRomMap(Source("examples/" + name + ".ROM"), options, e.sink, e.map);
  // Without a loaded map the start checks have nothing to work on; started then keeps its initial
  // Passed.
  if (e.loaded != MapLoad::Loaded) return;
  // The image and tables live only for the checks; the caller keeps the result and the messages.
  RomImage image;
  CodecTables tables;
  e.started = RunProtocolStartChecks(e.map, image, tables, MultiGroupEnabled(e.map), e.sink);
}

class SampleMap : public testing::TestWithParam<const char*> {};

TEST_P(SampleMap, StoredFileIsItsSourceScrambled) {
  std::string name = GetParam();
  std::string source = ReadAll(Source("examples/" + Lower(name) + ".txt"));
  // ReadAll returns an empty string for a file it cannot read, so a missing source has to be
  // caught before the two texts are compared.
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(test::Scrambled(source), ReadAll(Source("examples/" + name + ".ROM")))
      << "run examples/regenerate.sh after editing the source";
}

TEST_P(SampleMap, LoadsWithEveryStartUpCheckAndNoMessage) {
  Example e;
  Load(GetParam(), e);
  EXPECT_EQ(e.loaded, MapLoad::Loaded);
  EXPECT_EQ(e.started, StartCheckResult::Passed);
  // GoogleTest evaluates the streamed text only when the check fails, so at(0) is not reached
  // while the list is empty.
  EXPECT_TRUE(e.sink.messages.empty()) << e.sink.messages.at(0);
}

TEST_P(SampleMap, DumpIsAsRecorded) {
  // As romtool dump lists it: loaded and checked, before any protocol start check.
  RomMap map;
  RecordingSink sink;
  RomMapOptions options;
  options.defaultPassword = "0000";
  ASSERT_EQ(LoadRomMap(Source(std::string("examples/") + GetParam() + ".ROM"), options, sink, map), MapLoad::Loaded);
  std::string expected = ReadAll(Source(std::string("tests/model/rommap/expected/") + GetParam() + ".dump"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(DumpRomMap(map), expected);
}

// romtool lint finds nothing in a sample map but what its comments mark as intended.
TEST_P(SampleMap, LintsCleanButForWhatItsCommentsIntend) {
  Example e;
  Load(GetParam(), e);
  ASSERT_EQ(e.loaded, MapLoad::Loaded);
  for (const LintWarning& w : LintRomMap(e.map))
    EXPECT_TRUE(w.intended) << GetParam() << " line " << w.line << ": " << w.text;
}

// Without a name generator the tests are numbered by position in kExamples: /0 is KESTREL, /5 is
// AVOCET.
INSTANTIATE_TEST_SUITE_P(Examples, SampleMap, testing::ValuesIn(kExamples));

// Folds the entries of all sections into the set of types used; how often or where a type occurs
// is lost.
std::set<uint16_t> TypesIn(const RomMap& map) {
  std::set<uint16_t> types;
  for (const FunctionSection& s : map.sections)
    for (const FunctionEntry& e : s.entries) types.insert(e.type);
  return types;
}

TEST(SampleMaps, EachShowsWhatItIsFor) {
  Example kestrel, heron, osprey, merlin, plover, avocet;
  Load("KESTREL", kestrel);
  Load("HERON", heron);
  Load("OSPREY", osprey);
  Load("MERLIN", merlin);
  Load("PLOVER", plover);
  Load("AVOCET", avocet);

  std::set<uint16_t> k = TypesIn(kestrel.map);
  // One entry of a type is enough. Taking the last entry of any of these out of KESTREL fails
  // here, even if the map still loads.
  for (uint16_t t : {kType1Bit, kTypeNBit, kTypeGBit, kType1Byte, kTypeNByte, kTypeNByteNull, kTypeMBitL, kTypeMBitM,
                     kType4Bit, kTypeBBit, kTypeAddress, kTypeAddressMa, kTypeGroup, kTypeAddDis, kTypeFreqDis,
                     kTypeFreqCountM, kTypeFreqRefM, kTypeFrequency})
    EXPECT_TRUE(k.count(t)) << "KESTREL lacks type " << t;
  EXPECT_TRUE(HasExtraEntry(kestrel.map, "EXCEPTION_CPU"));
  EXPECT_TRUE(HasExtraEntry(kestrel.map, "RECEIPT_PART"));
  EXPECT_TRUE(MultiGroupEnabled(kestrel.map));
  EXPECT_EQ(kestrel.map.PasswordMenu, 4);
  EXPECT_TRUE(kestrel.map.FrequencyBitEntry.valid());

  EXPECT_TRUE(heron.map.AreaMode);
  EXPECT_EQ(heron.map.AreaTable.size(), 2u);
  EXPECT_EQ(heron.map.ModelPasswordState, 1);
  EXPECT_TRUE(heron.map.Variant2);

  EXPECT_EQ(osprey.map.protocol, kFlex);
  EXPECT_FALSE(osprey.map.LongCapcodes);
  int capcodes = 0;
  // The comparison adds 1 for a capcode entry and 0 for any other.
  for (const FunctionEntry& e : osprey.map.sections[kSlotAddress].entries) capcodes += e.type == kTypeCapcode;
  EXPECT_EQ(capcodes, 4);

  EXPECT_TRUE(merlin.map.CapcodeE);
  EXPECT_TRUE(merlin.map.FlexCounters);
  EXPECT_TRUE(merlin.map.Flex3);
  // at(0) throws if the map has no frequency slot, which shows as a failed test instead of a read
  // past the end.
  EXPECT_TRUE(merlin.map.frequencySlots.at(0).swallowCounter.valid());
  EXPECT_EQ(merlin.map.addressDisplayCount, 2);

  EXPECT_EQ(plover.map.protocol, kErmes);
  EXPECT_FALSE(plover.map.ErmesAddressHD);
  EXPECT_TRUE(avocet.map.ErmesAddressHD);
  EXPECT_EQ(avocet.map.blankFill, 0);
  EXPECT_EQ(avocet.map.line.parity, 2);

  for (Example* e : {&kestrel, &heron, &osprey, &merlin, &plover, &avocet}) {
    EXPECT_GE(e->map.models.size(), 2u);
    for (const ModelEntry& m : e->map.models) {
      long code = -1;
      // A code must parse and lie in 1 to 0x7F; 0 and 0x80 both fail. The range is looked at only
      // after a successful parse.
      EXPECT_TRUE(ParseIntegerLiteral(m.code, code) && code > 0 && code < 0x80) << m.name;
    }
  }
}

TEST(SampleMaps, DecimalAddressFormStillPassesTheBatchCheck) {
  Example e;
  Load("AVOCET", e, 1);
  EXPECT_EQ(e.loaded, MapLoad::Loaded);
  // AVOCET alone would give form 0; the -D request makes it 2, as in the third row of the table in
  // the next test.
  EXPECT_EQ(e.map.ErmesAddressForm, 2);
  EXPECT_EQ(e.started, StartCheckResult::Passed) << (e.sink.messages.empty() ? "" : e.sink.messages[0]);
}

// AVOCET's [ADDRESS_H] writes its addresses in hexadecimal; every address form, with
// and without -D, writes the same addresses into the pager. The same map written with
// [ADDRESS_D] and the addresses in decimal writes them too.
TEST(SampleMaps, AvocetDefaultsWriteTheSameImageInEveryForm) {
  // Each address word is (address with its batch bits cleared) << 2, most significant
  // byte first: 0x12345 -> 0x12340 << 2 = 0x00048D00; unset slots are erased.
  const std::vector<uint8_t> words = {0x00, 0x04, 0x8D, 0x00,  0x00, 0x08, 0x8D, 0x00,  0x00, 0x0C, 0x8D, 0x00,
                                      0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF};
  // The decimal map is made from the hexadecimal one by four replacements, so the two differ in
  // nothing else.
  const std::string hexSource = ReadAll(Source("examples/avocet.txt"));
  ASSERT_FALSE(hexSource.empty());
  std::string decSource = hexSource;
  // 0x12345 = 74565, 0x22345 = 140101, 0x32345 = 205637.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\n[ADDRESS_H]\n", "\n[ADDRESS_D]\n"}, {"DEFAULT:12345", "DEFAULT:74565"}, {"DEFAULT:22345", "DEFAULT:140101"},
           {"DEFAULT:32345", "DEFAULT:205637"}}) {
    const size_t at = decSource.find(from);
    // A text that is not found would leave the address or the section header as it was, and the
    // decimal rows would then test another map than they claim.
    ASSERT_NE(at, std::string::npos) << from;
    decSource.replace(at, from.size(), to);
  }
  struct Case {
    const std::string* source;
    uint16_t hForm;
    int dRequest;
    uint16_t form;
  };
  // Without -D the hexadecimal source keeps the requested form, 0 or 1. With -D, or with the
  // decimal source, form 0 becomes 2 and form 1 becomes 4.
  const Case cases[] = {{&hexSource, 0, 0, 0}, {&hexSource, 1, 0, 1}, {&hexSource, 0, 1, 2}, {&hexSource, 1, 1, 4},
                        {&decSource, 0, 0, 2}, {&decSource, 1, 0, 4}, {&decSource, 0, 1, 2}, {&decSource, 1, 1, 4}};
  std::optional<RomImage> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source == &hexSource ? "[ADDRESS_H]" : "[ADDRESS_D]") + " -H form " +
                 std::to_string(c.hForm) + " -D " + std::to_string(c.dRequest));
    RomMap map;
    RecordingSink sink;
    RomMapOptions options;
    options.defaultPassword = "0000";
    options.ermesAddressForm = c.hForm;
    options.ermesDRequest = c.dRequest;
    // The text is scrambled in memory and loaded as bytes, so no temporary file is needed for the
    // variants.
    ASSERT_EQ(LoadRomMapBytes(test::Scrambled(*c.source), "AVOCET.ROM", options, sink, map), MapLoad::Loaded) << sink.messages.at(0);
    EXPECT_EQ(map.ErmesAddressForm, c.form);
    RomImage image;
    CodecTables tables;
    // The start checks come before the encoding, and both work on the same image and tables.
    ASSERT_EQ(RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink), StartCheckResult::Passed)
        << sink.messages.at(0);
    ASSERT_EQ(EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink), EncodeResult::Encoded) << sink.messages.at(0);
    // Six slots of four bytes, 0x00 to 0x17: three addresses that are set and three that are
    // erased.
    EXPECT_EQ(std::vector<uint8_t>(image.rom.begin(), image.rom.begin() + 24), words);
    // The low four bits cleared from the address word turn up here: 0x12345 gives the word for
    // 0x12340, and the 5 is in the low half of byte 0x18, right after the slots.
    EXPECT_EQ(image.rom[0x18] & 0x0F, 5) << "the batch of 0x12345";
    // The first case sets the image that the other seven must match over the whole ROM, not just
    // in the bytes checked above.
    if (!first) first = image;
    else EXPECT_TRUE(first->rom == image.rom);
  }
}

}  // namespace
}  // namespace korv
