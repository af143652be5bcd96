#include "model/rommap/value_readers.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(ValueReaders, HexAndBinaryTexts) {
  struct Case {
    const char* text;
    long hex;
    long bin;
  } cases[] = {
      {"0X0C", 12, 0},   // prefix skipped; binary: 'X' and 'C' repeat the digit before
      {"0x1f", 31, 3},
      {"1Fh", 31, 7},    // hex drops the final h; in binary F and h repeat the 1
      {"101b", 0x101B, 5},  // b is a hex digit
      {"1Z", 0x11, 3},   // a non-digit counts as the digit before it
      {"", 0, 0},
      {"0000", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHexText(c.text), c.hex) << c.text;
    EXPECT_EQ(ReadBinaryText(c.text), c.bin) << c.text;
  }
}

TEST(ValueReaders, RangesReadLikeTwoIntegerLiterals) {
  struct Case {
    const char* text;
    long min, max;
  } cases[] = {
      {"0,15", 0, 15}, {"0x0A,0x0F", 10, 15}, {"010,020", 8, 16}, {"0X05", 5, -1},
      {"5|0x10,0x20", 5, -1},  // the comma must follow the first number
      {"abc", -1, -1},         {",5", -1, -1},
  };
  for (const auto& c : cases) {
    NumberRange r = ReadRange(c.text);
    EXPECT_EQ(r.min, c.min) << c.text;
    EXPECT_EQ(r.max, c.max) << c.text;
  }
  EXPECT_TRUE(ReadRange("10,15").Contains(12));
  EXPECT_FALSE(ReadRange("10,15").Contains(9));
  EXPECT_FALSE(ReadRange("0X05").Contains(5));  // a single value is no range
}

TEST(ValueReaders, BinaryRangeBoundsAndWidth) {
  BinaryRange b = ReadBinaryRange("0000,1111");
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.range.min, 0);
  EXPECT_EQ(b.range.max, 15);
  b = ReadBinaryRange("01B,110b");  // suffixes belong to neither the width nor the title
  EXPECT_EQ(b.width, 3);
  EXPECT_EQ(b.lowText, "01");
  EXPECT_EQ(b.highText, "110");
  EXPECT_EQ(b.range.max, 6);
  EXPECT_EQ(ReadBinaryRange("0101").range.max, -1);
}

TEST(ValueReaders, PieceLists) {
  PieceList p = ReadPieceList("0x00,0x0F|0x80");
  EXPECT_EQ(p.count, 2);
  for (long v : {0L, 5L, 15L, 0x80L}) EXPECT_TRUE(p.Contains(v)) << v;
  for (long v : {0x10L, 0x7FL, 0x81L}) EXPECT_FALSE(p.Contains(v)) << v;

  PieceList many = ReadPieceList("1|2|3|4|5|6|7|8|9|10|11");
  EXPECT_EQ(many.count, PieceList::kMaxPieces);
  EXPECT_TRUE(many.Contains(9));
  EXPECT_FALSE(many.Contains(10));
  EXPECT_TRUE(ReadPieceList("0X05").Contains(5));
}

}  // namespace
}  // namespace korv
