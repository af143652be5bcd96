#pragma once
// The text records of the transfers, in the style of Intel HEX:
//   ':' count(2) address(4) type(2) data(2 x count) checksum(2) CR LF
// Data bytes travel XORed with the scramble mask; the checksum covers the bytes as
// they travel. Sent in upper case, received in either case.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

inline constexpr uint8_t kRecordData = 0x00;
inline constexpr uint8_t kRecordEnd = 0x01;
inline constexpr size_t kRecordBytes = 16;  // data bytes per record the sender makes
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;
inline constexpr std::string_view kEndRecord = ":00000001FF\r\n";

// The byte on the wire for an image byte, and back (the same XOR both ways).
inline uint8_t Scramble(uint8_t byte, uint8_t mask) { return static_cast<uint8_t>(byte ^ mask); }

// (256 - (count + address high + address low + type + sum of wire data) mod 256) mod 256.
uint8_t RecordChecksum(uint8_t count, uint16_t address, uint8_t type, std::span<const uint8_t> wireData);

// Value of one hexadecimal digit of either case, -1 for any other character.
int HexDigit(int c);
// Value of a run of hexadecimal digits, -1 when one of them is not a digit.
long HexValue(std::span<const uint8_t> digits);

// One data record for image bytes (scrambled here), with CR LF.
std::string EncodeDataRecord(uint16_t address, std::span<const uint8_t> imageBytes, uint8_t mask);
// The data records for image[first..last] (inclusive), 16 bytes each, the last one
// shorter; no end record. Empty when the range is empty or leaves the image.
std::vector<std::string> EncodeAreaRecords(std::span<const uint8_t> image, int first, int last, uint8_t mask);

// A record as received.
struct Record {
  uint8_t count = 0;
  uint16_t address = 0;
  uint8_t type = 0;
  std::array<uint8_t, 255> wire{};  // data bytes as they travelled (unscramble with the mask)
  uint8_t checksum = 0;             // as received
  bool ChecksumMatches() const;
  bool FitsIn(int first, int last) const;  // every data byte inside first..last
};

// Takes a record apart character by character, exactly as the receiver must: a ':'
// first, hexadecimal fields, then CR and LF; a checksum mismatch is reported only
// once the line end has arrived.
class RecordReader {
 public:
  enum Result {
    kNeedMore,      // keep feeding
    kComplete,      // record() holds a record with a good checksum
    kBadCharacter,  // not ':' at the start, not a digit inside, or no CR LF at the end
    kBadChecksum,   // well formed, wrong checksum (record() holds it)
  };
  // After any result other than kNeedMore the next byte starts a new record.
  Result Feed(uint8_t c);
  const Record& record() const { return record_; }
  void Reset();

  // The field the next character belongs to, and for a data digit the image address
  // of its byte (-1 for any other field).
  enum Stage { kMark, kCount, kAddress, kType, kData, kChecksum, kCarriage, kLineFeed };
  Stage stage() const { return stage_; }
  int NextDataAddress() const { return stage_ == kData ? record_.address + static_cast<int>(dataIndex_) : -1; }

 private:
  Stage stage_ = kMark;
  Record record_;
  std::array<uint8_t, 4> digits_{};
  size_t have_ = 0;
  size_t dataIndex_ = 0;
};

// Parses one whole record line ending in CR LF; kNeedMore when the line stops short.
RecordReader::Result ParseRecord(std::string_view line, Record* out);

}  // namespace korv
