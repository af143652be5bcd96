// Every example map: the values a pager would hold after a Read go into a data file and
// come back into a freshly loaded model, and that model encodes to the same image.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/datafile/data_file.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "tests/model/datafile/datafile_test_support.h"
#include "tests/model/datafile/round_trip.h"

namespace korv {
namespace {

struct Pager {
  RomMap map;
  RomImage image;
  CodecTables tables;
  RecordingSink sink;

  // The map as the program has it after start-up.
  bool Load(const std::string& path) {
    RomMapOptions options;
    if (LoadRomMap(path, options, sink, map) != MapLoad::Loaded) return false;
    image.areas = AreasFromMap(map);
    image.rom.fill(0xFF);
    return RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) == StartCheckResult::Passed;
  }
  bool Encode() {
    if (map.CapcodeE) PropagateGroupBsc(map, tables.flex);
    if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != EncodeResult::Encoded) return false;
    StoreFunctionAreaChecksum(image);
    return true;
  }
  DataFileModel Model() { return DataFileModel{map, map.models.front().name, &tables.flex}; }
};

std::vector<std::string> ExampleMaps() {
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(KORV_SOURCE_DIR "/examples"))
    if (f.path().extension() == ".ROM") out.push_back(f.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DataFileExamples, SaveLoadRoundTripForEveryExampleMap) {
  const auto maps = ExampleMaps();
  if (maps.empty()) GTEST_SKIP() << "no example maps";
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    test::ScratchDir dir;
    // The pager: its defaults written, read back as a Read would decode them.
    Pager source;
    ASSERT_TRUE(source.Load(path)) << (source.sink.messages.empty() ? "" : source.sink.messages.back());
    ASSERT_TRUE(source.Encode());
    const RomImage written = source.image;
    ASSERT_EQ(DecodeReceivedImage(source.map, source.image, source.tables, source.sink), DecodeResult::Decoded);
    if (source.map.CapcodeE) PropagateGroupBsc(source.map, source.tables.flex);
    ASSERT_EQ(SaveDataFile(source.Model(), dir.File("x.dat"), source.sink), DataFileResult::Done);

    Pager target;
    ASSERT_TRUE(target.Load(path));
    DataFileModel in = target.Model();
    ASSERT_EQ(LoadDataFile(in, dir.File("x.dat"), target.sink), DataFileResult::Done) << target.sink.messages.back();
    EXPECT_EQ(target.sink.messages.back(), "Successful");
    if (target.map.CapcodeE) TakeGroupBscFromSlots(target.map, target.tables.flex);
    EXPECT_EQ(test::RoundTripDifferences(source.map, &source.tables.flex, target.map, &target.tables.flex), "");

    ASSERT_TRUE(target.Encode());
    const ImageArea rom = written.areas.rom;
    for (int a = rom.first; a <= rom.last; ++a)
      EXPECT_EQ(target.image.rom[static_cast<size_t>(a)], written.rom[static_cast<size_t>(a)]) << "byte " << a;
  }
}

}  // namespace
}  // namespace korv
