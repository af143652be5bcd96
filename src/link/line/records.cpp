/*
 * Turns image bytes into text records for sending and takes received records apart again. On the
 * way out, EncodeAreaRecords cuts a range into pieces and EncodeDataRecord scrambles each piece
 * before summing it. On the way in, RecordReader is a state machine fed one character at a time,
 * and ParseRecord drives it over a whole line. Both directions use RecordChecksum over the
 * scrambled bytes, so a record can be checked without knowing the mask.
 */
#include "link/line/records.h"

#include <algorithm>
#include <cstdio>

namespace korv {

// The final % 256 matters when the sum is a multiple of 256: 256 - 0 would be 256, and the result
// has to be 0. For the end record the sum is 0 + 0 + 0 + 1, giving 255, the FF in kEndRecord.
uint8_t RecordChecksum(uint8_t count, uint16_t address, uint8_t type, std::span<const uint8_t> wireData) {
  unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
  for (uint8_t b : wireData) sum += b;
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An empty run gives 0, not -1. The reader passes at most four digits, so its largest value is
// 0xFFFF.
long HexValue(std::span<const uint8_t> digits) {
  long value = 0;
  for (uint8_t c : digits) {
    int d = HexDigit(c);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Takes at most 255 bytes, because the count travels as one byte and the wire array has that size.
std::string EncodeDataRecord(uint16_t address, std::span<const uint8_t> imageBytes, uint8_t mask) {
  const auto count = static_cast<uint8_t>(imageBytes.size());
  std::array<uint8_t, 255> wire{};
  for (size_t i = 0; i < count; ++i) wire[i] = Scramble(imageBytes[i], mask);
  const std::span<const uint8_t> data(wire.data(), count);

  char field[16];
  std::snprintf(field, sizeof field, ":%02X%04X%02X", count, address, kRecordData);
  std::string text = field;
  for (uint8_t b : data) {
    std::snprintf(field, sizeof field, "%02X", b);
    text += field;
  }
  std::snprintf(field, sizeof field, "%02X", RecordChecksum(count, address, kRecordData, data));
  text += field;
  text += static_cast<char>(kCr);
  text += static_cast<char>(kLf);
  return text;
}

std::vector<std::string> EncodeAreaRecords(std::span<const uint8_t> image, int first, int last, uint8_t mask) {
  std::vector<std::string> records;
  // The order of the tests matters: once first >= 0 and last >= first hold, last cannot be
  // negative and the cast to size_t is exact.
  if (first < 0 || last < first || static_cast<size_t>(last) >= image.size()) return records;
  for (int address = first; address <= last; address += static_cast<int>(kRecordBytes)) {
    // For 0x10..0x25 this gives 16 bytes at 0x10, then 0x25 - 0x20 + 1 = 6 bytes at 0x20.
    const int count = std::min(static_cast<int>(kRecordBytes), last - address + 1);
    records.push_back(EncodeDataRecord(static_cast<uint16_t>(address),
                                       image.subspan(static_cast<size_t>(address), static_cast<size_t>(count)), mask));
  }
  return records;
}

bool Record::ChecksumMatches() const {
  return RecordChecksum(count, address, type, std::span<const uint8_t>(wire.data(), count)) == checksum;
}

bool Record::FitsIn(int first, int last) const {
  // A record without data touches no address, so an end record at address 0 fits any range.
  if (count == 0) return true;
  // The sum is made in int and does not wrap at 16 bits: two bytes at 0xFFFF end at 0x10000 and
  // are refused for an area ending at 0xFFFF.
  return address >= first && address + count - 1 <= last;
}

void RecordReader::Reset() {
  stage_ = kMark;
  record_ = Record{};
  have_ = 0;
  dataIndex_ = 0;
}

RecordReader::Result RecordReader::Feed(uint8_t c) {
  // Fields of fixed width: collect their digits, then take the value.
  auto field = [&](size_t width, long* value) {
    // Returns false only for a non-digit. While the field is still short, value stays -1, which is
    // how the cases below tell "digit taken" from "field complete".
    if (HexDigit(c) < 0) return false;
    digits_[have_++] = c;
    *value = have_ == width ? HexValue(std::span<const uint8_t>(digits_.data(), width)) : -1;
    return true;
  };
  // The offending character is used up with the failed record; it is not tried again as the start
  // of the next one.
  auto fail = [&](Result r) {
    Reset();
    return r;
  };
  long value = -1;
  switch (stage_) {
    case kMark:
      if (c != ':') return fail(kBadCharacter);
      record_ = Record{};
      have_ = 0;
      stage_ = kCount;
      return kNeedMore;
    case kCount:
      if (!field(2, &value)) return fail(kBadCharacter);
      if (value >= 0) record_.count = static_cast<uint8_t>(value), have_ = 0, stage_ = kAddress;
      return kNeedMore;
    case kAddress:
      if (!field(4, &value)) return fail(kBadCharacter);
      if (value >= 0) record_.address = static_cast<uint16_t>(value), have_ = 0, stage_ = kType;
      return kNeedMore;
    case kType:
      if (!field(2, &value)) return fail(kBadCharacter);
      if (value >= 0) {
        record_.type = static_cast<uint8_t>(value);
        have_ = 0;
        dataIndex_ = 0;
        // With a count of 0 the data stage must be skipped, or the checksum digits would be stored
        // as a data byte.
        stage_ = record_.count > 0 ? kData : kChecksum;
      }
      return kNeedMore;
    case kData:
      if (!field(2, &value)) return fail(kBadCharacter);
      if (value >= 0) {
        record_.wire[dataIndex_++] = static_cast<uint8_t>(value);
        have_ = 0;
        if (dataIndex_ == record_.count) stage_ = kChecksum;
      }
      return kNeedMore;
    case kChecksum:
      if (!field(2, &value)) return fail(kBadCharacter);
      if (value >= 0) record_.checksum = static_cast<uint8_t>(value), have_ = 0, stage_ = kCarriage;
      return kNeedMore;
    case kCarriage:
      if (c != kCr) return fail(kBadCharacter);
      stage_ = kLineFeed;
      return kNeedMore;
    case kLineFeed: {
      if (c != kLf) return fail(kBadCharacter);
      const bool good = record_.ChecksumMatches();
      // Only the stage and the digit count go back to the start. record_ is kept so that the
      // caller can read it until the next ':' clears it.
      stage_ = kMark;
      have_ = 0;
      return good ? kComplete : kBadChecksum;
    }
  }
  return fail(kBadCharacter);
}

RecordReader::Result ParseRecord(std::string_view line, Record* out) {
  RecordReader reader;
  for (char ch : line) {
    const RecordReader::Result r = reader.Feed(static_cast<uint8_t>(ch));
    if (r == RecordReader::kNeedMore) continue;
    // out is filled for a good record and for one with a wrong checksum, and left alone on a bad
    // character or a short line. Characters after the first result are not looked at.
    if (out && r != RecordReader::kBadCharacter) *out = reader.record();
    return r;
  }
  return RecordReader::kNeedMore;
}

}  // namespace korv
