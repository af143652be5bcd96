/*
 * Runs the start-up check that belongs to the map's protocol and reduces its outcome to pass or
 * exit. For FLEX and ERMES a nonzero result means exit; POCSAG passes whatever its step finds, and
 * a protocol without a case passes unchecked.
 */
#include "RWROM/start_checks.h"

#include "RWROM/ermes_addresses.h"
#include "RWROM/pocsag_addresses.h"
#include "flex/flex_rules.h"

namespace korv {

StartCheckResult RunProtocolStartChecks(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup, MessageSink& sink) {
  switch (map.protocol) {
    case kPocsag:
      // The group-code check only informs; start-up goes on either way.
      image.areas = AreasFromMap(map);
      EncodePocsagAddresses(map, image, multiGroup, sink);
      return kStartChecksPassed;
    case kFlex:
      return CheckFlexDefaults(map, tables.flex, sink) != 0 ? kStartChecksExit : kStartChecksPassed;
    case kErmes:
      return CheckErmesAddresses(map, tables.ermes, sink) != 0 ? kStartChecksExit : kStartChecksPassed;
    default:
      return kStartChecksPassed;
  }
}

}  // namespace korv
