#include <gtest/gtest.h>

#include "link/line/records.h"

namespace korv {
namespace {

TEST(Records, WorkedExampleReceivedRecordPasses) {
  Record r;
  ASSERT_EQ(ParseRecord(":0100100000EF\r\n", &r), RecordReader::kComplete);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.address, 0x0010);
  EXPECT_EQ(r.type, kRecordData);
  EXPECT_EQ(r.wire[0], 0x00);
  EXPECT_EQ(r.checksum, 0xEF);
}

TEST(Records, WorkedExampleAnyOtherChecksumFails) {
  for (int sum = 0; sum < 256; ++sum) {
    if (sum == 0xEF) continue;
    char line[32];
    std::snprintf(line, sizeof line, ":0100100000%02X\r\n", sum);
    EXPECT_EQ(ParseRecord(line, nullptr), RecordReader::kBadChecksum) << line;
  }
}

TEST(Records, ChecksumCoversCountAddressTypeAndWireBytes) {
  const uint8_t data[] = {0x00};
  EXPECT_EQ(RecordChecksum(1, 0x0010, kRecordData, data), 0xEF);
  EXPECT_EQ(RecordChecksum(0, 0x0000, kRecordEnd, {}), 0xFF);
  const uint8_t big[] = {0xFF, 0xFF};
  // 2 + 0x12 + 0x34 + 0 + 0x1FE = 0x246 -> 0x100 - 0x46 = 0xBA
  EXPECT_EQ(RecordChecksum(2, 0x1234, kRecordData, big), 0xBA);
}

TEST(Records, AreaOf33BytesGoesOutAs16And16And1) {
  std::array<uint8_t, 512> image{};
  const auto records = EncodeAreaRecords(image, 0x100, 0x120, 0x00);
  ASSERT_EQ(records.size(), 3u);
  const int counts[] = {16, 16, 1};
  const int addresses[] = {0x100, 0x110, 0x120};
  for (size_t i = 0; i < 3; ++i) {
    Record r;
    ASSERT_EQ(ParseRecord(records[i], &r), RecordReader::kComplete) << records[i];
    EXPECT_EQ(r.count, counts[i]);
    EXPECT_EQ(r.address, addresses[i]);
    EXPECT_EQ(records[i].size(), 1 + 8 + 2u * counts[i] + 2 + 2);
  }
}

TEST(Records, EncodedRecordsAreUpperCaseScrambledAndRoundTrip) {
  std::array<uint8_t, 512> image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  const uint8_t mask = 0xA5;
  const auto records = EncodeAreaRecords(image, 0x1F0, 0x1FF, mask);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].substr(0, 9), ":1001F000");
  EXPECT_EQ(records[0].find_first_of("abcdef"), std::string::npos);
  Record r;
  ASSERT_EQ(ParseRecord(records[0], &r), RecordReader::kComplete);
  for (size_t i = 0; i < r.count; ++i) EXPECT_EQ(Scramble(r.wire[i], mask), image[0x1F0 + i]);
  EXPECT_EQ(records[0].substr(9, 2), "55");  // 0xF0 ^ 0xA5
}

TEST(Records, EmptyOrOutsideRangesMakeNoRecords) {
  std::array<uint8_t, 512> image{};
  EXPECT_TRUE(EncodeAreaRecords(image, 0x10, 0x0F, 0).empty());
  EXPECT_TRUE(EncodeAreaRecords(image, 0x1F0, 0x200, 0).empty());
  EXPECT_TRUE(EncodeAreaRecords(image, -1, 4, 0).empty());
  EXPECT_EQ(EncodeAreaRecords(image, 7, 7, 0).size(), 1u);
}

TEST(Records, EndRecordIsTypeOneWithGoodChecksum) {
  Record r;
  ASSERT_EQ(ParseRecord(kEndRecord, &r), RecordReader::kComplete);
  EXPECT_EQ(r.type, kRecordEnd);
  EXPECT_EQ(r.count, 0);
}

TEST(Records, LowerCaseDigitsAreAccepted) {
  Record r;
  ASSERT_EQ(ParseRecord(":0101ff00abcc\r\n", &r), RecordReader::kBadChecksum);
  const uint8_t data[] = {0xAB};
  const uint8_t sum = RecordChecksum(1, 0x01FF, 0, data);
  char line[32];
  std::snprintf(line, sizeof line, ":0101ff00ab%02x\r\n", sum);
  ASSERT_EQ(ParseRecord(line, &r), RecordReader::kComplete);
  EXPECT_EQ(r.address, 0x01FF);
  EXPECT_EQ(r.wire[0], 0xAB);
}

TEST(Records, MalformedLinesAreBadCharacters) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"0100100000EF\r\n", "no start mark"},
      {";0100100000EF\r\n", "wrong start mark"},
      {":0G00100000EF\r\n", "non-digit in the count"},
      {":01001G0000EF\r\n", "non-digit in the address"},
      {":0100100 00EF\r\n", "blank in the type"},
      {":01001000Z0EF\r\n", "non-digit in the data"},
      {":0100100000E\r\n", "short checksum"},
      {":0100100000EF\n", "LF without CR"},
      {":0100100000EF\r\r", "CR twice"},
      {":0100100000EFX\r\n", "extra character before the line end"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRecord(c.line, nullptr), RecordReader::kBadCharacter) << c.why;
}

TEST(Records, ReaderStartsOverAfterEachResult) {
  RecordReader reader;
  std::string stream = std::string(":0100100000EE\r\n") + ":0100100000EF\r\n";
  std::vector<RecordReader::Result> results;
  for (char c : stream) {
    const auto r = reader.Feed(static_cast<uint8_t>(c));
    if (r != RecordReader::kNeedMore) results.push_back(r);
  }
  EXPECT_EQ(results, (std::vector<RecordReader::Result>{RecordReader::kBadChecksum, RecordReader::kComplete}));
}

TEST(Records, HexHelpers) {
  EXPECT_EQ(HexDigit('0'), 0);
  EXPECT_EQ(HexDigit('f'), 15);
  EXPECT_EQ(HexDigit('F'), 15);
  EXPECT_EQ(HexDigit('g'), -1);
  EXPECT_EQ(HexDigit(':'), -1);
  const uint8_t good[] = {'1', 'a', 'F'};
  const uint8_t bad[] = {'1', 'x'};
  EXPECT_EQ(HexValue(good), 0x1AF);
  EXPECT_EQ(HexValue(bad), -1);
}

TEST(Records, FitsInChecksEveryDataByte) {
  Record r;
  r.count = 16;
  r.address = 0x1F0;
  EXPECT_TRUE(r.FitsIn(0, 0x1FF));
  r.address = 0x1F1;
  EXPECT_FALSE(r.FitsIn(0, 0x1FF));
  EXPECT_FALSE(r.FitsIn(0x1F2, 0x1FF));
}

}  // namespace
}  // namespace korv
