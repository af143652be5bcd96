// Bit walks, one-byte fields, display digits, POCSAG codewords and FLEX capcode words.
#include <gtest/gtest.h>

#include <bit>

#include "model/image/bit_walk.h"
#include "model/image/display_digits.h"
#include "model/flex/flex_capcode.h"
#include "model/pocsag/pocsag_codeword.h"

namespace korv {
namespace {

std::vector<BitPos> Positions(const BitWalk& w) {
  std::vector<BitPos> out;
  for (int i = 0; i < w.length; ++i) out.push_back(w.At(i));
  return out;
}

TEST(BitWalk, PositionsBothWays) {
  struct Case {
    BitPos a, b;
    WalkOrder order;
    std::vector<BitPos> expected;
  };
  const Case cases[] = {
      {{10, 6}, {11, 1}, WalkOrder::Ascending, {{10, 6}, {10, 7}, {11, 0}, {11, 1}}},
      {{0x20, 3}, {0x21, 4}, WalkOrder::Descending,
       {{0x20, 3}, {0x20, 2}, {0x20, 1}, {0x20, 0}, {0x21, 7}, {0x21, 6}, {0x21, 5}, {0x21, 4}}},
      {{5, 2}, {5, 2}, WalkOrder::Descending, {{5, 2}}},
      {{0x1FF, 1}, {0x1FF, 0}, WalkOrder::Descending, {{0x1FF, 1}, {0x1FF, 0}}},
  };
  for (const auto& c : cases) {
    auto walk = WalkBetween(c.a, c.b, c.order);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->length, WalkCount(c.a, c.b, c.order));
    EXPECT_EQ(Positions(*walk), c.expected);
    // Stepping one at a time agrees with indexed access.
    BitPos p = c.a;
    for (const auto& e : c.expected) {
      EXPECT_EQ(p, e);
      p = StepBit(p, c.order);
    }
  }
}

TEST(BitWalk, RefusesWalksThatLeaveTheImage) {
  EXPECT_FALSE(WalkBetween({11, 1}, {10, 6}, WalkOrder::Ascending));   // second behind the first
  EXPECT_FALSE(WalkBetween({5, 2}, {5, 3}, WalkOrder::Descending));
  EXPECT_FALSE(WalkBetween({0x1FF, 0}, {0x200, 7}, WalkOrder::Descending));
  EXPECT_FALSE(WalkBetween({-1, 0}, {0, 0}, WalkOrder::Ascending));
  // A walk of a given length stops at the last bit of the image.
  EXPECT_EQ(WalkFrom({0x1FF, 6}, WalkOrder::Ascending, 10).length, 2);
  EXPECT_EQ(WalkFrom({0x1FF, 6}, WalkOrder::Descending, 10).length, 7);
  EXPECT_EQ(WalkFrom({3, 0}, WalkOrder::Ascending, 4).length, 4);
}

TEST(BitWalk, ValueFirstPositionMostSignificant) {
  RomImage img;
  auto walk = *WalkBetween({0x20, 3}, {0x21, 4}, WalkOrder::Descending);
  WriteWalkValue(img, walk, 171);  // 1010 1011
  EXPECT_EQ(img.rom[0x20], 0x0A);
  EXPECT_EQ(img.rom[0x21], 0xB0);
  EXPECT_EQ(ReadWalkValue(img, walk), 171u);
  WriteWalkValue(img, walk, static_cast<uint64_t>(int64_t{-1}));
  EXPECT_EQ(img.rom[0x20], 0x0F);
  EXPECT_EQ(img.rom[0x21], 0xF0);
}

TEST(BitField, OneByteFieldInEitherOrder) {
  RomImage img;
  img.rom[7] = 0x5A;  // 0101 1010: bits 6..4 hold 101
  EXPECT_EQ(ReadField(img, FieldBetween(7, 6, 4)), 5u);
  EXPECT_EQ(ReadField(img, FieldBetween(7, 4, 6)), 5u);
  img.rom[7] = 0xFF;
  WriteField(img, FieldBetween(7, 4, 6), 0x05);
  EXPECT_EQ(img.rom[7], 0xDF);  // only bits 6..4 changed
  WriteField(img, FieldBetween(7, 0, 3), 0x1F);  // surplus value bits do not spill
  EXPECT_EQ(img.rom[7], 0xDF);
}

TEST(DisplayDigits, PackAndShow) {
  uint8_t four[4];
  PackDisplayDigits(1234567, 7, four);
  EXPECT_EQ((std::vector<uint8_t>(four, four + 4)), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x7F}));
  PackDisplayDigits(42, 7, four);
  EXPECT_EQ((std::vector<uint8_t>(four, four + 4)), (std::vector<uint8_t>{0x00, 0x00, 0x04, 0x2F}));
  PackDisplayDigits(-1, 7, four);
  EXPECT_EQ((std::vector<uint8_t>(four, four + 4)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  uint8_t five[5];
  PackDisplayDigits(1234567890, 10, five);
  EXPECT_EQ((std::vector<uint8_t>(five, five + 5)), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x90}));

  const uint8_t shown[4] = {0x12, 0x34, 0x56, 0x7F};
  EXPECT_EQ(DisplayDigitText(shown, 7), "1234567");
  const uint8_t blank[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DisplayDigitText(blank, 7), "???????");
}

// Independent check: a valid codeword is a multiple of the generator polynomial
// over its 31 high bits and has an even number of ones.
uint32_t Syndrome(uint32_t codeword) {
  uint64_t r = codeword >> 1;  // 31 bits
  const uint64_t g = 0b11101101001;
  for (int bit = 30; bit >= 10; --bit)
    if (r >> bit & 1) r ^= g << (bit - 10);
  return static_cast<uint32_t>(r);
}
bool ValidCodeword(uint32_t c) { return Syndrome(c) == 0 && std::popcount(c) % 2 == 0; }

