#pragma once
// EncodeImage: the value texts of the function, frequency and (FLEX) TYPE/TONE
// entries back into a freshly cleared image. The protocol's address encoder runs
// right after it (EncodeProtocolAddresses).
#include "model/codec/decode.h"
#include "model/image/display_digits.h"
#include "model/image/encode_result.h"
#include "model/image/image.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// Stopped after an O.K. message (the image is then partly rebuilt).
// Sets image.areas from the map and clears ROM_AREA first.
EncodeResult EncodeImage(RomMap& map, RomImage& image, FlexTables& flex, MessageSink& sink);

// EncodeImage, then the protocol's address encoder: what every write runs before
// sending. Encoded: ready to send.
EncodeResult EncodeForWrite(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup, MessageSink& sink);

// The address encoder of the map's protocol alone (POCSAG, FLEX or ERMES).
EncodeResult EncodeProtocolAddresses(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                     MessageSink& sink);

}  // namespace korv
