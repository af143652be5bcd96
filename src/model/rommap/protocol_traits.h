#pragma once
// What a map's protocol says about the map itself: the name its dump gives it and which
// kind of address entries its maps hold. The reader and everything above it read this;
// what a protocol does with an image is its row in the protocol table, which sits above
// the protocol folders.
#include <cstdint>
#include <iterator>
#include <span>

#include "model/rommap/rommap.h"

namespace korv {

struct ProtocolTraits {
  uint16_t protocol;    // ProtocolKind; kProtocolNone in the row of a map without one
  const char* name;     // as the map dump names it
  bool groupAddresses;  // POCSAG: ADDRESS_MA and GROUP entries, group frames, address codewords
  bool capcodes;        // FLEX: capcode slots with frame, phase, type and BSC; the [CAPCODE] data-file section
  bool batchAddresses;  // ERMES: [ADDRESS_H]/[ADDRESS_D] batches; the first address is the basic one

  bool Known() const { return protocol != kProtocolNone; }
};

// The row of `protocol` in a table of rows by protocol (this one, the protocol table and
// the screens' tables), or null.
template <class Rows>
auto RowOfProtocol(const Rows& rows, uint16_t protocol) -> decltype(&*std::begin(rows)) {
  for (const auto& row : rows)
    if (row.protocol == protocol) return &row;
  return nullptr;
}

// Every protocol the reader accepts, one row each.
std::span<const ProtocolTraits> ProtocolTraitsTable();

// The row of a protocol; a row with no kind of address for one not in the table.
const ProtocolTraits& TraitsOf(uint16_t protocol);
inline const ProtocolTraits& TraitsOf(const RomMap& map) { return TraitsOf(map.protocol); }

}  // namespace korv
