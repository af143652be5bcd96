#pragma once
// How the Set Data editor shows an entry: its 70-column list line and its line of
// choice cells. Pure text, so the screen and its tests share one definition.
#include <string>
#include <string_view>

#include "model/rommap/entry_values.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"

namespace korv {

inline constexpr int kEntryLineWidth = 70;
inline constexpr int kChoiceCellWidth = 24;
inline constexpr int kVisibleCells = 3;

// The display name in 40 columns, then the value part in 30.
std::string EntryLine(const FunctionEntry& e);

struct ChoiceLine {
  std::string text;  // the cells, kChoiceCellWidth characters each
  int cells = 0;
  int start = 0;     // the cell that matches the value
  bool nullCell = false;  // NBYTE-NULL: cell 0 is "  NULL"
  bool dataOnly = false;  // no DATA choices: the single cell "  DATA"
};
ChoiceLine BuildChoiceLine(const FunctionEntry& e);

}  // namespace korv
