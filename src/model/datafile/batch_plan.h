#pragma once
// A plan of pagers to program: a CSV header of setting names (entry keys or display
// texts, as a setting by name takes them) and one row per pager, each cell a value for
// that pager over a common base; an empty cell keeps the base's value. The whole plan
// is checked before the first pager is touched: every row's values through the
// editors' checks, its image encoded, and no address given in two rows.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/codec/decode.h"
#include "model/image/image.h"
#include "model/rommap/rommap.h"

namespace korv {

// The model a plan is laid over: the map's entries holding the base's values, the side
// tables, and the image the base came as (erased where a data file gave no bytes).
struct PlanBase {
  RomMap map;
  RomImage image;
  CodecTables tables;
  bool flexSameFrame = false;
};

struct BatchPlan {
  std::vector<std::string> names;               // the header's cells as written
  std::vector<EntryRef> entries;                // the entry each header cell names
  std::vector<std::vector<std::string>> cells;  // per row, one cell per name ("" keeps the base)
  std::vector<size_t> lines;                    // the text line each row starts on
};

enum class [[nodiscard]] PlanStatus {
  Ok,
  Unreadable,   // not CSV, no header, no rows, a row longer than the header, a name twice
  UnknownName,  // a header cell names no setting (the problem lists the names there are)
  Refused,      // a value the editor refuses, or a row whose image does not encode
  Duplicate,    // one address given in two rows
};

struct PlanCheck {
  PlanStatus status = PlanStatus::Ok;
  std::string problem;  // what is wrong and where, for the technician
};

// The plan in `text`, its header's names looked up in the base's map.
PlanCheck ReadPlan(std::string_view text, const RomMap& map, BatchPlan* plan);

// What one row makes of the base.
struct PlannedPager {
  RomImage image;  // the image to write, function checksum included
  // The row's settings as they stand after it is applied: "NAME=VALUE" pairs in header
  // order, each value as the editor shows it back (empty cells left out).
  std::vector<std::pair<std::string, std::string>> values;
};

// Row `row` (0-based) laid over a copy of the base and encoded; Refused with the
// editor's or the encoder's message, naming the row, its line and the cell.
PlanCheck PlanRow(const BatchPlan& plan, size_t row, const PlanBase& base, PlannedPager* out);

// Every row through PlanRow, then the addresses across rows; the first problem found.
// On Ok, *pagers holds one entry per row.
PlanCheck CheckPlan(const BatchPlan& plan, const PlanBase& base, std::vector<PlannedPager>* pagers);

// What two address values have in common when they reach the same pager: the number
// alone, without a POCSAG sub-address letter, a FLEX capcode's class letter or leading
// zeros. "" for an address that is not set.
std::string AddressIdentity(const RomMap& map, const FunctionEntry& entry, std::string_view shown);

}  // namespace korv
