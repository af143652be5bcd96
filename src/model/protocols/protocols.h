#pragma once
// One row per paging protocol: how its addresses are written, checked at start-up and
// decoded. Code that differs by protocol reads the map's row rather than comparing the
// protocol itself; what the map itself holds for a protocol is its ProtocolTraits row.
#include <cstdint>
#include <span>

#include "model/image/encode_result.h"
#include "model/image/image.h"
#include "model/protocols/codec_tables.h"
#include "model/rommap/rommap.h"
#include "platform/sink.h"

namespace korv {

enum class [[nodiscard]] StartCheckResult {
  Passed,  // 0: go on with start-up
  Exit,    // 1: the message was shown; the caller ends the program (ExitProgram)
};

struct ProtocolRules {
  uint16_t protocol;             // ProtocolKind; kProtocolNone in the row of a map without one
  const char* titleFormat;       // the title line, from the version and the map file name; null: a blank line
  // The address section into the image before a write.
  EncodeResult (*encodeAddresses)(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                  MessageSink& sink);
  // What start-up checks once the map and its defaults are loaded.
  StartCheckResult (*startCheck)(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                 MessageSink& sink);
  // What a read runs on the decoded address section before its values are checked; null: nothing.
  void (*afterDecode)(RomMap& map, CodecTables& tables);

  bool Known() const { return protocol != kProtocolNone; }
};

// Every protocol the reader accepts, one row each.
std::span<const ProtocolRules> ProtocolTable();

// The row of a protocol; a row with no actions for one not in the table.
const ProtocolRules& RulesOf(uint16_t protocol);
inline const ProtocolRules& RulesOf(const RomMap& map) { return RulesOf(map.protocol); }

}  // namespace korv
