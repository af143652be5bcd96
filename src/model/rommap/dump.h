#pragma once
// A stable plain-text listing of a loaded RomMap, for diffing maps and for tests.
#include <string>

#include "model/rommap/rommap.h"

namespace korv {

// Every section, entry, choice, value text and flag word. Bytes outside printable
// ASCII are written as \xHH; the model password is never written in the clear.
// With `choiceLabels` a value that is one of its entry's choices has the choice's
// label beside it (label="OFF").
std::string DumpRomMap(const RomMap& map, bool choiceLabels = false);
// One line: protocol, models, items, entries per slot, pool bytes used.
std::string RomMapSummary(const RomMap& map);

}  // namespace korv
