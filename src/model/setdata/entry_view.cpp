#include "model/setdata/entry_view.h"

#include <algorithm>

#include "model/rommap/reader.h"
#include "model/rommap/value_readers.h"
#include "platform/integer_literal.h"

namespace korv {

namespace {

constexpr std::string_view kNullCell = "  NULL";
constexpr std::string_view kDataCell = "  DATA";

}  // namespace

std::string EntryLine(const FunctionEntry& e) {
  return Pad(Pad(Displayable(e.display), 40) + Pad(EntryValueText(e), 30), kEntryLineWidth);
}

ChoiceLine BuildChoiceLine(const FunctionEntry& e) {
  ChoiceLine line;
  if (e.choices.empty() && e.type != kTypeNByteNull) {
    line.dataOnly = true;
    line.cells = 1;
    line.text = Pad(kDataCell, kChoiceCellWidth);
    return line;
  }
  line.nullCell = e.type == kTypeNByteNull;
  if (line.nullCell) line.text = Pad(kNullCell, 22) + "  ";
  for (const DataChoice& c : e.choices) line.text += "  " + Pad(Displayable(c.label), 20) + "  ";
  line.cells = static_cast<int>(e.choices.size()) + (line.nullCell ? 1 : 0);

  int found = -1;
  if (e.type != kType4Bit && (e.flags & (kEntryValueText | kEntryValueNumber))) {
    for (size_t i = 0; i < e.choices.size() && found < 0; ++i) {
      const DataChoice& c = e.choices[i];
      if (ChoiceMatchesValue(e, c) || (IsNByte(e) && c.kind == kChoiceRange)) found = static_cast<int>(i);
    }
    if (found < 0 && (e.type == kTypeNBit || e.type == kType1Byte)) {
      long v = ReadIntegerLiteral(e.value);
      for (size_t i = 0; i < e.choices.size() && found < 0; ++i) {
        const std::string& cv = e.choices[i].value;
        bool in = e.type == kTypeNBit ? ReadRange(cv).Contains(v) : ReadPieceList(cv).Contains(v);
        if (in) found = static_cast<int>(i);
      }
    }
  }
  if (line.nullCell) {
    std::string bytes = RawValueBytes(e.value, e.valueLength);
    bool blank = AllBytes(bytes, '\0') || AllBytes(bytes, '\xFF');
    line.start = (found < 0 || blank) ? 0 : found + 1;
  } else {
    line.start = found < 0 ? 0 : found;
  }
  return line;
}

}  // namespace korv
