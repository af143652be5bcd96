#include "model/rommap/value_readers.h"

#include <algorithm>

#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {

namespace {

// Digits most significant first; a non-digit repeats the digit before it. Unsigned
// arithmetic: an over-long text wraps instead of overflowing.
long ReadDigits(std::string_view text, unsigned base) {
  unsigned long value = 0;
  unsigned digit = 0;
  for (char c : text) {
    unsigned d = base;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    if (d < base) digit = d;
    value = value * base + digit;
  }
  return static_cast<long>(value & 0x7FFFFFFFUL);
}

std::string_view DropSuffix(std::string_view text, char lower, char upper) {
  if (!text.empty() && (text.back() == lower || text.back() == upper)) text.remove_suffix(1);
  return text;
}


}  // namespace

long ReadHexText(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  else text = DropSuffix(text, 'h', 'H');
  return ReadDigits(text, 16);
}

long ReadBinaryText(std::string_view text) { return ReadDigits(DropSuffix(text, 'b', 'B'), 2); }

// As "%li,%li" reads: the comma must follow the first number directly.
NumberRange ReadRange(std::string_view text) {
  NumberRange r;
  long v = 0;
  size_t used = 0;
  if (!ParseIntegerLiteral(text, v, &used)) return r;
  r.min = v;
  if (used < text.size() && text[used] == ',' && ParseIntegerLiteral(text.substr(used + 1), v)) r.max = v;
  return r;
}

BinaryRange ReadBinaryRange(std::string_view text) {
  BinaryRange b;
  size_t comma = text.find(',');
  b.lowText = DropSuffix(text.substr(0, comma), 'b', 'B');
  if (comma != std::string_view::npos) b.highText = DropSuffix(text.substr(comma + 1), 'b', 'B');
  b.width = static_cast<int>(std::max(b.lowText.size(), b.highText.size()));
  auto bound = [](std::string_view t) -> long {
    return t.empty() ? -1 : ReadBinaryText(t);
  };
  b.range.min = bound(b.lowText);
  if (comma != std::string_view::npos) b.range.max = bound(b.highText);
  return b;
}

bool PieceList::Contains(long v) const {
  for (int i = 0; i < count; ++i)
    if (pieces[static_cast<size_t>(i)].Contains(v)) return true;
  return false;
}

PieceList ReadPieceList(std::string_view text) {
  PieceList list;
  while (list.count < PieceList::kMaxPieces) {
    size_t bar = text.find('|');
    std::string_view piece = text.substr(0, bar);
    NumberRange r = ReadRange(piece);
    if (piece.find(',') == std::string_view::npos) r.max = r.min;  // a single value
    list.pieces[static_cast<size_t>(list.count++)] = r;
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return list;
}

}  // namespace korv
