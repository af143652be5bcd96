#include "model/protocols/protocols.h"

#include <array>

#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/protocol_traits.h"

namespace korv {
namespace {

EncodeResult EncodePocsag(RomMap& map, RomImage& image, CodecTables&, bool multiGroup, MessageSink& sink) {
  return EncodePocsagAddresses(map, image, multiGroup, sink);
}

EncodeResult EncodeFlex(RomMap& map, RomImage& image, CodecTables& tables, bool, MessageSink& sink) {
  return EncodeFlexAddresses(map, image, tables.flex, sink);
}

EncodeResult EncodeErmes(RomMap& map, RomImage& image, CodecTables& tables, bool, MessageSink& sink) {
  return EncodeErmesAddresses(map, image, tables.ermes, sink);
}

StartCheckResult StartPocsag(RomMap& map, RomImage& image, CodecTables&, bool multiGroup, MessageSink& sink) {
  // The group-code check only informs; start-up goes on either way.
  image.areas = AreasFromMap(map);
  static_cast<void>(EncodePocsagAddresses(map, image, multiGroup, sink));
  return StartCheckResult::Passed;
}

StartCheckResult StartFlex(RomMap& map, RomImage&, CodecTables& tables, bool, MessageSink& sink) {
  if (CheckFlexDefaults(map, tables.flex, sink) != FlexDefaultsCheck::Passed) return StartCheckResult::Exit;
  // The tables as the FLEX screen first shows them, so that whatever is written
  // from the defaults holds each slot's frame, group and BSC.
  TakeFlexEntryValues(map, tables.flex);
  return StartCheckResult::Passed;
}

StartCheckResult StartErmes(RomMap& map, RomImage&, CodecTables& tables, bool, MessageSink& sink) {
  return CheckErmesAddresses(map, tables.ermes, sink) == MapCheck::Passed ? StartCheckResult::Passed
                                                                          : StartCheckResult::Exit;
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
  const ProtocolRules* row = RowOfProtocol(kProtocols, protocol);
  return row != nullptr ? *row : kNoProtocol;
}

}  // namespace korv
