// Arbitrary 512-byte images through the read and write codec of every example map.
// Bytes after the image bend the map: the first turns the protocol's variant flags,
// then every four bytes move one item (index, address high and low, bit or count),
// so item placements no sample map has (walks off the image's end, fields split over
// two bytes, more slots than tables) are decoded and encoded too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace {

// Every box answers O.K. or CANCEL by turns, so both ways through a question run.
class AlternatingSink : public korv::MessageSink {
 public:
  korv::MessageAnswer Message(korv::MessageKind, std::string_view) override {
    okNext_ = !okNext_;
    return okNext_ ? korv::MessageAnswer::Ok : korv::MessageAnswer::Second;
  }
  void BeginWait(std::string_view) override {}
  void EndWait() override {}

 private:
  bool okNext_ = false;
};

void Bend(korv::RomMap& map, const uint8_t* p, size_t n) {
  const uint8_t flags = p[0];
  map.LongCapcodes = (flags & 1) != 0;
  map.CapcodeE = ((flags >> 1) & 1) != 0;
  if (map.CapcodeE) map.LongCapcodes = true;
  map.ErmesAddressHD = ((flags >> 2) & 1) != 0;
  map.ErmesAddressForm = static_cast<uint16_t>((flags >> 3) & 7);
  if (flags & 0x40) {  // areas reaching past the image
    map.romArea = {0x100, 0x3FF};
    map.functionArea = {0x1F0, 0x2FF};
  }
  if (flags & 0x80) {  // digit counts beyond any walk
    for (auto& section : map.sections)
      for (auto& e : section.entries) e.valueLength = static_cast<uint16_t>(e.valueLength * 7 + 3);
  }
  for (size_t i = 1; i + 4 <= n && !map.items.empty(); i += 4) {
    korv::RomMapItem& item = map.items[p[i] % map.items.size()];
    item.address = static_cast<uint16_t>((p[i + 1] << 8 | p[i + 2]) % 0x280);  // some past the image
    if (item.kind == korv::kItemBit) item.bit = static_cast<uint16_t>(p[i + 3] & 7);
    else item.count = static_cast<uint16_t>(p[i + 3] % 24);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const korv::RomMap& loaded : korv::fuzz::ExampleMaps()) {
    korv::RomMap map = loaded;
    if (size > korv::kRomSize) Bend(map, data + korv::kRomSize, size - korv::kRomSize);
    korv::CodecTables tables;
    korv::RomImage image;
    image.areas = korv::AreasFromMap(map);
    image.rom.fill(0xFF);
    for (size_t i = 0; i < size && i < image.rom.size(); ++i) image.rom[i] = data[i];
    AlternatingSink sink;
    korv::RomImage startImage;
    static_cast<void>(korv::RunProtocolStartChecks(map, startImage, tables, korv::MultiGroupEnabled(map), sink));
    static_cast<void>(korv::DecodeReceivedImage(map, image, tables, sink));
    korv::RomImage out;
    static_cast<void>(korv::EncodeForWrite(map, out, tables, korv::MultiGroupEnabled(map), sink));
    korv::StoreFunctionAreaChecksum(out);
  }
  return 0;
}
