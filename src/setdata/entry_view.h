#pragma once
// How the Set Data editor shows an entry: its 70-column list line and its line of
// choice cells. Pure text, so the screen and its tests share one definition.
#include <string>
#include <string_view>

#include "rommap/reader.h"
#include "rommap/rommap.h"

namespace korv {

inline constexpr int kEntryLineWidth = 70;
inline constexpr int kChoiceCellWidth = 24;
inline constexpr int kVisibleCells = 3;

// Listed in the editor: not a GROUP entry and not fixed data (flags exactly 2).
bool EntryListed(const FunctionEntry& e);

// The display name in 40 columns, then the value part in 30.
std::string EntryLine(const FunctionEntry& e);

// Whether the entry's value equals a choice's value (NBYTE types: the first length
// bytes; NBIT and 1BYTE also by number, so "0x05" read from a pager equals "0X05").
bool ChoiceMatchesValue(const FunctionEntry& e, const DataChoice& c);

struct ChoiceLine {
  std::string text;  // the cells, kChoiceCellWidth characters each
  int cells = 0;
  int start = 0;     // the cell that matches the value
  bool nullCell = false;  // NBYTE-NULL: cell 0 is "  NULL"
  bool dataOnly = false;  // no DATA choices: the single cell "  DATA"
};
ChoiceLine BuildChoiceLine(const FunctionEntry& e);

// Bytes as the screen may show them: control characters never move the cursor.
std::string Displayable(std::string_view text);

}  // namespace korv
