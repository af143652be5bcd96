/*
 * Looks up the rules of the loaded map's protocol and runs their start check; a protocol that has
 * none counts as passed.
 */
#include "model/lint/start_checks.h"

#include "model/protocols/protocols.h"

namespace korv {

StartCheckResult RunProtocolStartChecks(RomMap& map, RomImage& image, CodecTables& tables, bool multiGroup,
                                        MessageSink& sink) {
  const ProtocolRules& rules = RulesOf(map);
  return rules.startCheck != nullptr ? rules.startCheck(map, image, tables, multiGroup, sink)
                                     : StartCheckResult::Passed;
}

}  // namespace korv
