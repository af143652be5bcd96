#pragma once
// A function entry's value as the Set Data editor shows it: the label of the choice it
// matches, else the number, the text or the range it falls outside of. Pure text, so
// the editor, romtool and their tests share one definition.
#include <string>
#include <string_view>

#include "model/rommap/rommap.h"

namespace korv {

// text cut or padded with spaces to exactly w columns ("%-w.ws").
std::string Pad(std::string_view text, size_t w);
// NBYTE and NBYTE-NULL: values that are byte strings.
bool IsNByte(const FunctionEntry& e);
// Whether every byte of `bytes` is b (an erased or zeroed field).
bool AllBytes(std::string_view bytes, char b);

// Listed in the editor: not a GROUP entry and not fixed data (flags exactly 2).
bool EntryListed(const FunctionEntry& e);

// Whether the entry's value equals a choice's value (NBYTE types: the first length
// bytes; NBIT and 1BYTE also by number, so "0x05" read from a pager equals "0X05").
bool ChoiceMatchesValue(const FunctionEntry& e, const DataChoice& c);
// The label of the first choice the value equals, or null.
const DataChoice* MatchingChoice(const FunctionEntry& e);

// Bytes as the screen may show them: control characters never move the cursor.
std::string Displayable(std::string_view text);

// How a value is laid out: in the editor's 30-column value part (labels and texts
// padded to their columns), or without the padding, for a line or a table cell.
enum class ValueLayout : uint8_t { Columns, Compact };
// The value part of the editor's list line for the entry.
std::string EntryValueText(const FunctionEntry& e, ValueLayout layout = ValueLayout::Columns);

}  // namespace korv
