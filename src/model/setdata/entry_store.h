#pragma once
// What the Set Data editor stores when it accepts a value, without the screen: a fixed
// choice, the NULL cell, the number and binary boxes, the text field of a template and
// the character table of a 4BIT entry. The boxes' checks live here so that a value set
// headless is held to the same rules.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/rommap/rommap.h"
#include "model/rommap/value_readers.h"
#include "platform/allowed_list.h"

namespace korv {

// A fixed choice (or a range with only a lower bound): the choice's value text (NBYTE
// types: its first length bytes); flag 4.
void StoreChoice(FunctionEntry& e, const DataChoice& c);
// The NULL cell of an NBYTE-NULL entry: every byte 0x00; flag 4.
void StoreNullCell(FunctionEntry& e);

// The title of an NBIT (decimal) or 1BYTE (hexadecimal) range box, `separator` between
// the bounds; "DATA:" when the lower bound cannot be read.
std::string NumberBoxTitle(const FunctionEntry& e, NumberRange bounds, char separator);
// The number box's Enter: the text cut to 4 characters and read with "%li" must lie in
// the choice's range (NBIT) or one of its pieces (1BYTE); then the value becomes "0x00"
// or "%#04X" of it, flag 4. False: refused, nothing changed.
bool StoreNumberText(FunctionEntry& e, const DataChoice& c, std::string_view text);

// The title of a BBIT range box and the number of digits it takes.
std::string BinaryBoxTitle(const BinaryRange& b, char separator);
int BinaryBoxWidth(const BinaryRange& b);
// The binary box's Enter: the text (trailing blanks dropped) read as binary digits must
// lie in the choice's range; then the value becomes its digits left-padded with '0' to
// the box's width, flag 4. False: refused, nothing changed.
bool StoreBinaryText(FunctionEntry& e, const DataChoice& c, std::string_view text);

// The text field of an NBYTE or NBYTE-NULL template choice: `buffer` (the entry's
// length, 0xFF filler) becomes the value (flag 2), or the emptied value (all 0xFF, flag
// 8) when it holds only filler.
void StoreTemplateBuffer(FunctionEntry& e, std::span<const uint8_t> buffer);

// The characters of a 4BIT entry's table (the first 16 characters of its DATA value;
// '|' marks a digit value without a character and is never one).
AllowedList CharTableOf(const FunctionEntry& e);
// The field of a 4BIT entry: `buffer` becomes the value; flag 2.
void StoreCharTableBuffer(FunctionEntry& e, std::span<const uint8_t> buffer);

}  // namespace korv
