#include "model/setdata/entry_store.h"

#include <algorithm>

#include "model/rommap/entry_values.h"
#include "model/rommap/reader.h"

namespace korv {

namespace {

constexpr std::string_view kDataPrompt = "DATA:";
constexpr std::string_view kZeroValue = "0x00";
constexpr std::string_view kZeroDigits = "00000000";

}  // namespace

void StoreChoice(FunctionEntry& e, const DataChoice& c) {
  e.value = IsNByte(e) ? RawValueBytes(c.value, e.valueLength) : c.value;
  e.flags |= kEntryValueNumber;
}

void StoreNullCell(FunctionEntry& e) {
  e.value.assign(e.valueLength, '\0');
  e.flags |= kEntryValueNumber;
}

std::string NumberBoxTitle(const FunctionEntry& e, NumberRange bounds, char separator) {
  if (bounds.min < 0) return std::string(kDataPrompt);
  return e.type == kTypeNBit ? FormatText("DATA(DEC:0%ld%c0%ld):", bounds.min, separator, bounds.max)
                             : FormatText("DATA(HEX:0%lX%c0%lX):", bounds.min, separator, bounds.max);
}

bool StoreNumberText(FunctionEntry& e, const DataChoice& c, std::string_view text) {
  const NumberRange bounds = ReadRange(c.value);
  const long v = ReadIntegerLiteral(text.substr(0, 4));
  const bool ok = v >= 0 && (e.type == kTypeNBit ? v >= bounds.min && v <= bounds.max : ReadPieceList(c.value).Contains(v));
  if (!ok) return false;
  e.value = v == 0 ? std::string(kZeroValue) : HexValueText(static_cast<unsigned long>(v));
  e.flags |= kEntryValueNumber;
  return true;
}

std::string BinaryBoxTitle(const BinaryRange& b, char separator) {
  return FormatText("DATA(BIN:%sB%c%sB):", std::string(b.lowText).c_str(), separator, std::string(b.highText).c_str());
}

int BinaryBoxWidth(const BinaryRange& b) { return std::clamp(b.width, 1, 31); }

bool StoreBinaryText(FunctionEntry& e, const DataChoice& c, std::string_view text) {
  const BinaryRange b = ReadBinaryRange(c.value);
  const int w = BinaryBoxWidth(b);
  const size_t end = text.find_last_not_of(' ');
  const std::string_view typed = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  const long v = ReadBinaryText(typed);
  if (typed.empty() || !b.range.Contains(v)) return false;
  std::string digits;
  for (long x = v; x > 0; x >>= 1) digits.insert(digits.begin(), static_cast<char>('0' + (x & 1)));
  if (digits.empty()) digits = std::string(kZeroDigits.substr(0, static_cast<size_t>(std::min(w, 8))));
  if (static_cast<int>(digits.size()) < w) digits.insert(0, static_cast<size_t>(w) - digits.size(), '0');
  e.value = digits;
  e.flags |= kEntryValueNumber;
  return true;
}

void StoreTemplateBuffer(FunctionEntry& e, std::span<const uint8_t> buffer) {
  if (std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xFF; })) {
    e.value.assign(e.valueLength, '\xFF');
    e.flags |= kEntryValueEmptied;
  } else {
    e.value.assign(buffer.begin(), buffer.end());
    e.value.resize(e.valueLength, '\xFF');
    e.flags |= kEntryValueText;
    e.flags &= static_cast<uint16_t>(~kEntryValueEmptied);
  }
}

AllowedList CharTableOf(const FunctionEntry& e) {
  AllowedList allowed;
  if (e.choices.empty()) return allowed;
  for (char ch : std::string_view(e.choices.front().value).substr(0, 16))
    if (ch != '|') allowed.push_back(static_cast<uint8_t>(ch));
  return allowed;
}

void StoreCharTableBuffer(FunctionEntry& e, std::span<const uint8_t> buffer) {
  e.value.assign(buffer.begin(), buffer.end());
  e.flags |= kEntryValueText;
}

}  // namespace korv
