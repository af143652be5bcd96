#pragma once
// DecodeImage: the image bytes into the value texts of all entries, with the side
// tables the address rules and screens read.
#include "model/image/image.h"
#include "model/protocols/codec_tables.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// An entry's value buffer as the map fixed it; entries without one take no text.
inline bool HasValueBuffer(const FunctionEntry& e) { return e.valueSize > 0; }

enum class [[nodiscard]] DecodeResult {
  Decoded,  // 1
  Stopped,  // 0: a message told why
};

// Does not run DecodeFlexAddresses; the read does that next for FLEX models.
DecodeResult DecodeImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

// The checks a read runs on decoded values: address display, frequency display and
// frequency, stopping at the first that fails.
MapCheck CheckDecodedValues(RomMap& map, MessageSink& sink);

// What a read runs on the received image: DecodeImage, DecodeFlexAddresses (FLEX),
// then CheckDecodedValues; Stopped when any of them fails.
DecodeResult DecodeReceivedImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

}  // namespace korv
