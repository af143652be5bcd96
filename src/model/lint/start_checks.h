#pragma once
// The protocol's check of the loaded defaults, run once at start-up after the map
// has loaded and before the port opens.
#include "model/image/image.h"
#include "model/protocols/protocols.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// POCSAG: the group-code check (its result does not stop start-up). FLEX: the
// defaults check. ERMES: the batch check.
StartCheckResult RunProtocolStartChecks(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                        MessageSink& sink);

}  // namespace korv
