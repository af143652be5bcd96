#pragma once
// EncodeImage: the value texts of the function, frequency and (FLEX) TYPE/TONE
// entries back into a freshly cleared image. The protocol's address encoder runs
// right after it (EncodeProtocolAddresses).
#include "model/codec/decode.h"
#include "model/image/display_digits.h"
#include "model/image/image.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// 1 on success, 0 after an O.K. message (the image is then partly rebuilt).
// Sets image.areas from the map and clears ROM_AREA first.
int EncodeImage(RomMap& map, RomImage& image, FlexTables& flex, MessageSink& sink);

// EncodeImage, then the protocol's address encoder: what every write runs before
// sending. 1 ready to send, 0 stopped (message shown).
int EncodeForWrite(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup, MessageSink& sink);

// The address encoder of the map's protocol alone (POCSAG, FLEX or ERMES).
int EncodeProtocolAddresses(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup,
                            MessageSink& sink);

}  // namespace korv
