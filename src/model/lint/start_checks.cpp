#include "model/lint/start_checks.h"

#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"

namespace korv {

StartCheckResult RunProtocolStartChecks(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup, MessageSink& sink) {
  switch (map.protocol) {
    case kPocsag:
      // The group-code check only informs; start-up goes on either way.
      image.areas = AreasFromMap(map);
      EncodePocsagAddresses(map, image, multiGroup, sink);
      return kStartChecksPassed;
    case kFlex:
      if (CheckFlexDefaults(map, tables.flex, sink) != 0) return kStartChecksExit;
      // The tables as the FLEX screen first shows them, so that whatever is written
      // from the defaults holds each slot's frame, group and BSC.
      TakeFlexEntryValues(map, tables.flex);
      return kStartChecksPassed;
    case kErmes:
      return CheckErmesAddresses(map, tables.ermes, sink) != 0 ? kStartChecksExit : kStartChecksPassed;
    default:
      return kStartChecksPassed;
  }
}

}  // namespace korv
