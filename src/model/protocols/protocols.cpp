#include "model/protocols/protocols.h"

#include <array>

#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"

namespace korv {
namespace {

int EncodePocsag(RomMap& map, RomImage& image, CodecTables&, int multiGroup, MessageSink& sink) {
  return EncodePocsagAddresses(map, image, multiGroup, sink) != 0 ? 1 : 0;
}

int EncodeFlex(RomMap& map, RomImage& image, CodecTables& tables, int, MessageSink& sink) {
  return EncodeFlexAddresses(map, image, tables.flex, sink);
}

int EncodeErmes(RomMap& map, RomImage& image, CodecTables& tables, int, MessageSink& sink) {
  return EncodeErmesAddresses(map, image, tables.ermes, sink);
}

StartCheckResult StartPocsag(RomMap& map, RomImage& image, CodecTables&, int multiGroup, MessageSink& sink) {
  // The group-code check only informs; start-up goes on either way.
  image.areas = AreasFromMap(map);
  EncodePocsagAddresses(map, image, multiGroup, sink);
  return kStartChecksPassed;
}

StartCheckResult StartFlex(RomMap& map, RomImage&, CodecTables& tables, int, MessageSink& sink) {
  if (CheckFlexDefaults(map, tables.flex, sink) != 0) return kStartChecksExit;
  // The tables as the FLEX screen first shows them, so that whatever is written
  // from the defaults holds each slot's frame, group and BSC.
  TakeFlexEntryValues(map, tables.flex);
  return kStartChecksPassed;
}

StartCheckResult StartErmes(RomMap& map, RomImage&, CodecTables& tables, int, MessageSink& sink) {
  return CheckErmesAddresses(map, tables.ermes, sink) != 0 ? kStartChecksExit : kStartChecksPassed;
}

void DecodeFlex(RomMap& map, CodecTables& tables) { DecodeFlexAddresses(map, tables.flex); }

constexpr std::array<ProtocolRules, 3> kProtocols{{
    {kPocsag, "                     KORVANDEL          [POCSAG MODE]   Ver.%s  %12s  ", EncodePocsag, StartPocsag, nullptr},
    {kFlex, "                     KORVANDEL          [FLEX MODE]     Ver.%s  %12s  ", EncodeFlex, StartFlex, DecodeFlex},
    {kErmes, "                     KORVANDEL          [ERMES MODE]    Ver.%s  %12s  ", EncodeErmes, StartErmes, nullptr},
}};

constexpr ProtocolRules kNoProtocol{kProtocolNone, nullptr, nullptr, nullptr, nullptr};

}  // namespace

std::span<const ProtocolRules> ProtocolTable() { return kProtocols; }

const ProtocolRules& RulesOf(uint16_t protocol) {
  for (const ProtocolRules& row : kProtocols)
    if (row.protocol == protocol) return row;
  return kNoProtocol;
}

}  // namespace korv
