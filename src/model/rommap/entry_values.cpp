#include "model/rommap/entry_values.h"

#include <algorithm>

#include "model/rommap/reader.h"
#include "model/rommap/value_readers.h"
#include "platform/integer_literal.h"

namespace korv {

std::string Pad(std::string_view text, size_t w) {
  std::string s(text.substr(0, w));
  s.resize(w, ' ');
  return s;
}

bool IsNByte(const FunctionEntry& e) { return e.type == kTypeNByte || e.type == kTypeNByteNull; }

bool AllBytes(std::string_view bytes, char b) {
  return std::all_of(bytes.begin(), bytes.end(), [b](char c) { return c == b; });
}

namespace {

constexpr std::string_view kUndefined = "(undefine)";
constexpr std::string_view kNull = "NULL";

bool NByteEmpty(const FunctionEntry& e) {
  std::string bytes = RawValueBytes(e.value, e.valueLength);
  return e.value.empty() || e.value[0] == '\0' || AllBytes(bytes, '\xFF');
}

std::string OutOfRange(const FunctionEntry& e, ValueLayout layout) {
  if (layout == ValueLayout::Compact) return "OUT OF RANGE:" + Displayable(e.value);
  return FormatText("OUT OF RANGE:%-18.18s", Displayable(e.value).c_str());
}

}  // namespace

std::string Displayable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s(text);
  for (char& c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x10) c = kHex[b];  // a 4BIT value without a character table holds digit values
    else if (b < 0x20) c = ' ';
  }
  return s;
}

bool EntryListed(const FunctionEntry& e) { return e.type != kTypeGroup && e.flags != kEntryFixedData; }

bool ChoiceMatchesValue(const FunctionEntry& e, const DataChoice& c) {
  if (IsNByte(e)) return RawValueBytes(e.value, e.valueLength) == RawValueBytes(c.value, e.valueLength);
  if (e.value == c.value) return true;
  if ((e.type == kTypeNBit || e.type == kType1Byte) && c.kind == kChoiceSingle) {
    long a = 0, b = 0;
    size_t ua = 0, ub = 0;
    return ParseIntegerLiteral(e.value, a, &ua) && ua == e.value.size() && ParseIntegerLiteral(c.value, b, &ub) &&
           ub == c.value.size() && a == b;
  }
  return false;
}

const DataChoice* MatchingChoice(const FunctionEntry& e) {
  for (const DataChoice& c : e.choices)
    if (ChoiceMatchesValue(e, c)) return &c;
  return nullptr;
}

std::string EntryValueText(const FunctionEntry& e, ValueLayout layout) {
  const bool columns = layout == ValueLayout::Columns;
  if (e.type == kType4Bit) return Displayable(e.value);
  if (!(e.flags & (kEntryValueText | kEntryValueNumber)))
    return std::string(e.type == kTypeNByteNull ? kNull : kUndefined);

  for (const DataChoice& c : e.choices) {
    if (!ChoiceMatchesValue(e, c)) continue;
    if (IsNByte(e) && c.kind == kChoiceRange) return {};
    return Displayable(c.label);
  }

  const size_t n = e.choices.size();
  switch (e.type) {
    case kTypeNBit: {
      long v = ReadIntegerLiteral(e.value);
      if (n == 1) return columns ? FormatText("%-3ld%27s", v, " ") : FormatText("%ld", v);
      for (const DataChoice& c : e.choices) {
        if (!ReadRange(c.value).Contains(v)) continue;
        if (columns) return Pad(Displayable(c.label), 25) + FormatText("%-3ld", v);
        return Displayable(c.label) + FormatText(" %ld", v);
      }
      return OutOfRange(e, layout);
    }
    case kType1Byte: {
      if (n == 1) return Displayable(e.value);
      long v = ReadIntegerLiteral(e.value);
      for (const DataChoice& c : e.choices)
        if (ReadPieceList(c.value).Contains(v)) return Displayable(e.value);
      return OutOfRange(e, layout);
    }
    case kTypeNByte:
    case kTypeNByteNull: {
      if (NByteEmpty(e) || (e.flags & kEntryValueEmptied)) return std::string(kNull);
      std::string bytes = RawValueBytes(e.value, e.valueLength);
      size_t end = bytes.find_first_of(std::string_view("\0\xFF", 2));
      if (!columns) return Displayable(bytes.substr(0, end));
      return "'" + Pad(Displayable(bytes.substr(0, end)), e.valueLength) + "'";
    }
    case kTypeBBit: {
      if (n == 1) return Displayable(e.value);
      long v = ReadBinaryText(e.value);
      for (const DataChoice& c : e.choices)
        if (ReadBinaryRange(c.value).range.Contains(v)) return Displayable(e.value);
      return OutOfRange(e, layout);
    }
    default:
      return OutOfRange(e, layout);
  }
}

}  // namespace korv
