#include "model/lint/start_checks.h"

#include "model/protocols/protocols.h"

namespace korv {

StartCheckResult RunProtocolStartChecks(RomMap& map, RomImage& image, CodecTables& tables, int multiGroup, MessageSink& sink) {
  const ProtocolRules& rules = RulesOf(map);
  return rules.startCheck != nullptr ? rules.startCheck(map, image, tables, multiGroup, sink) : kStartChecksPassed;
}

}  // namespace korv