TEST(PocsagCodeword, StandardCodewordsAreValidAndReproduced) {
  for (uint32_t fixed : {0x7A89C197u, 0x7CD215D8u}) {
    EXPECT_TRUE(ValidCodeword(fixed)) << std::hex << fixed;
    EXPECT_EQ(PocsagCodeword(fixed >> 11), fixed) << std::hex << fixed;
  }
}

TEST(PocsagCodeword, AddressCodewords) {
  struct Case {
    uint32_t address;
    unsigned function;
    uint32_t info;
  };
  const Case cases[] = {
      {8, 0, 0x4},                    // address bits 000..001, function 00
      {1234567, 1, (1234567u >> 3) << 2 | 1},
      {2097151, 3, 0x3FFFF << 2 | 3}, // highest address, frame 7 not sent
      {15, 2, 0x4 | 2},               // frame bits 7 are dropped
  };
  for (const auto& c : cases) {
    const uint32_t cw = PocsagAddressCodeword(c.address, c.function);
    EXPECT_EQ(cw >> 11, c.info);
    EXPECT_EQ(cw >> 31, 0u);  // an address codeword
    EXPECT_TRUE(ValidCodeword(cw)) << c.address;
  }
  // Whole codewords computed apart from the encoder, by long division by the generator.
  struct Worked {
    uint32_t address;
    unsigned function;
    uint32_t codeword;
  };
  const Worked worked[] = {{8, 0, 0x000026ECu}, {1000000, 2, 0x3D09179Du}, {1234567, 1, 0x4B5A0953u}};
  for (const auto& w : worked) EXPECT_EQ(PocsagAddressCodeword(w.address, w.function), w.codeword) << w.address;
  // One information bit changes at least six bits of the codeword (distance 5, plus parity).
  for (int bit = 0; bit < 21; ++bit) {
    EXPECT_GE(std::popcount(PocsagCodeword(1u << bit) ^ PocsagCodeword(0)), 6) << bit;
  }
}

TEST(PocsagCodeword, DecodedAddress) {
  // Bytes 00 00 20 00 with group value 3: capcode 8 + 3.
  auto a = PocsagAddressFromCodeword(0x00002000u, 3);
  EXPECT_TRUE(a.present);
  EXPECT_EQ(a.address, 11u);
  EXPECT_EQ(a.function, 0u);
  EXPECT_FALSE(PocsagAddressFromCodeword(0x80000000u, 0).present);
  // What the encoder writes comes back with its frame from the group field.
  const uint32_t cw = PocsagAddressCodeword(1234565, 2);
  a = PocsagAddressFromCodeword(cw, 1234565 % 8);
  EXPECT_EQ(a.address, 1234565u);
  EXPECT_EQ(a.function, 2u);
}

TEST(FlexCapcode, Classification) {
  struct Case {
    int64_t v;
    int cls;
  };
  const Case cases[] = {{0, 0},       {1, 1},       {2031614, 1},    {2031615, 0},
                        {2101248, 0}, {2101249, 2}, {1075843072, 2}, {1075843073, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyCapcode(c.v, -2000000000, 2000000000), c.cls) << c.v;
  EXPECT_EQ(ClassifyCapcode(100, 200, 300), 0);
}

TEST(FlexCapcode, AddressWordsBothWays) {
  EXPECT_EQ(FlexShortWord(1234567), 1267335u);
  EXPECT_EQ(FlexShortCapcode(32769), 1);
  EXPECT_EQ(FlexShortCapcode(32768), 0);  // capcode 0 is no capcode
  EXPECT_EQ(FlexLongWords(2101249), (std::pair<uint32_t, uint32_t>{1, 2097150}));
  EXPECT_EQ(FlexLongCapcode(1, 2097150), 2101249);
  for (int64_t v : {int64_t{2101249}, int64_t{123456789}, int64_t{1075843072}}) {
    const auto [w1, w2] = FlexLongWords(v);
    EXPECT_LE(w1, kFlexWordMax);
    EXPECT_LE(w2, kFlexWordMax);
    EXPECT_EQ(FlexLongCapcode(w1, w2), v);
  }
  EXPECT_EQ(FlexLongCapcode(0x1FFFFF, 0), 0);  // far above the long range
}

TEST(FlexCapcode, PhaseAndFrameFromLetter) {
  const int64_t v = 1234567;
  EXPECT_EQ(PhaseOfCapcode(v, 'B'), static_cast<int>(((v - 1) >> 2) & 3) + 1);
  EXPECT_EQ(FrameOfCapcode(v, 'B'), static_cast<int>(((v - 1) >> 4) & 127));
  for (char c : {'D', 'H', 'L', 'd', 'l'}) {
    EXPECT_EQ(LetterOffset(c), 3) << c;
    EXPECT_EQ(PhaseOfCapcode(v, c), static_cast<int>(((v - 3) >> 2) & 3) + 1);
    EXPECT_EQ(FrameOfCapcode(v, c), static_cast<int>(((v - 3) >> 4) & 127));
  }
  EXPECT_EQ(PhaseOfCapcode(v, 'Y'), 6);
  EXPECT_EQ(PhaseOfCapcode(v, 'Z'), 7);
  EXPECT_EQ(PhaseOfCapcode(v, 'U'), 1);
  EXPECT_EQ(PhaseOfCapcode(v, 'X'), 4);
  EXPECT_EQ(PhaseOfCapcode(v, 0), static_cast<int>((v >> 2) & 3) + 1);
  EXPECT_EQ(FrameOfCapcode(v, 'Q'), static_cast<int>((v >> 4) & 127));
}

}  // namespace
}  // namespace korv
