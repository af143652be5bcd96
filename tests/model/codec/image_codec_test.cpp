// DecodeImage stage 1 and EncodeImage over small fixtures, with the messages of
// each failure.
#include <gtest/gtest.h>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/codec_messages.h"
#include "platform/sink.h"
#include "tests/model/codec/model_builder.h"

namespace korv {
namespace {

using test::ModelBuilder;

constexpr int kMenu = kSlotFirstMenu;

// One entry in an edit-menu list over the bits of bytes 0x10.., 0x20.., 0x30..
struct Fixture {
  ModelBuilder b;
  RomImage image;
  CodecTables tables;
  RecordingSink sink;

  Fixture() {
    b.Bits("A", 0x10).Bits("B", 0x11).Bits("C", 0x20).Bits("D", 0x21).Bits("E", 0x0A).Bits("F", 0x0B);
    b.Byte("V", 0x30).Byte("N", 0x40, 4).Byte("FD", 0x50, 4);
    b.Bit("END0", 0x1FF, 0).Bit("FAR", 600, 3);  // the image's last bit, and a bit past the image
    image.areas = AreasFromMap(b.map);
  }
  FunctionEntry& Add(const std::string& key, uint16_t type, std::vector<std::string> refs,
                     std::vector<std::string> choices = {"1"}, std::string value = {}) {
    return b.Entry(kMenu, key, type, std::move(refs), std::move(choices), std::move(value));
  }
  DecodeResult Decode() { return DecodeImage(b.map, image, tables, sink); }
  EncodeResult Encode() { return EncodeImage(b.map, image, tables.flex, sink); }
  FunctionEntry& E(const std::string& key) { return b.At(kMenu, key); }
};

TEST(DecodeFunctions, WorkedValues) {
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<std::string> refs;
    std::vector<std::pair<int, uint8_t>> bytes;
    std::string expected;
    std::vector<std::string> choices = {"1"};
  };
  const std::vector<Case> cases = {
      {"1BIT set", kType1Bit, {"A3"}, {{0x10, 0x08}}, "1"},
      {"1BIT clear", kType1Bit, {"A3"}, {{0x10, 0xF7}}, "0"},
      {"NBIT 6..4 of 0x5A", kTypeNBit, {"A6", "A4"}, {{0x10, 0x5A}}, "0x05"},
      {"NBIT names reversed", kTypeNBit, {"A4", "A6"}, {{0x10, 0x5A}}, "0x05"},
      {"NBIT zero", kTypeNBit, {"A6", "A4"}, {{0x10, 0x0F}}, "0000"},
      {"GBIT", kTypeGBit, {"A7", "C0", "A1"}, {{0x10, 0x80}, {0x20, 0x00}}, "1,0,0"},
      {"1BYTE", kType1Byte, {"V"}, {{0x30, 0x1F}}, "0x1f"},
      {"1BYTE zero", kType1Byte, {"V"}, {{0x30, 0x00}}, "0x0"},
      {"BBIT 4 to 6 of 0x50", kTypeBBit, {"A4", "A6"}, {{0x10, 0x50}}, "101"},
      {"BBIT 5..4", kTypeBBit, {"A4", "A5"}, {{0x10, 0x20}}, "10"},
      {"MBIT_L 10/6 to 11/1", kTypeMBitL, {"E6", "F1"}, {{0x0A, 0x40}, {0x0B, 0x02}}, "1,0,0,1"},
      {"MBIT_M", kTypeMBitM, {"C1", "D6"}, {{0x20, 0x02}, {0x21, 0x40}}, "1,0,0,1"},
      {"FREQ_COUNT_M 8 bits", kTypeFreqCountM, {"C3", "D4"}, {{0x20, 0x0A}, {0x21, 0xB0}}, "171"},
      {"FREQ_COUNT_L", kTypeFreqCountL, {"E6", "F1"}, {{0x0A, 0x40}, {0x0B, 0x00}}, "8"},
      {"counter all ones is unset", kTypeFreqRefM, {"C3", "D4"}, {{0x20, 0x0F}, {0x21, 0xF0}}, ""},
      {"4BIT 10 bits, two digits", kType4Bit, {"C7", "D6"}, {{0x20, 0x3A}, {0x21, 0xC0}}, "3A",
       {"0123456789ABCDEF"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    FunctionEntry& e = f.Add("X", c.type, c.refs, c.choices);
    if (c.type == kType4Bit) e.valueLength = 2;
    for (auto [a, v] : c.bytes) f.image.rom[static_cast<size_t>(a)] = v;
    ASSERT_EQ(f.Decode(), DecodeResult::Decoded) << c.name;
    EXPECT_EQ(e.value, c.expected) << c.name;
    EXPECT_TRUE(e.flags & kEntryValueNumber) << c.name;  // an entry with choices
    EXPECT_TRUE(f.sink.messages.empty()) << c.name;
  }
}

// Every counter type, read and written over the same two items in its own order.
TEST(Counters, EveryTypeWalksItsWay) {
  struct Case {
    uint16_t type;
    const char* text;     // what 0A B0 holds between bit 3 of 0x20 and bit 4 of 0x21
    uint8_t at20, at21;   // what the text writes over zero bytes
  };
  const Case cases[] = {
      {kTypeFreqCountL, "513", 0x08, 0x10}, {kTypeFreqRefL, "513", 0x08, 0x10},
      {kTypeFreqCountM, "171", 0x0A, 0xB0}, {kTypeFreqRefM, "171", 0x0A, 0xB0},
      {kTypeFreqCountF, "171", 0x0A, 0xB0}, {kTypeFreqCountA, "171", 0x0A, 0xB0},
      {kTypeFreqRefF, "171", 0x0A, 0xB0},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.b.Entry(kSlotFrequency, "CNT", c.type, {"C3", "D4"});
    f.image.rom[0x20] = 0x0A;
    f.image.rom[0x21] = 0xB0;
    ASSERT_EQ(f.Decode(), DecodeResult::Decoded) << c.type;
    EXPECT_EQ(f.b.At(kSlotFrequency, "CNT").value, c.text) << c.type;
    f.b.map.blankFill = 0;
    ASSERT_EQ(f.Encode(), EncodeResult::Encoded) << c.type;
    EXPECT_EQ(f.image.rom[0x20], c.at20) << c.type;
    EXPECT_EQ(f.image.rom[0x21], c.at21) << c.type;
  }
}

TEST(DecodeFunctions, FourBitRule) {
  Fixture f;
  FunctionEntry& ruled = f.Add("R", kType4Bit, {"A7", "B0"}, {"0123456789||||||,F"});
  ruled.valueLength = 4;
  FunctionEntry& raw = f.b.Entry(kSlotFrequency, "RAW", kType4Bit, {"C7", "D0"});
  raw.valueLength = 4;
  f.image.rom[0x10] = 0x12;
  f.image.rom[0x11] = 0x39;
  f.image.rom[0x20] = 0x0F;
  f.image.rom[0x21] = 0xA5;
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(ruled.value, "1239");
  EXPECT_EQ(raw.value, std::string("\x00\x0F\x0A\x05", 4));  // no rule: the digit values themselves
  EXPECT_EQ(raw.flags & kEntryValueText, kEntryValueText);

  // A digit without a character empties the text, tells the user, and goes on.
  f.image.rom[0x11] = 0x3A;
  f.sink.messages.clear();
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(ruled.value, "");
  EXPECT_EQ(f.sink.messages, std::vector<std::string>{msg::k4BitRuleNotFound});
}

TEST(DecodeFunctions, AllErasedImage) {
  Fixture f;
  f.Add("BIT", kType1Bit, {"A0"});
  f.Add("NB", kTypeNByte, {"N"});
  f.b.Entry(kSlotFrequency, "CNT", kTypeFreqCountL, {"E6", "F1"});
  f.b.Entry(kSlotFrequency, "FREQ", kTypeFrequency, {}, {}, "2800125");
  f.b.Entry(kSlotFrequency, "FD", kTypeFreqDis, {"FD"});
  // Looked up once the lists are complete (adding moves the records).
  FunctionEntry& bit = f.E("BIT");
  FunctionEntry& nb = f.E("NB");
  FunctionEntry& cnt = f.b.At(kSlotFrequency, "CNT");
  FunctionEntry& fd = f.b.At(kSlotFrequency, "FD");
  f.b.map.FrequencyDisplayState = {0x11};
  f.image.rom.fill(0xFF);
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(bit.value, "1");
  EXPECT_EQ(cnt.value, "");
  EXPECT_EQ(nb.value, std::string(4, '\xFF'));
  EXPECT_TRUE(nb.flags & kEntryValueEmptied);
  EXPECT_EQ(fd.value, "???????");
  EXPECT_EQ(f.b.map.FrequencyDisplayState[0], 0x01);
  EXPECT_EQ(f.b.At(kSlotFrequency, "FREQ").value, "");  // frequency entries are rebuilt from the counters

  f.image.rom[0x50] = 0x28;
  f.image.rom[0x51] = 0x00;
  f.image.rom[0x52] = 0x12;
  f.image.rom[0x53] = 0x5F;
  f.b.map.FrequencyDisplayState = {0x01};
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(fd.value, "2800125");
  EXPECT_EQ(f.b.map.FrequencyDisplayState[0], 0x11);
}

TEST(DecodeFunctions, NByteKeepsBytesAndFlags) {
  Fixture f;
  FunctionEntry& nb = f.Add("NB", kTypeNByte, {"N"});
  nb.flags |= kEntryValueEmptied | kEntryValueNumber;
  const uint8_t bytes[4] = {'A', 0x00, 'C', 0xFF};
  std::copy(bytes, bytes + 4, f.image.rom.begin() + 0x40);
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(nb.value, std::string("A\0C\xFF", 4));
  EXPECT_FALSE(nb.flags & kEntryValueEmptied);
  EXPECT_EQ(nb.flags & (kEntryValueText | kEntryValueNumber), kEntryValueText | kEntryValueNumber);
}

TEST(DecodeFunctions, EntriesWithoutChoicesAreSkippedInFunctionLists) {
  Fixture f;
  FunctionEntry& fixed = f.Add("FIX", kType1Byte, {"V"}, {}, "0x7");
  FunctionEntry& freq = f.b.Entry(kSlotFrequency, "FBIT", kType1Bit, {"A0"});
  f.image.rom[0x30] = 0x55;
  f.image.rom[0x10] = 0x01;
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(fixed.value, "0x7");
  EXPECT_EQ(freq.value, "1");
  EXPECT_EQ(freq.flags & kEntryValueText, kEntryValueText);
}

TEST(DecodeFunctions, EntryWithoutValueBuffer) {
  for (MessageAnswer answer : {MessageAnswer::Ok, MessageAnswer::Second}) {
    Fixture f;
    f.Add("NOBUF", kType1Bit, {"A0"}).valueSize = 0;
    f.Add("AFTER", kType1Bit, {"A1"});
    FunctionEntry& e = f.E("NOBUF");
    FunctionEntry& after = f.E("AFTER");
    f.image.rom[0x10] = 0x02;
    f.sink.SetAnswer(answer);
    EXPECT_EQ(f.Decode(), answer == MessageAnswer::Ok ? DecodeResult::Stopped : DecodeResult::Decoded);
    EXPECT_EQ(f.sink.messages, std::vector<std::string>{"Unhanger Data Name 'NOBUF'"});
    EXPECT_EQ(f.sink.kinds, std::vector<int>{kMsgCancel});
    EXPECT_EQ(e.value, "");                             // nothing to hold a text
    EXPECT_EQ(after.value, answer == MessageAnswer::Ok ? "" : "1");  // CANCEL goes on with the next entry
  }
}

// ---------------------------------------------------------------------------------

TEST(EncodeFunctions, WorkedValues) {
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<std::string> refs;
    std::string value;
    uint8_t before;  // every byte of the fixture before the entry is written
    std::vector<std::pair<int, uint8_t>> expected;
  };
  const std::vector<Case> cases = {
      {"NBIT 0x05 over 6..4", kTypeNBit, {"A6", "A4"}, "0x05", 0xFF, {{0x10, 0xDF}}},
      {"NBIT decimal 5", kTypeNBit, {"A4", "A6"}, "5", 0x00, {{0x10, 0x50}}},
      {"1BIT 0 clears", kType1Bit, {"A3"}, "0", 0xFF, {{0x10, 0xF7}}},
      {"1BIT nonzero sets", kType1Bit, {"A3"}, "7", 0x00, {{0x10, 0x08}}},
      {"1BIT 65536 counts as 0", kType1Bit, {"A3"}, "65536", 0xFF, {{0x10, 0xF7}}},
      {"GBIT", kTypeGBit, {"A7", "C0", "A1"}, "1,0,1", 0x00, {{0x10, 0x82}, {0x20, 0x00}}},
      {"GBIT surplus parts ignored", kTypeGBit, {"A7"}, "0,1,1", 0xFF, {{0x10, 0x7F}}},
      {"BBIT 10 over 5..4", kTypeBBit, {"A4", "A5"}, "10", 0x00, {{0x10, 0x20}}},
      {"1BYTE", kType1Byte, {"V"}, "0x1AB", 0x00, {{0x30, 0xAB}}},
      {"NBYTE empty text", kTypeNByte, {"N"}, "", 0x00, {{0x40, 0xFF}, {0x43, 0xFF}}},
      {"NBYTE short text", kTypeNByte, {"N"}, "AB", 0xFF, {{0x40, 'A'}, {0x41, 'B'}, {0x42, 0}, {0x43, 0}}},
      {"MBIT_L", kTypeMBitL, {"E6", "F1"}, "1,0,0,1", 0x00, {{0x0A, 0x40}, {0x0B, 0x02}}},
      {"MBIT_M stops at its field", kTypeMBitM, {"C1", "D6"}, "1,1,1,1,1,1", 0x00, {{0x20, 0x03}, {0x21, 0xC0}}},
      {"FREQ_COUNT_L empty sets all", kTypeFreqCountL, {"E4", "F7"}, "", 0x00, {{0x0A, 0xF0}, {0x0B, 0xFF}}},
      {"FREQ_COUNT_M 171", kTypeFreqCountM, {"C3", "D4"}, "171", 0x00, {{0x20, 0x0A}, {0x21, 0xB0}}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.b.map.blankFill = c.before == 0xFF;
    f.Add("X", c.type, c.refs, {"1"}, c.value);
    ASSERT_EQ(f.Encode(), EncodeResult::Encoded) << c.name;
    for (auto [a, v] : c.expected) EXPECT_EQ(f.image.rom[static_cast<size_t>(a)], v) << c.name << " @" << a;
    EXPECT_TRUE(f.sink.messages.empty()) << c.name;
  }
}

TEST(EncodeFunctions, FourBitDigits) {
  Fixture f;
  f.b.map.blankFill = 0;
  f.Add("R", kType4Bit, {"A7", "B0"}, {"0123456789||||||,F"}, "12A3");
  f.Add("RAW", kType4Bit, {"C7", "D0"}, {}, std::string("\x00\x0F\x0A\x05", 4));
  f.E("R").valueLength = 4;
  f.E("RAW").valueLength = 4;
  f.E("RAW").flags = kEntryFixedData;
  ASSERT_EQ(f.Encode(), EncodeResult::Encoded);
  EXPECT_EQ(f.image.rom[0x10], 0x12);
  EXPECT_EQ(f.image.rom[0x11], 0xF3);  // 'A' has no digit: the fill digit F
  EXPECT_EQ(f.image.rom[0x20], 0x0F);
  EXPECT_EQ(f.image.rom[0x21], 0xA5);
}

TEST(EncodeFunctions, FrequencyDisplay) {
  struct Case {
    std::string frequency;
    uint16_t state;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"2800125", 0x11, {0x28, 0x00, 0x12, 0x5F}},
      {"N", 0x11, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"2800125", 0x01, {0xFF, 0xFF, 0xFF, 0xFF}},  // display digits off
  };
  for (const auto& c : cases) {
    Fixture f;
    f.b.map.blankFill = 0;
    f.b.Entry(kSlotFrequency, "FREQ", kTypeFrequency, {}, {}, c.frequency);
    f.b.Entry(kSlotFrequency, "FD", kTypeFreqDis, {"FD"}, {"FREQ"});
    f.b.map.FrequencyDisplayState = {c.state};
    ASSERT_EQ(f.Encode(), EncodeResult::Encoded);
    EXPECT_EQ(std::vector<uint8_t>(f.image.rom.begin() + 0x50, f.image.rom.begin() + 0x54), c.expected)
        << c.frequency << " " << c.state;
  }
}

TEST(EncodeFunctions, ClearsOnlyRomArea) {
  Fixture f;
  f.b.map.romArea = {0x10, 0x1F};
  f.image.rom.fill(0x33);
  ASSERT_EQ(f.Encode(), EncodeResult::Encoded);
  EXPECT_EQ(f.image.rom[0x0F], 0x33);
  EXPECT_EQ(f.image.rom[0x10], 0xFF);
  EXPECT_EQ(f.image.rom[0x1F], 0xFF);
  EXPECT_EQ(f.image.rom[0x20], 0x33);
}

// An entry the map does not let the codec place, decoded and encoded alone: each way
// fails with the one box of that fault. The two ways word some faults differently; a
// fault one way does not meet has no message there (nullptr).
TEST(FunctionFaults, MessagesBothWays) {
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<std::string> refs;
    const char* decoded;
    const char* encoded;
    uint16_t valueSize = 12;
  };
  const std::vector<Case> cases = {
      {"own item missing", kType1Bit, {"NOPE"}, "Function 'X':Missing ROM Map Name'NOPE'",
       "Function 'X':MissIng ROM Map Name'NOPE'"},
      {"NBIT second missing", kTypeNBit, {"A6", "NOPE"}, "Function 'X':Missing ROM Map Name'NOPE'",
       "Function 'X':Missing ROM Map Name'NOPE'"},
      {"NBIT two bytes", kTypeNBit, {"A6", "B4"}, "Function 'X':Unusual ROM Map Name'B4'",
       "Function 'X':Unusual ROM Map Name'B4'"},
      {"GBIT name missing", kTypeGBit, {"A6", "NOPE"}, "Function 'X':Missing ROM Map Name'NOPE'",
       "Function 'X':Unusual ROM Map Name'NOPE'"},
      {"4BIT second missing", kType4Bit, {"A6", "NOPE"}, "Function 'X':MissIng ROM Map Name'NOPE'",
       "Function 'X':MissIng ROM Map Name'NOPE'"},
      {"BBIT two bytes", kTypeBBit, {"A6", "B4"}, "Function 'X':ROM Map Name'B4'Unusual Establish",
       "Function 'X':ROM Map Name'B4'Unusual Establish"},
      // Decoding only.
      {"MBIT second missing", kTypeMBitL, {"A6", "NOPE"}, "Function 'X':Missing ROM Map Name'NOPE'", nullptr},
      {"BBIT second missing", kTypeBBit, {"A6", "NOPE"}, "Function 'X':ROM Map Name'NOPE'Undefinition", nullptr},
      {"walk whose second item lies behind", kTypeMBitL, {"F1", "E6"}, "Function 'X':Unusual ROM Map Name'E6'",
       nullptr},
      {"counter walk off the image's end", kTypeFreqCountM, {"END0", "FAR"},
       "Function 'X':Unusual ROM Map Name'FAR'", nullptr},
      {"walk to a byte item", kType4Bit, {"A6", "V"}, "Unusual Grammar Function Name'X'", nullptr},
      {"byte type over a bit", kType1Byte, {"A6"}, "Unusual Grammar Function Name'X'", nullptr},
      {"bit type over a byte", kType1Bit, {"V"}, "Unusual Grammar Function Name'X'", nullptr},
      {"type without a decoding", kTypeArea, {"V"}, "Unusual Grammar Function Name'X'", nullptr},
      // Encoding only (decoding an entry without a value buffer asks: EntryWithoutValueBuffer).
      {"no value buffer", kType1Bit, {"A0"}, nullptr, "Unusual Data Name'X'", 0},
      {"counter second missing", kTypeFreqCountM, {"A6", "NOPE"}, nullptr, "Function 'X':Missing ROM Map Name'NOPE'"},
      {"counter second behind", kTypeFreqCountM, {"D4", "C3"}, nullptr, "Function 'X':Unusual ROM Map Name'C3'"},
      {"4BIT walk off the image's end", kType4Bit, {"END0", "FAR"}, nullptr, "Function 'X':Unusual ROM Map Name'FAR'"},
      {"wrong item kind", kTypeNByte, {"A6"}, nullptr, "Unusual Grammar Function Name'X'"},
  };
  for (const auto& c : cases) {
    for (const bool decoding : {true, false}) {
      const char* message = decoding ? c.decoded : c.encoded;
      if (!message) continue;
      SCOPED_TRACE(std::string(c.name) + (decoding ? ", decoding" : ", encoding"));
      Fixture f;
      f.b.Entry(kMenu, "X", c.type, c.refs, {"1"}, "1,1", c.valueSize);
      if (decoding) {
        EXPECT_EQ(f.Decode(), DecodeResult::Stopped);
      } else {
        EXPECT_EQ(f.Encode(), EncodeResult::Stopped);
      }
      EXPECT_EQ(f.sink.messages, std::vector<std::string>{message});
      EXPECT_EQ(f.sink.kinds, std::vector<int>{kMsgOk});
    }
  }
}

// An NBYTE-NULL without a buffer is no fault: it is written as unset.
TEST(EncodeFunctions, NByteNullWithoutBufferIsUnset) {
  Fixture f;
  f.b.map.blankFill = 0;
  f.b.Entry(kMenu, "NULL", kTypeNByteNull, {"N"}, {}, {}, 0);
  EXPECT_EQ(f.Encode(), EncodeResult::Encoded);
  EXPECT_EQ(f.image.rom[0x40], 0xFF);
  EXPECT_EQ(f.image.rom[0x43], 0xFF);
}

TEST(ImageBounds, ItemsReachingPastTheImage) {
  Fixture f;
  f.b.Byte("TAIL", 0x1FE, 8);
  f.Add("NB", kTypeNByte, {"TAIL"});
  f.Add("BIT", kType1Bit, {"FAR"});
  f.Add("WALK", kTypeMBitM, {"END0"}, {}, "0,0,0,0,0");  // not decoded; written past the last bit
  f.image.rom[0x1FE] = 'A';
  f.image.rom[0x1FF] = 'B';
  const ImageAreas areas = f.image.areas;
  ASSERT_EQ(f.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(f.E("NB").value, "AB");  // the part of the item inside the image
  EXPECT_EQ(f.E("BIT").value, "1");  // outside the image reads as erased
  f.b.map.blankFill = 0;
  f.E("NB").value = "XYZW";
  ASSERT_EQ(f.Encode(), EncodeResult::Encoded);
  EXPECT_EQ(f.image.rom[0x1FE], 'X');
  EXPECT_EQ(f.image.rom[0x1FF], 'Y' & 0xFE);  // bit 0 cleared by WALK's only position
  EXPECT_EQ(f.image.areas.rom.last, areas.rom.last);
  EXPECT_EQ(f.image.areas.function.first, areas.function.first);
}

TEST(Image, FunctionAreaChecksum) {
  RomImage img;
  img.areas.function = ClipToImage(0x10, 0x13, true);
  img.rom[0x10] = 0x01;
  img.rom[0x11] = 0xFF;
  img.rom[0x12] = 0x10;
  StoreFunctionAreaChecksum(img);
  EXPECT_EQ(img.rom[0x13], 0xF0);  // 0x110 + 0xF0 = 0x200
  unsigned sum = 0;
  for (int a = 0x10; a <= 0x13; ++a) sum += img.rom[static_cast<size_t>(a)];
  EXPECT_EQ(sum % 256, 0u);
  img.rom[0x10] = img.rom[0x11] = img.rom[0x12] = 0;
  EXPECT_EQ(FunctionAreaChecksum(img), 0);
  // Areas beyond the image are cut to it.
  const ImageArea a = ClipToImage(0x100, 0x3FF, true);
  EXPECT_EQ(a.first, 0x100);
  EXPECT_EQ(a.last, 0x1FF);
  EXPECT_EQ(ClipToImage(0x200, 0x300, true).Size(), 0);
}

}  // namespace
}  // namespace korv
