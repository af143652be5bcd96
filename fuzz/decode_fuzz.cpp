// Arbitrary 512-byte images through the read and write codec of every example map.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "RWROM/decode.h"
#include "RWROM/encode.h"
#include "RWROM/image.h"
#include "rommap/reader.h"
#include "ui/sink.h"

namespace {

// Every box answers O.K. or CANCEL by turns, so both ways through a question run.
class AlternatingSink : public korv::MessageSink {
 public:
  int Message(int, std::string_view) override { return answer_ ^= 1; }
  void BeginWait(std::string_view) override {}
  void EndWait() override {}

 private:
  int answer_ = 0;
};

const std::vector<korv::RomMap>& Maps() {
  static const std::vector<korv::RomMap> maps = [] {
    std::vector<korv::RomMap> out;
    for (const auto& f : std::filesystem::directory_iterator(KORV_SOURCE_DIR "/examples")) {
      if (f.path().extension() != ".ROM") continue;
      korv::RomMap map;
      korv::RomMapOptions options;
      korv::RecordingSink sink;
      if (korv::LoadRomMap(f.path().string(), options, sink, map)) out.push_back(std::move(map));
    }
    return out;
  }();
  return maps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const korv::RomMap& loaded : Maps()) {
    korv::RomMap map = loaded;
    korv::CodecTables tables;
    korv::RomImage image;
    image.areas = korv::AreasFromMap(map);
    image.rom.fill(0xFF);
    for (size_t i = 0; i < size && i < image.rom.size(); ++i) image.rom[i] = data[i];
    AlternatingSink sink;
    korv::DecodeReceivedImage(map, image, tables, sink);
    korv::RomImage out;
    korv::EncodeForWrite(map, out, tables, korv::MultiGroupEnabled(map), sink);
    korv::StoreFunctionAreaChecksum(out);
  }
  return 0;
}
