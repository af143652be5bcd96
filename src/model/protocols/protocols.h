#pragma once
// One row per paging protocol: what its addresses are and how they are read, checked,
// written and listed. Code that differs by protocol reads the map's row rather than
// comparing the protocol itself.
#include <cstdint>
#include <span>
#include <string_view>

#include "model/codec/decode.h"
#include "model/codec/image.h"
#include "model/lint/start_checks.h"
#include "model/rommap/rommap.h"
#include "platform/sink.h"

namespace korv {

struct ProtocolRules {
  uint16_t protocol;             // ProtocolKind; kProtocolNone in the row of a map without one
  const char* name;              // as the map dump names it
  const char* titleFormat;       // the title line, from the version and the map file name; null: a blank line
  bool groupAddresses;           // POCSAG: ADDRESS_MA and GROUP entries, group frames, address codewords
  bool capcodes;                 // FLEX: capcode slots with frame, phase, type and BSC; the [CAPCODE] data-file section
  bool batchAddresses;           // ERMES: [ADDRESS_H]/[ADDRESS_D] batches; the first address is the basic one
  // The address section into the image before a write: 1 written, 0 refused (the message was shown).
  int (*encodeAddresses)(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup, MessageSink& sink);
  // What start-up checks once the map and its defaults are loaded.
  StartCheckResult (*startCheck)(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup,
                                 MessageSink& sink);
  // What a read runs on the decoded address section before its values are checked; null: nothing.
  void (*afterDecode)(RomMap& map, CodecTables& tables);

  bool Known() const { return protocol != kProtocolNone; }
};

// Every protocol the reader accepts, one row each.
std::span<const ProtocolRules> ProtocolTable();

// The row of a protocol; a row with no rules and no actions for one not in the table.
const ProtocolRules& RulesOf(uint16_t protocol);
inline const ProtocolRules& RulesOf(const RomMap& map) { return RulesOf(map.protocol); }

}  // namespace korv
