#pragma once
// Readers for the number texts the editors handle: hexadecimal and binary digit texts,
// "min,max" ranges and the '|'-separated piece lists of 1BYTE choices.
#include <array>
#include <string_view>

#include "platform/integer_literal.h"

namespace korv {

// Skips a leading "0x"/"0X", else drops a final 'h'/'H'; reads hexadecimal digits, most
// significant first. A character that is not a digit counts as the digit before it.
long ReadHexText(std::string_view text);
// Drops a final 'b'/'B'; reads binary digits the same way.
long ReadBinaryText(std::string_view text);

// Two integer literals separated by a comma; a bound that cannot be read is -1.
struct NumberRange {
  long min = -1;
  long max = -1;
  bool Contains(long v) const { return min >= 0 && max >= 0 && v >= min && v <= max; }
};
NumberRange ReadRange(std::string_view text);
// The same for binary bounds ("0000,1111", each with an optional b/B); width is the
// number of digits of the longer bound.
struct BinaryRange {
  NumberRange range;
  int width = 0;
  std::string_view lowText, highText;  // the bounds without their suffix
};
BinaryRange ReadBinaryRange(std::string_view text);

// Up to 9 pieces, each one value or a "min,max" range.
struct PieceList {
  static constexpr int kMaxPieces = 9;
  std::array<NumberRange, kMaxPieces> pieces{};
  int count = 0;
  bool Contains(long v) const;
};
PieceList ReadPieceList(std::string_view text);

}  // namespace korv
