// Whether an entry's value is one its DATA choices allow: the one rule the lint (for
// defaults) and the data-file load (for loaded values) apply.
#include <algorithm>
#include <optional>

#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {
namespace {

bool ParseWhole(std::string_view text, long& v) {
  size_t used = 0;
  return ParseIntegerLiteral(text, v, &used) && used == text.size();
}

// "a,b" as two integer literals; a single one stands for a,a.
bool ReadPair(std::string_view text, long& lo, long& hi) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return ParseWhole(text, lo) && ((hi = lo), true);
  return ParseWhole(text.substr(0, comma), lo) && ParseWhole(text.substr(comma + 1), hi);
}

// Binary digits, a 'b' suffix aside; none for another character or for more digits
// than a long holds (no field has that many bits).
std::optional<long> Binary(std::string_view text) {
  constexpr size_t kMaxDigits = 30;
  if (!text.empty() && (text.back() == 'b' || text.back() == 'B')) text.remove_suffix(1);
  if (text.size() > kMaxDigits) return std::nullopt;
  long v = 0;
  for (char c : text) {
    if (c != '0' && c != '1') return std::nullopt;
    v = v * 2 + (c - '0');
  }
  return v;
}

// A number in a choice: a single value, a range a,b, or (1BYTE) pieces separated by '|'.
bool NumberInChoice(const FunctionEntry& e, const DataChoice& c, long v) {
  std::string_view rest = c.value;
  for (;;) {
    const size_t bar = e.type == kType1Byte ? rest.find('|') : std::string_view::npos;
    long lo = 0, hi = 0;
    if (ReadPair(rest.substr(0, bar), lo, hi) && v >= lo && v <= hi) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

bool BytesInChoice(const FunctionEntry& e, const DataChoice& c) {
  const size_t n = e.valueLength;
  const std::string value = RawValueBytes(e.value, n);
  if (c.kind == kChoiceSingle) return RawValueBytes(c.value, n) == value;
  long lo = 0, hi = 0;
  if (!ReadPair(c.value, lo, hi)) return false;
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x00 || b == 0xFF) break;  // the unfilled rest
    if (b < lo || b > hi) return false;
  }
  return true;
}

}  // namespace

bool ValueInChoices(const FunctionEntry& e) {
  const auto any = [&](auto&& fits) { return std::any_of(e.choices.begin(), e.choices.end(), fits); };
  switch (e.type) {
    case kTypeNBit: case kType1Byte: case kTypeBatch: case kTypeFrame: case kTypePhase: case kTypeBsc:
    case kTypeGrpF: {
      long v = 0;
      if (!ParseIntegerLiteral(e.value, v)) return false;
      return any([&](const DataChoice& c) { return NumberInChoice(e, c, v); });
    }
    case kTypeNByte: case kTypeNByteNull:
      return any([&](const DataChoice& c) { return BytesInChoice(e, c); });
    case kTypeBBit:
      return any([&](const DataChoice& c) {
        if (c.kind == kChoiceSingle) return c.value == e.value;
        const size_t comma = c.value.find(',');
        const std::optional<long> v = Binary(e.value);
        const std::optional<long> lo = Binary(std::string_view(c.value).substr(0, comma));
        const std::optional<long> hi = Binary(std::string_view(c.value).substr(comma + 1));
        return v && lo && hi && *v >= *lo && *v <= *hi;
      });
    case kType4Bit: {
      if (e.choices.empty()) return false;
      const std::string_view table = std::string_view(e.choices.front().value).substr(0, 16);
      for (size_t i = 0; i < e.valueLength && i < e.value.size(); ++i) {
        if (e.value[i] == '\xFF') break;  // the unfilled rest: the table's fill digit
        const size_t at = table.find(e.value[i]);
        if (at == std::string_view::npos || table[at] == '|') return false;
      }
      return true;
    }
    default:
      return any([&](const DataChoice& c) { return c.value == e.value; });
  }
}

}  // namespace korv
