#include "model/rommap/protocol_traits.h"

#include <array>

namespace korv {
namespace {

constexpr std::array<ProtocolTraits, 3> kTraits{{
    {kPocsag, "POCSAG", true, false, false},
    {kFlex, "FLEX", false, true, false},
    {kErmes, "ERMES", false, false, true},
}};

constexpr ProtocolTraits kNoProtocol{kProtocolNone, "NONE", false, false, false};

}  // namespace

std::span<const ProtocolTraits> ProtocolTraitsTable() { return kTraits; }

const ProtocolTraits& TraitsOf(uint16_t protocol) {
  const ProtocolTraits* row = RowOfProtocol(kTraits, protocol);
  return row != nullptr ? *row : kNoProtocol;
}

}  // namespace korv
