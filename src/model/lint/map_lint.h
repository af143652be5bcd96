#pragma once
// Warnings for the author of a ROM map: what loads without an error, yet is wrong or
// loses data on a pager (romtool lint). Reads a map loaded with every check.
#include <string>
#include <vector>

#include "model/rommap/rommap.h"

namespace korv {

enum class LintKind {
  OpenAtEnd,           // an entry without END at the end of the file
  RunsPastSection,     // an entry without END before the next section header
  ItemOverlap,         // an item over bits of an earlier item
  ItemPastImage,       // an item beyond the 512-byte image
  ItemOutsideRomArea,  // an item outside ROM_AREA
  EntryOutsideArea,    // an entry writing outside the area its section is written with
  AreaReversed,        // an area whose first address is above its last
  AreaPastImage,       // an area beyond the 512-byte image
  AreaOutsideRomArea,  // an area not inside ROM_AREA
  SharedBits,          // bits two entries write
  UnusedItem,          // an item no entry refers to
  UndescribedBytes,    // bytes of a written area no item describes
  EmptySection,        // a section header without entries
  DefaultNotAChoice,   // a DEFAULT none of the entry's choices or outside its range
  PocsagIdleOrSync,    // a POCSAG default address whose codeword is the idle or sync word
  FlexLongLookalike,   // a FLEX short capcode whose address word reads as a long address
};

struct LintWarning {
  int line = 0;  // file line the warning is about
  LintKind kind{};
  std::string text;
  bool intended = false;  // the line's comment holds "lint-ok"
};

// Every warning, ordered by line (file order of the checks within a line).
std::vector<LintWarning> LintRomMap(const RomMap& map);

}  // namespace korv
