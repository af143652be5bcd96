#pragma once
// The side tables of one loaded model that are not part of the RomMap
// (AddressDisplayFlag and FrequencyDisplayState are kept in the RomMap): what the
// decoder fills beside the value texts and the address rules of each protocol read.
#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"

namespace korv {

struct CodecTables {
  FlexTables flex;
  ErmesBatchState ermes;
  GroupFrameTable groupFrames;  // rebuilt by every decoding
};

}  // namespace korv
