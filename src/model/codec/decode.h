#pragma once
// DecodeImage: the image bytes into the value texts of all entries, with the side
// tables the address rules and screens read.
#include "model/image/image.h"
#include "model/protocols/codec_tables.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// An entry's value buffer as the map fixed it; entries without one take no text.
inline bool HasValueBuffer(const FunctionEntry& e) { return e.valueSize > 0; }

// 1 on success, 0 after a message told why decoding stopped. Does not run
// DecodeFlexAddresses; the read does that next for FLEX models.
int DecodeImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

// The checks a read runs on decoded values: address display, frequency display and
// frequency. 1, or 0 after a message.
int CheckDecodedValues(RomMap& map, MessageSink& sink);

// What a read runs on the received image: DecodeImage, DecodeFlexAddresses (FLEX),
// then CheckDecodedValues. 1 or 0.
int DecodeReceivedImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

}  // namespace korv
