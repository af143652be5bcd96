/*
 * Takes a map through loading, start checks and encoding in that order, stopping at the first step
 * that fails and handing back the sink's messages as the reason.
 */
#include "default_image.h"

#include "RWROM/decode.h"
#include "RWROM/encode.h"
#include "RWROM/start_checks.h"
#include "platform/sink.h"
#include "rommap/reader.h"
#include "rommap/rommap.h"

namespace korv::test {

bool DefaultImage(const std::string& mapPath, std::array<uint8_t, kRomSize>& out, std::string& why) {
  RecordingSink sink;
  RomMap map;
  RomMapOptions options;
  auto reason = [&] {
    why.clear();
    for (const std::string& m : sink.messages) why += m + "; ";
  };
  if (LoadRomMap(mapPath, options, sink, map) != 1) {
    reason();
    return false;
  }
  RomImage image;
  // A byte the encoder leaves alone therefore reads 0xFF, not 0.
  image.rom.fill(0xFF);
  CodecTables tables;
  if (RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), sink) != kStartChecksPassed) {
    reason();
    return false;
  }
  if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != 1) {
    reason();
    return false;
  }
  StoreFunctionAreaChecksum(image);
  // Copied only once every step has passed, so a failure leaves the caller's array untouched.
  out = image.rom;
  return true;
}

}  // namespace korv::test
