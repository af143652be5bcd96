/*
 * Takes a map through loading, start checks, encoding and checksum, with one sink and one image
 * shared by the stages. The first stage to fail ends the run, and the caller's array is assigned
 * only after the last.
 */
#include "default_image.h"

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/sink.h"

namespace korv::test {

bool DefaultImage(const std::string& mapPath, std::array<uint8_t, kRomSize>& out, std::string& why) {
  RecordingSink sink;
  RomMap map;
  RomMapOptions options;
  // Joins what the sink has recorded so far; with no messages the reason is empty.
  auto reason = [&] {
    why.clear();
    for (const std::string& m : sink.messages) why += m + "; ";
  };
  if (LoadRomMap(mapPath, options, sink, map) != MapLoad::Loaded) {
    reason();
    return false;
  }
  RomImage image;
  image.rom.fill(0xFF);
  CodecTables tables;
  if (RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) != StartCheckResult::Passed) {
    reason();
    return false;
  }
  if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != EncodeResult::Encoded) {
    reason();
    return false;
  }
  StoreFunctionAreaChecksum(image);
  out = image.rom;
  return true;
}

}  // namespace korv::test
