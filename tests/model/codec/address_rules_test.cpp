// Address rules of the three protocols: decoding stages 3-5, the address encoders,
// ranges, Inc/Dec propagation, FLEX slots and ERMES batches.
#include <gtest/gtest.h>

#include <functional>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/ermes/ermes_addresses.h"
#include "model/flex/flex_rules.h"
#include "model/lint/start_checks.h"
#include "model/pocsag/pocsag_addresses.h"
#include "platform/sink.h"
#include "tests/model/codec/model_builder.h"

namespace korv {
namespace {

using test::ModelBuilder;
constexpr int kAddr = kSlotAddress;

std::vector<uint8_t> Bytes(const RomImage& img, int at, int n) {
  return std::vector<uint8_t>(img.rom.begin() + at, img.rom.begin() + at + n);
}
std::vector<uint8_t> BigEndian(uint32_t w) {
  return {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(w)};
}

// ---------------------------------------------------------------------------------
// POCSAG

struct Pocsag {
  ModelBuilder b{kPocsag};
  RomImage image;
  CodecTables tables;
  RecordingSink sink;
  Pocsag() {
    b.Byte("ID1", 0x00, 4).Byte("ID2", 0x04, 4).Byte("ID3", 0x08, 4).Byte("DSP", 0x20, 4);
    b.Bits("G", 0x10).Bits("H", 0x11);
    image.areas = AreasFromMap(b.map);
    image.rom.fill(0xFF);
  }
  FunctionEntry& Address(const std::string& key, uint16_t type, const std::string& value, bool set = true) {
    FunctionEntry& e = b.Entry(kAddr, key, type, {key == "A1" ? "ID1" : key == "A2" ? "ID2" : "ID3"},
                               {"0,3000000"}, value, 10);
    e.flags = set ? kEntryAddressSet : kEntryAddressUnset;
    return e;
  }
  void Group(const std::string& key, const std::string& lo, const std::string& hi, const std::string& members) {
    b.Entry(kAddr, key, kTypeGroup, {lo, hi}, {members}, "", 10);
  }
  FunctionEntry& E(const std::string& key) { return b.At(kAddr, key); }
  EncodeResult Encode(int multiGroup, AddressFrameTable* frames = nullptr) {
    return EncodePocsagAddresses(b.map, image, multiGroup, sink, frames);
  }
  DecodeResult Decode() { return DecodeImage(b.map, image, tables, sink); }
};

TEST(PocsagAddresses, DecodeWithGroupValue) {
  Pocsag p;
  p.Group("GRP1", "G3", "G0", "ID2");
  p.Group("GRP2", "H3", "H0", "ID1,ID3");
  p.Address("A1", kTypeAddress, "old");
  p.Address("A2", kTypeAddressMa, "old");
  p.Address("A3", kTypeAddressMa, "untouched");
  const uint8_t cw[4] = {0x00, 0x00, 0x20, 0x00};
  std::copy(cw, cw + 4, p.image.rom.begin() + 0x00);
  std::copy(cw, cw + 4, p.image.rom.begin() + 0x04);
  p.image.rom[0x10] = 0xF5;  // GRP1 = 5
  p.image.rom[0x11] = 0xF3;  // GRP2 = 3
  p.image.rom[0x08] = 0x80;  // bit 31: no address
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.E("A1").value, "0000011");   // 8 + group 3 (ID1 is listed in GRP2)
  EXPECT_EQ(p.E("A2").value, "0000013A");  // 8 + group 5
  EXPECT_EQ(p.E("A1").flags, kEntryAddressSet);
  EXPECT_EQ(p.E("A3").value, "untouched");
  EXPECT_EQ(p.E("A3").flags, kEntryAddressUnset);
  EXPECT_EQ(p.tables.groupFrames.count, 2);
}

TEST(PocsagAddresses, GroupTableKeepsFortyRecords) {
  Pocsag p;
  for (int g = 0; g < 44; ++g) p.Group("GRP" + std::to_string(g), "G3", "G0", "NONE");
  p.Group("GRP44", "H3", "H0", "ID1");
  p.Address("A1", kTypeAddress, "");
  const auto cw = BigEndian(PocsagAddressCodeword(1000000, 0));
  std::copy(cw.begin(), cw.end(), p.image.rom.begin());
  p.image.rom[0x10] = 0xF6;
  p.image.rom[0x11] = 0xF2;
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.tables.groupFrames.count, kGroupFrameRows);
  // The address of a group beyond the table takes the first record's value.
  EXPECT_EQ(p.E("A1").value, "1000006");
}

TEST(PocsagAddresses, AddressWithoutGroupTakesFirstGroupOrZero) {
  for (bool withGroup : {true, false}) {
    Pocsag p;
    if (withGroup) p.Group("GRP1", "G3", "G0", "NOTHING");
    p.Address("A1", kTypeAddress, "");
    const auto cw = BigEndian(PocsagAddressCodeword(1000000, 0));
    std::copy(cw.begin(), cw.end(), p.image.rom.begin());
    p.image.rom[0x10] = 0xF2;
    ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
    EXPECT_EQ(p.E("A1").value, withGroup ? "1000002" : "1000000");
  }
}

TEST(PocsagAddresses, EncodeCodewordsGroupsAndUnset) {
  Pocsag p;
  p.Address("A1", kTypeAddress, "0000008");
  p.Address("A2", kTypeAddressMa, "1000000C");
  p.Address("A3", kTypeAddress, "", false);
  p.Group("GRP1", "G0", "G3", "ID1,ID2");
  AddressFrameTable frames;
  ASSERT_NE(p.Encode(0, &frames), EncodeResult::Stopped);
  // Codewords worked out by hand from the generator, independent of the encoder.
  EXPECT_EQ(Bytes(p.image, 0x00, 4), BigEndian(0x000026ECu));  // address 8, function A
  EXPECT_EQ(Bytes(p.image, 0x04, 4), BigEndian(0x3D09179Du));  // address 1000000, function C
  EXPECT_EQ(Bytes(p.image, 0x08, 4), BigEndian(0xFFFFFFFF));
  EXPECT_EQ(p.image.rom[0x10], 0xF0);  // frame 0 of both set addresses
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].name, "ID1");
  EXPECT_EQ(frames[2].frame, 15);
  EXPECT_EQ(frames[2].used, 0);

  // Read back, the same texts come out.
  p.b.At(kAddr, "A1").value.clear();
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.E("A1").value, "0000008");
  EXPECT_EQ(p.E("A2").value, "1000000C");
}

// Codewords, groups and display digits sit at the items' own byte addresses, where
// the decoder reads them, also when the function area does not start at 0.
TEST(PocsagAddresses, PlacedAtItemAddressesWhateverTheFunctionArea) {
  Pocsag p;
  p.b.map.functionArea = {0x40, 0x1FF};
  p.image.areas = AreasFromMap(p.b.map);
  p.Address("A1", kTypeAddress, "1000000");
  p.Group("GRP1", "G3", "G0", "ID1");
  p.b.Entry(kAddr, "D1", kTypeAddDis, {"DSP"}, {"ID1"}, "", 10);
  p.b.map.addressDisplay[0] = AddressDisplaySlot{p.b.Ref(kAddr, "D1"), p.b.Ref(kAddr, "A1"), 0x60, 1};
  p.b.map.addressDisplayCount = 1;
  p.b.map.AddressDisplayFlag[0] = 1;
  ASSERT_NE(p.Encode(0), EncodeResult::Stopped);
  EXPECT_EQ(Bytes(p.image, 0x00, 4), BigEndian(0x3D0904EBu));
  EXPECT_EQ(Bytes(p.image, 0x20, 4), (std::vector<uint8_t>{0x10, 0x00, 0x00, 0x0F}));
  EXPECT_EQ(Bytes(p.image, 0x40, 4), BigEndian(0xFFFFFFFFu));
  EXPECT_EQ(Bytes(p.image, 0x60, 4), BigEndian(0xFFFFFFFFu));
  p.E("A1").value.clear();
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.E("A1").value, "1000000");
}

TEST(PocsagAddresses, GroupWithoutSetAddressGetsFifteen) {
  Pocsag p;
  p.b.map.blankFill = 0;
  p.image.rom.fill(0);
  p.Address("A1", kTypeAddress, "", false);
  p.Group("GRP1", "G3", "G0", "ID1");
  ASSERT_NE(p.Encode(0), EncodeResult::Stopped);
  EXPECT_EQ(p.image.rom[0x10], 0x0F);
}

TEST(PocsagAddresses, GroupMismatch) {
  struct Case {
    int multiGroup;
    std::string members1, members2;
    bool accepted;
  };
  const Case cases[] = {
      {0, "ID1", "ID2", false},       // one frame for the whole model
      {1, "ID1", "ID2", true},        // each group its own frame
      {1, "ID1,ID2", "ID2", false},   // one group, two frames
  };
  for (const auto& c : cases) {
    Pocsag p;
    p.Address("A1", kTypeAddress, "1000000");
    p.Address("A2", kTypeAddress, "1000001");
    p.Group("GRP1", "G3", "G0", c.members1);
    p.Group("GRP2", "H3", "H0", c.members2);
    EXPECT_EQ(p.Encode(c.multiGroup) == EncodeResult::Encoded, c.accepted) << c.multiGroup << " " << c.members1;
    if (c.accepted) {
      EXPECT_TRUE(p.sink.messages.empty());
      EXPECT_EQ(p.image.rom[0x10] & 0x0F, 0);
      EXPECT_EQ(p.image.rom[0x11] & 0x0F, 1);
    } else {
      EXPECT_EQ(p.sink.messages, std::vector<std::string>{"Group Mismatch Error."});
      // At start-up the message is shown and the program goes on.
      p.sink.messages.clear();
      EXPECT_EQ(RunProtocolStartChecks(p.b.map, p.image, p.tables, c.multiGroup, p.sink), StartCheckResult::Passed);
      EXPECT_EQ(p.sink.messages, std::vector<std::string>{"Group Mismatch Error."});
    }
  }
}

TEST(PocsagAddresses, DefinitionErrors) {
  struct Case {
    const char* name;
    std::function<void(Pocsag&)> setup;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"address item missing",
       [](Pocsag& p) { p.b.Entry(kAddr, "A9", kTypeAddress, {"NOPE"}, {}, "8", 10).flags = 10; },
       "Address 'A9' Definition ERROR."},
      {"address over bits", [](Pocsag& p) { p.b.Entry(kAddr, "A9", kTypeAddress, {"G0"}, {}, "8", 10); },
       "Address 'A9' Definition ERROR."},
      {"group without choice", [](Pocsag& p) { p.b.Entry(kAddr, "GRP", kTypeGroup, {"G0", "G3"}, {}, "", 10); },
       "Group-code ERROR."},
      {"group low bit missing", [](Pocsag& p) { p.Group("GRP", "NOPE", "G3", "ID1"); },
       "Group 'GRP':ROM Map Name'NOPE'Out of Range."},
      {"group bits in two bytes", [](Pocsag& p) { p.Group("GRP", "G0", "H3", "ID1"); },
       "Group 'GRP':ROM Map Name'H3'Out of Range."},
      // The key names the entry's place, never a missing end of its field.
      {"group low bit not given, the key an item",
       [](Pocsag& p) { p.b.Entry(kAddr, "G3", kTypeGroup, {"", "G0"}, {"ID1"}, "", 10); },
       "Group 'G3':ROM Map Name''Out of Range."},
  };
  for (const auto& c : cases) {
    Pocsag p;
    c.setup(p);
    EXPECT_EQ(p.Encode(0), EncodeResult::Stopped) << c.name;
    EXPECT_EQ(p.sink.messages, std::vector<std::string>{c.message}) << c.name;
  }
}

TEST(PocsagAddresses, DisplayDigitsAtDisplayEntry) {
  Pocsag p;
  p.Address("A1", kTypeAddressMa, "1234567B");
  p.b.Entry(kAddr, "D1", kTypeAddDis, {"DSP"}, {"ID1"}, "", 10);
  p.b.map.addressDisplay[0] = AddressDisplaySlot{p.b.Ref(kAddr, "D1"), p.b.Ref(kAddr, "A1"), 0x20, 1};
  p.b.map.addressDisplayCount = 1;
  p.b.map.AddressDisplayFlag[0] = 1;
  ASSERT_NE(p.Encode(0), EncodeResult::Stopped);
  EXPECT_EQ(Bytes(p.image, 0x20, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x7F}));
  EXPECT_EQ(p.E("D1").value, "1234567B");
  // Decoding turns the digits back into text and sets the display flag.
  p.b.map.AddressDisplayFlag[0] = 0;
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.E("D1").value, "1234567");
  EXPECT_EQ(p.b.map.AddressDisplayFlag[0], 1);
  // With the flag off nothing is written; erased digits read as no display.
  p.image.rom.fill(0xFF);
  p.b.map.AddressDisplayFlag[0] = 0;
  ASSERT_NE(p.Encode(0), EncodeResult::Stopped);
  EXPECT_EQ(Bytes(p.image, 0x20, 4), BigEndian(0xFFFFFFFF));
  ASSERT_EQ(p.Decode(), DecodeResult::Decoded);
  EXPECT_EQ(p.E("D1").value, "???????");
  EXPECT_EQ(p.b.map.AddressDisplayFlag[0], 0);
}

TEST(DecodeAddressStages, FailureMessages) {
  struct Case {
    const char* name;
    uint16_t protocol;
    std::function<void(ModelBuilder&)> add;
    std::string message;
    int kind = kMsgOk;
  };
  const std::vector<Case> cases = {
      {"TYPE over a byte item", kFlex,
       [](ModelBuilder& b) { b.Entry(kAddr, "TY", kTypeType, {"ID1"}, {"0"}, "", 4); },
       "Unusual Grammar Function Name'TY'"},
      {"capcode-list entry without its item", kFlex,
       [](ModelBuilder& b) { b.Entry(kAddr, "TY", kTypeType, {"NOPE"}, {"0"}, "", 4); },
       "Function 'TY':Missing ROM Map Name'NOPE'"},
      {"group field without its first item", kPocsag,
       [](ModelBuilder& b) { b.Entry(kAddr, "G", kTypeGroup, {"NOPE", "G0"}, {"ID1"}, "", 10); },
       "Function 'G':Missing ROM Map Name'NOPE'"},
      {"group field without its first reference, the key an item", kPocsag,
       [](ModelBuilder& b) { b.Entry(kAddr, "G3", kTypeGroup, {"", "G0"}, {"ID1"}, "", 10); },
       "Function 'G3':Missing ROM Map Name''"},
      {"group field without its second item", kPocsag,
       [](ModelBuilder& b) { b.Entry(kAddr, "G", kTypeGroup, {"G3", "NOPE"}, {"ID1"}, "", 10); },
       "Group 'G':Missing ROM Map Name'NOPE'"},
      {"group field over two bytes", kFlex,
       [](ModelBuilder& b) { b.Entry(kAddr, "F", kTypeFrame, {"G3", "H0"}, {}, "", 10); },
       "Group 'F':Unusual ROM Map Name'H0'"},
      {"capcode-list entry without a value buffer", kFlex,
       [](ModelBuilder& b) { b.Entry(kAddr, "TY", kTypeType, {"G0"}, {"0"}, "", 0); },
       "Unhanger Data Name 'TY'", kMsgCancel},
      {"address without a value buffer", kPocsag,
       [](ModelBuilder& b) { b.Entry(kAddr, "A9", kTypeAddress, {"ID1"}, {}, "", 0); },
       "Unhanger Data Name'A9'", kMsgCancel},
      {"address without its item", kErmes,
       [](ModelBuilder& b) { b.Entry(kAddr, "A9", kTypeAddress, {"NOPE"}, {}, "", 10); },
       "Function 'A9':Missing ROM Map Name'NOPE'"},
      {"display code without its item", kPocsag,
       [](ModelBuilder& b) { b.Entry(kAddr, "D9", kTypeAddDis, {"NOPE"}, {"ID1"}, "", 10); },
       "Function 'D9':Missing ROM Map Name'NOPE'"},
  };
  for (const auto& c : cases) {
    ModelBuilder b(c.protocol);
    b.Byte("ID1", 0, 4).Bits("G", 0x10).Bits("H", 0x11);
    // A keyword that means nothing in the capcode list is passed over, not looked up.
    b.Entry(kAddr, "NOTHING", kTypeNone, {"NOPE"}, {"1"}, "", 4);
    c.add(b);
    RomImage img;
    CodecTables tables;
    RecordingSink sink;
    EXPECT_EQ(DecodeImage(b.map, img, tables, sink), DecodeResult::Stopped) << c.name;
    EXPECT_EQ(sink.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(sink.kinds, std::vector<int>{c.kind}) << c.name;
  }
}

TEST(DecodeAddressStages, AFailureStopsTheLaterStages) {
  Pocsag p;
  p.Address("A1", kTypeAddress, "old");
  p.Group("GRP1", "H3", "H0", "ID1");
  p.b.Entry(kSlotFirstMenu, "F1", kType1Bit, {"G0"}, {"1"});
  p.b.Entry(kSlotFirstMenu, "F2", kType1Bit, {"NOPE"}, {"1"});
  const auto cw = BigEndian(PocsagAddressCodeword(1000000, 0));
  std::copy(cw.begin(), cw.end(), p.image.rom.begin());
  p.image.rom[0x10] = 0xFE;
  ASSERT_EQ(p.Decode(), DecodeResult::Stopped);
  EXPECT_EQ(p.b.At(kSlotFirstMenu, "F1").value, "0");  // converted before the failure: kept
  EXPECT_EQ(p.E("A1").value, "old");                   // stage 4 did not run
  EXPECT_EQ(p.tables.groupFrames.count, 0);            // nor stage 3
}

TEST(PocsagAddresses, Range) {
  struct Case {
    std::vector<std::string> choice;
    long lo, hi;
  };
  const Case cases[] = {
      {{"0,3000000"}, 8, 2097151}, {{}, 8, 2097151}, {{"100,2000"}, 100, 2000}, {{"-3,-2100000"}, 8, 2097151}};
  for (const auto& c : cases) {
    FunctionEntry e;
    for (auto& v : c.choice) e.choices.push_back(DataChoice{"DATA", v, kChoiceRange});
    const AddressRange r = PocsagAddressRange(e);
    EXPECT_EQ(r.lo, c.lo);
    EXPECT_EQ(r.hi, c.hi);
  }
}

TEST(PocsagAddresses, PropagateIncDec) {
  struct Case {
    int mode;
    int32_t step;
    std::string a2, a3;
  };
  const Case cases[] = {
      {kIncDecMode2, 1, "1000005", "2000005C"},  // every other address into frame 5
      {kIncDecMode1, 2, "1000003", "2000004C"},  // two Inc steps add 2
      {kIncDecMode1, 0, "1000001", "2000002c"},  // no steps: nothing moves
  };
  for (const auto& c : cases) {
    Pocsag p;
    p.Address("A1", kTypeAddress, "1234565");
    p.Address("A2", kTypeAddress, "1000001");
    p.Address("A3", kTypeAddressMa, "2000002c");
    EXPECT_EQ(PropagateIncDec(p.b.map, p.b.Ref(kAddr, "A1"), c.step, c.mode), c.step != 0);
    EXPECT_EQ(p.E("A1").value, "1234565");
    EXPECT_EQ(p.E("A2").value, c.a2);
    EXPECT_EQ(p.E("A3").value, c.a3);
  }
}

// ---------------------------------------------------------------------------------
// FLEX

struct Flex {
  ModelBuilder b{kFlex};
  RomImage image;
  CodecTables tables;
  RecordingSink sink;
  explicit Flex(bool longCapcodes = false) {
    b.map.LongCapcodes = longCapcodes;
    const int width = longCapcodes ? 6 : 3;
    for (int i = 0; i < 4; ++i) b.Byte("CAP" + std::to_string(i), static_cast<uint16_t>(i * width), static_cast<uint16_t>(width));
    b.Bits("T", 0x30).Bits("P", 0x31).Bits("F", 0x32).Byte("CD", 0x40, 5);
    for (int i = 0; i < 4; ++i) {
      b.Entry(kAddr, "C" + std::to_string(i), kTypeCapcode, {"CAP" + std::to_string(i)}, {}, "", 20);
      b.Entry(kAddr, "TY" + std::to_string(i), kTypeType, {"T" + std::to_string(i)}, {"0"}, "", 4);
    }
    b.Entry(kAddr, "PH0", kTypePhase, {"P1", "P0"}, {"0"}, "", 6);
    b.Entry(kAddr, "FR", kTypeFrame, {"F6", "F0"}, {"0"}, "", 16);
    image.areas = AreasFromMap(b.map);
    image.rom.fill(0xFF);
  }
  FunctionEntry& C(int i) { return b.At(kAddr, "C" + std::to_string(i)); }
  void Set(int i, const std::string& v) {
    C(i).value = v;
    C(i).flags = kEntryAddressSet;
  }
  EncodeResult Write() { return EncodeForWrite(b.map, image, tables, 0, sink); }
  DecodeResult Read() {
    const DecodeResult r = DecodeImage(b.map, image, tables, sink);
    if (r == DecodeResult::Decoded) DecodeFlexAddresses(b.map, tables.flex);
    return r;
  }
};

TEST(FlexAddresses, ShortAndLongPairRoundTrip) {
  Flex f;
  f.Set(0, "2101249");  // long: slots 0 and 1
  f.Set(1, "2101249");
  f.tables.flex.TYPE = {1, 1, 0, 0};
  f.Set(2, "1234567");
  f.C(3).flags = kEntryAddressUnset;
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(f.image, 0, 3), (std::vector<uint8_t>{0x01, 0x00, 0x00}));  // word 1, least significant first
  EXPECT_EQ(Bytes(f.image, 3, 3), (std::vector<uint8_t>{0xFE, 0xFF, 0x1F}));  // word 2097150
  EXPECT_EQ(Bytes(f.image, 6, 3), (std::vector<uint8_t>{0x87, 0x56, 0x13}));  // 1267335
  EXPECT_EQ(Bytes(f.image, 9, 3), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
  EXPECT_EQ(f.image.rom[0x30] & 0x0F, 0x01);  // TYPE bit on the pair's first slot only

  f.tables = CodecTables{};
  for (int i = 0; i < 4; ++i) f.C(i).value.clear();
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.tables.flex.TYPE[0], 1);
  EXPECT_EQ(f.tables.flex.TYPE[1], 1);
  EXPECT_EQ(f.C(0).value, "2101249");
  EXPECT_EQ(f.C(2).value, "1234567");
  EXPECT_EQ(f.C(2).flags, kEntryAddressSet);
  EXPECT_EQ(f.C(3).flags, kEntryAddressUnset);
}

TEST(FlexAddresses, LongCapcodeModelOwnsTwoWordsPerSlot) {
  Flex f(true);
  f.Set(0, "1234567");
  f.Set(1, "123456789");
  f.tables.flex.TYPE = {0, 2, 0, 0};
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(f.image, 0, 6), (std::vector<uint8_t>{0x87, 0x56, 0x13, 0, 0, 0}));
  const auto [w1, w2] = FlexLongWords(123456789);
  EXPECT_EQ(Bytes(f.image, 6, 6), (std::vector<uint8_t>{static_cast<uint8_t>(w1), static_cast<uint8_t>(w1 >> 8),
                                                          static_cast<uint8_t>(w1 >> 16), static_cast<uint8_t>(w2),
                                                          static_cast<uint8_t>(w2 >> 8), static_cast<uint8_t>(w2 >> 16)}));
  // The TYPE bit is stored inverted in these models.
  EXPECT_EQ(f.image.rom[0x30] & 0x03, 0x01);
  f.tables = CodecTables{};
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.tables.flex.TYPE[0], 0);
  EXPECT_EQ(f.tables.flex.TYPE[1], 2);
  EXPECT_EQ(f.C(1).value, "123456789");
}

TEST(FlexAddresses, ErasedWordsResetTheSlot) {
  Flex f;
  f.Set(0, "99");
  f.tables.flex.PHASE[0] = 3;
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);  // all 0xFF
  EXPECT_EQ(f.C(0).value, "0");
  EXPECT_EQ(f.C(0).flags, kEntryAddressUnset);
  EXPECT_EQ(f.tables.flex.PHASE[0], 1);
  EXPECT_EQ(f.tables.flex.TYPE[0], 0);
}

TEST(FlexAddresses, TypeLeftOnLastSlotStaysInsideTheWords) {
  Flex f;
  f.image.rom.fill(0);
  const uint8_t word[3] = {0x01, 0x80, 0x00};  // 32769: capcode 1
  std::copy(word, word + 3, f.image.rom.begin() + 9);
  f.image.rom[0x30] = 0x08;  // TYPE bit of slot 3, which has no partner
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.tables.flex.TYPE[3], 1);
  EXPECT_EQ(f.C(3).value, "1");  // read as the short capcode of its own word
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(f.image, 9, 3), (std::vector<uint8_t>{0x01, 0x80, 0x00}));
}

TEST(FlexAddresses, FieldsAndErrors) {
  Flex f;
  f.tables.flex.PHASE[0] = 2;
  f.tables.flex.frame = 0x55;
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(f.image.rom[0x31] & 0x03, 0x02);
  EXPECT_EQ(f.image.rom[0x32] & 0x7F, 0x55);
  f.tables = CodecTables{};
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.tables.flex.PHASE[0], 2);
  EXPECT_EQ(f.tables.flex.frame, 0x55);

  Flex bad74;
  bad74.C(2).references = {"T0"};
  bad74.b.Resolve();
  EXPECT_EQ(bad74.Write(), EncodeResult::Stopped);
  EXPECT_EQ(bad74.sink.messages, std::vector<std::string>{"ROM MAP ERROR74 !!"});
  Flex bad77;
  bad77.b.At(kAddr, "FR").references = {"F6", "CD"};
  bad77.b.Resolve();
  EXPECT_EQ(bad77.Write(), EncodeResult::Stopped);
  EXPECT_EQ(bad77.sink.messages, std::vector<std::string>{"ROM MAP ERROR77"});
  Flex keyOnly;  // the key names the entry's place, not the first end of its field
  FunctionEntry& frame = keyOnly.b.At(kAddr, "FR");
  frame.key = "F6";
  frame.references = {"", "F0"};
  keyOnly.b.Resolve();
  EXPECT_EQ(keyOnly.Write(), EncodeResult::Stopped);
  EXPECT_EQ(keyOnly.sink.messages, std::vector<std::string>{"ROM MAP ERROR77"});
}

TEST(FlexAddresses, ToneBitsThroughTheSlots) {
  Flex f;
  f.b.Entry(kAddr, "TN0", kTypeTone, {"T4"}, {"0"}, "", 4);
  f.b.Entry(kAddr, "TN1", kTypeTone, {"T5"}, {"0"}, "", 4);
  f.tables.flex.TONE[0] = 0;
  f.tables.flex.TONE[1] = 1;
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(f.b.At(kAddr, "TN0").value, "0");
  EXPECT_EQ(f.b.At(kAddr, "TN1").value, "1");
  EXPECT_EQ(f.image.rom[0x30] & 0x30, 0x20);
  f.tables = CodecTables{};
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.tables.flex.TONE[0], 0);
  EXPECT_EQ(f.tables.flex.TONE[1], 1);
}

TEST(FlexAddresses, CapcodeDisplayPacking) {
  Flex f;
  f.Set(0, "1234567");
  f.b.Entry(kAddr, "CDIS", kTypeCapDis, {"CD"}, {"CAP0"}, "", 10);
  f.b.map.addressDisplay[0] = AddressDisplaySlot{f.b.Ref(kAddr, "CDIS"), f.b.Ref(kAddr, "C0"), 0x40, 1};
  f.b.map.addressDisplayCount = 1;
  f.b.map.AddressDisplayFlag[0] = 1;
  ASSERT_EQ(f.Write(), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(f.image, 0x40, 5), (std::vector<uint8_t>{0x00, 0x01, 0x23, 0x45, 0x67}));
  ASSERT_EQ(f.Read(), DecodeResult::Decoded);
  EXPECT_EQ(f.b.At(kAddr, "CDIS").value, "0001234567");
}

// 16-slot models: a frame, group and BSC per slot; each slot's BSC becomes its
// group's BSC on reading; all come back on writing.
TEST(FlexAddresses, PerSlotFieldsOfSixteenSlotModels) {
  ModelBuilder b(kFlex);
  b.map.CapcodeE = b.map.LongCapcodes = true;
  b.Byte("CAP0", 0, 6).Byte("CAP1", 6, 6).Bits("F", 0x30).Bits("G", 0x31).Bits("H", 0x32).Bits("I", 0x33);
  b.Entry(kAddr, "C0", kTypeCapcode, {"CAP0"}, {}, "", 20);
  b.Entry(kAddr, "FR0", kTypeFrame, {"F6", "F0"}, {}, "", 8);
  b.Entry(kAddr, "GF0", kTypeGrpF, {"H1", "H0"}, {}, "", 8);
  b.Entry(kAddr, "BS0", kTypeBsc, {"H4", "H2"}, {}, "", 8);
  b.Entry(kAddr, "C1", kTypeCapcode, {"CAP1"}, {}, "", 20);
  b.Entry(kAddr, "FR1", kTypeFrame, {"G6", "G0"}, {}, "", 8);
  b.Entry(kAddr, "GF1", kTypeGrpF, {"I1", "I0"}, {}, "", 8);
  b.Entry(kAddr, "BS1", kTypeBsc, {"I4", "I2"}, {}, "", 8);
  RomImage in;
  in.areas = AreasFromMap(b.map);
  in.rom.fill(0xFF);
  const uint8_t caps[12] = {0x87, 0x56, 0x13, 0, 0, 0, 0x64, 0x80, 0x00, 0, 0, 0};  // 1267335 and 32868
  std::copy(caps, caps + 12, in.rom.begin());
  in.rom[0x30] = 0x15;  // frame 0x15
  in.rom[0x31] = 0x2A;  // frame 0x2A
  in.rom[0x32] = 0x15;  // BSC 5, group 1 (2nd)
  in.rom[0x33] = 0x0E;  // BSC 3, group 2 (Multi)
  CodecTables tables;
  RecordingSink sink;
  ASSERT_EQ(DecodeImage(b.map, in, tables, sink), DecodeResult::Decoded);
  DecodeFlexAddresses(b.map, tables.flex);
  const FlexTables& t = tables.flex;
  EXPECT_EQ(b.At(kAddr, "C0").value, "1234567");
  EXPECT_EQ(b.At(kAddr, "C1").value, "100");
  EXPECT_EQ(t.FRAME[0], 0x15);
  EXPECT_EQ(t.FRAME[1], 0x2A);
  EXPECT_EQ(t.GRP_F[0], 1);
  EXPECT_EQ(t.GRP_F[1], 2);
  EXPECT_EQ(t.BSC[0], 5);
  EXPECT_EQ(t.BSC[1], 3);
  EXPECT_EQ(t.groupBSC[1], 5);
  EXPECT_EQ(t.groupBSC[2], 3);

  RomImage out;
  ASSERT_EQ(EncodeForWrite(b.map, out, tables, 0, sink), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(out, 0, 12), Bytes(in, 0, 12));
  EXPECT_EQ(out.rom[0x30] & 0x7F, 0x15);
  EXPECT_EQ(out.rom[0x31] & 0x7F, 0x2A);
  EXPECT_EQ(out.rom[0x32] & 0x1F, 0x15);
  EXPECT_EQ(out.rom[0x33] & 0x1F, 0x0E);
  EXPECT_TRUE(sink.messages.empty());
}

TEST(FlexRules, TypeCheckAndPairs) {
  Flex f;
  f.Set(3, "2101249");
  EXPECT_EQ(CheckFlexType(f.b.map, f.tables.flex, 3, f.sink), FlexTypeResult::Long);
  // A notice that waits for a key, not a message box.
  EXPECT_EQ(f.sink.notices, std::vector<std::string>{"Cann't set long type CAPCODE ! \n HIT ANY KEY"});
  EXPECT_TRUE(f.sink.messages.empty());
  EXPECT_EQ(f.tables.flex.TYPE[3], 0);

  f.sink.messages.clear();
  f.Set(1, "2101249");
  EXPECT_EQ(CheckFlexType(f.b.map, f.tables.flex, 1, f.sink), FlexTypeResult::Long);
  EXPECT_EQ(f.tables.flex.TYPE[1], 2);
  EXPECT_EQ(f.tables.flex.TYPE[2], 2);
  EXPECT_EQ(f.C(2).flags, kEntryAddressSet);
  // Slot 0 long takes slot 1 as partner and breaks the pair 1-2.
  f.Set(0, "2101300");
  EXPECT_EQ(CheckFlexType(f.b.map, f.tables.flex, 0, f.sink), FlexTypeResult::Long);
  EXPECT_EQ(f.tables.flex.TYPE[0], 1);
  EXPECT_EQ(f.tables.flex.TYPE[1], 1);
  EXPECT_EQ(f.tables.flex.TYPE[2], 0);
  EXPECT_EQ(f.C(2).flags, kEntryAddressUnset);
  EXPECT_EQ(f.C(2).value, "");
  // A short capcode dissolves the pair.
  f.Set(0, "5");
  EXPECT_EQ(CheckFlexType(f.b.map, f.tables.flex, 0, f.sink), FlexTypeResult::PairDissolved);
  EXPECT_EQ(f.tables.flex.TYPE[1], 0);
  EXPECT_EQ(f.C(1).flags, kEntryAddressUnset);
  f.Set(0, "2050000");
  EXPECT_EQ(CheckFlexType(f.b.map, f.tables.flex, 0, f.sink), FlexTypeResult::NotCapcode);
}

TEST(FlexRules, PreparationTakesTheDefaults) {
  Flex f;
  // As loaded: DEFAULT flags, not the 10 of a set capcode.
  f.C(0).value = "1234567";
  f.C(0).flags = kEntryHasChoices | kEntryValueText;
  f.C(1).value = "2101249";
  f.C(1).flags = kEntryHasChoices | kEntryValueText;
  f.C(3).value = "77";
  f.C(3).flags = kEntryAddressUnset;  // cleared by the user: stays cleared
  f.tables.flex.TYPE[3] = 9;          // left from before: cleared
  PrepareFlexTables(f.b.map, f.tables.flex, f.sink);
  EXPECT_EQ(f.C(0).flags, kEntryAddressSet);
  EXPECT_EQ(f.C(1).flags, kEntryAddressSet);
  EXPECT_EQ(f.C(2).flags, kEntryAddressSet);  // the long capcode's partner
  EXPECT_EQ(f.C(3).flags, kEntryAddressUnset);
  EXPECT_EQ(f.tables.flex.TYPE, (std::array<uint16_t, kFlexSlotsMax>{0, 2, 2, 0}));
  EXPECT_EQ(f.tables.flex.PHASE[0], ((1234567 >> 2) & 3) + 1);
  EXPECT_EQ(f.tables.flex.PHASE[2], f.tables.flex.PHASE[1]);
  EXPECT_EQ(f.tables.flex.PHASE[3], 0);
  EXPECT_TRUE(f.sink.messages.empty());
}

TEST(FlexRules, RenumberingPairs) {
  struct Case {
    bool longCapcodes;
    std::array<uint16_t, 4> before, after;
  };
  const Case cases[] = {
      {false, {1, 0, 1, 0}, {1, 1, 3, 3}},
      {false, {0, 1, 0, 1}, {0, 2, 2, 1}},
      {true, {1, 1, 1, 1}, {1, 2, 3, 1}},
  };
  for (const auto& c : cases) {
    Flex f(c.longCapcodes);
    std::copy(c.before.begin(), c.before.end(), f.tables.flex.TYPE.begin());
    RenumberFlexTypes(f.b.map, f.tables.flex);
    EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), f.tables.flex.TYPE.begin()));
  }
}

TEST(FlexRules, PhaseFrameAndSameFrame) {
  Flex f;
  f.Set(0, "1234567");
  f.tables.flex.CapcodeLetter[0] = 'B';
  EXPECT_EQ(DerivePhase(f.b.map, f.tables.flex, 0), 1);
  EXPECT_EQ(f.tables.flex.PHASE[0], ((1234567 - 1) >> 2 & 3) + 1);
  EXPECT_EQ(DeriveFrame(f.b.map, f.tables.flex, 0, 4), (1234567 - 1) >> 4 & 127);
  f.tables.flex.PHASE[1] = 4;
  EXPECT_EQ(DerivePhase(f.b.map, f.tables.flex, 1), 0);  // no capcode: cleared
  EXPECT_EQ(f.tables.flex.PHASE[1], 0);

  const int64_t sameFrame = 1234567 + 16 * 128;
  const int64_t otherFrame = 1234567 + 16;
  f.tables.flex.CapcodeLetter[0] = 0;
  EXPECT_TRUE(SameFrameAccepted(f.b.map, f.tables.flex, 1, sameFrame, true));
  EXPECT_FALSE(SameFrameAccepted(f.b.map, f.tables.flex, 1, otherFrame, true));
  EXPECT_TRUE(SameFrameAccepted(f.b.map, f.tables.flex, 1, otherFrame, false));

  // A long pair's second slot gives no frame: slot 0 edited again has no reference.
  Flex pair;
  pair.Set(0, "2101249");
  ASSERT_EQ(CheckFlexType(pair.b.map, pair.tables.flex, 0, pair.sink), FlexTypeResult::Long);
  ASSERT_EQ(pair.C(1).flags, kEntryAddressSet);
  EXPECT_TRUE(SameFrameAccepted(pair.b.map, pair.tables.flex, 0, 1234567, true));
}

TEST(FlexRules, DefaultsCheck) {
  Flex f;
  f.Set(1, "500");
  f.C(1).choices = {DataChoice{"DATA", "1000,2000", kChoiceRange}};
  EXPECT_EQ(CheckFlexDefaults(f.b.map, f.tables.flex, f.sink), FlexDefaultsCheck::Capcode);
  EXPECT_EQ(f.sink.messages, std::vector<std::string>{"No 1 Capcode Over Flow !"});

  Flex g;
  g.Set(0, "1500");
  g.tables.flex.CapcodeLetter[0] = 'Z';  // phase 7 is out of range
  EXPECT_EQ(CheckFlexDefaults(g.b.map, g.tables.flex, g.sink), FlexDefaultsCheck::Phase);
  EXPECT_EQ(g.sink.messages, std::vector<std::string>{" No 0 Phase Over Flow !"});
  // Start-up ends the program on either.
  EXPECT_EQ(RunProtocolStartChecks(g.b.map, g.image, g.tables, 0, g.sink), StartCheckResult::Exit);
  g.tables.flex.CapcodeLetter[0] = 0;
  EXPECT_EQ(RunProtocolStartChecks(g.b.map, g.image, g.tables, 0, g.sink), StartCheckResult::Passed);
}

TEST(FlexRules, DefaultsCheckTakesEveryCapcodeRangeAndPassesOverPartners) {
  // Slots without DATA ranges; defaults arrive with their DEFAULT flags (value as text).
  using enum FlexDefaultsCheck;
  struct Case {
    int slot;
    const char* value;
    FlexDefaultsCheck result;
    const char* partnerText = "";  // a default of the next slot
  };
  const Case cases[] = {
      {1, "0", Capcode},          {1, "-1", Capcode},         {1, "2031615", Capcode}, {1, "2101248", Capcode},
      {1, "1075843073", Capcode}, {1, "1", Passed},           {1, "2031614", Passed},
      // Long defaults: slot 1 (or slot 3) is the partner and holds no number, whatever
      // text the map gave it.
      {0, "2101249", Passed},     {0, "1075843072", Passed},  {2, "123456789", Passed}, {0, "2101249", Passed, "0"},
  };
  for (const Case& c : cases) {
    Flex f;
    f.C(c.slot).value = c.value;
    f.C(c.slot).flags = kEntryValueText;
    if (*c.partnerText != '\0') {
      f.C(c.slot + 1).value = c.partnerText;
      f.C(c.slot + 1).flags = kEntryValueText;
    }
    EXPECT_EQ(CheckFlexDefaults(f.b.map, f.tables.flex, f.sink), c.result) << c.value;
    const std::vector<std::string> expected =
        c.result != Passed ? std::vector<std::string>{"No " + std::to_string(c.slot) + " Capcode Over Flow !"}
                 : std::vector<std::string>{};
    EXPECT_EQ(f.sink.messages, expected) << c.value;
    EXPECT_EQ(RunProtocolStartChecks(f.b.map, f.image, f.tables, 0, f.sink) == StartCheckResult::Exit, c.result != Passed)
        << c.value;
  }
}

// The start-up check at each end: a default at either end of its DATA range passes and
// one past is refused; phases 0 to 6 pass and 7 (letter Z) is refused. 1500 = 4 x 375,
// 375 & 3 = 3: without a letter phase D.
TEST(FlexRules, DefaultsCheckAtEachEndOfTheRangeAndThePhases) {
  using enum FlexDefaultsCheck;
  struct Case {
    const char* value;
    char letter;
    FlexDefaultsCheck result;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"999", 0, Capcode, "No 0 Capcode Over Flow !"}, {"1000", 0, Passed, nullptr},
      {"2000", 0, Passed, nullptr},                    {"2001", 0, Capcode, "No 0 Capcode Over Flow !"},
      {"1500", 0, Passed, nullptr},                    {"1500", 'U', Passed, nullptr},  // phase 1
      {"1500", 'X', Passed, nullptr},                                                  // phase 4
      {"1500", 'Y', Passed, nullptr},                                                  // phase 6, the highest kept
      {"1500", 'Z', Phase, " No 0 Phase Over Flow !"},                                 // phase 7
  };
  for (const Case& c : cases) {
    Flex f;
    f.Set(0, c.value);
    f.C(0).choices = {DataChoice{"DATA", "1000,2000", kChoiceRange}};
    f.tables.flex.CapcodeLetter[0] = c.letter;
    const std::string what = std::string(c.letter ? 1 : 0, c.letter) + c.value;
    EXPECT_EQ(CheckFlexDefaults(f.b.map, f.tables.flex, f.sink), c.result) << what;
    EXPECT_EQ(f.sink.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << what;
  }
}

TEST(FlexRules, PreparationTakesTheFrameOfTheCheckedDefaults) {
  Flex f;
  f.C(1).value = "1234583";
  f.C(1).flags = kEntryValueText;
  f.tables.flex.frame = 9;
  PrepareFlexTables(f.b.map, f.tables.flex, f.sink);
  EXPECT_EQ(f.tables.flex.frame, (1234583 >> 4) & 127);
}

TEST(FlexRules, EntryValuesOfFourSlotsKeepAnyPhase) {
  Flex f;  // PH0 follows the capcode entries; three more PHASE entries after it
  for (int i = 1; i < 4; ++i)
    f.b.Entry(kAddr, "PH" + std::to_string(i), kTypePhase, {"P1", "P0"}, {"0"}, "", 6);
  f.Set(0, "2101249");  // long: slots 0 and 1
  f.Set(2, "1234567");
  f.b.At(kAddr, "PH0").value = "6";
  f.b.At(kAddr, "PH1").value = "3";  // the partner's entry: passed over
  f.b.At(kAddr, "PH2").value = "6";
  f.b.At(kAddr, "PH3").value = "6";  // slot 3 holds no capcode
  PrepareFlexTables(f.b.map, f.tables.flex, f.sink);
  ASSERT_EQ(f.tables.flex.TYPE[1], 1);
  TakeFlexEntryValues(f.b.map, f.tables.flex);
  EXPECT_EQ(f.tables.flex.PHASE[0], 6);
  EXPECT_EQ(f.tables.flex.PHASE[1], 6);
  EXPECT_EQ(f.tables.flex.PHASE[2], 6);
}

TEST(FlexRules, EntryValuesOfSixteenSlots) {
  ModelBuilder b(kFlex);
  b.map.CapcodeE = b.map.LongCapcodes = 1;
  const char* capcodes[] = {"1234567", "1234583", ""};
  const char* frames[] = {"8", "9", ""};
  const char* bscs[] = {"3", "", "5"};
  const char* groups[] = {"1", "", "1"};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    b.Byte("CAP" + n, static_cast<uint16_t>(6 * i), 6);
    FunctionEntry& c = b.Entry(kAddr, "C" + n, kTypeCapcode, {"CAP" + n}, {}, capcodes[i], 20);
    c.flags = kEntryValueText;
    b.Entry(kAddr, "FR" + n, kTypeFrame, {}, {}, frames[i]);
    b.Entry(kAddr, "BS" + n, kTypeBsc, {}, {}, bscs[i]);
    b.Entry(kAddr, "GF" + n, kTypeGrpF, {}, {}, groups[i]);
  }
  FlexTables t;
  t.FRAME[2] = 77;
  RecordingSink sink;
  PrepareFlexTables(b.map, t, sink);
  TakeFlexEntryValues(b.map, t);
  EXPECT_EQ(t.FRAME[0], (1234567 >> 4) & 127) << "each slot's frame from its own capcode";
  EXPECT_EQ(t.FRAME[1], (1234583 >> 4) & 127);
  EXPECT_EQ(t.FRAME[2], 0);
  EXPECT_EQ(t.BSC[0], 3);
  EXPECT_EQ(t.BSC[1], 4) << "an empty BSC is 4";
  EXPECT_EQ(t.BSC[2], 5);
  EXPECT_EQ(t.GRP_F[0], 1);
  EXPECT_EQ(t.GRP_F[1], 2) << "an empty group beside a capcode is Multi";
  EXPECT_EQ(t.GRP_F[2], 0) << "a slot without capcode is in group 1st";
  // The groups' BSC from the BSC entries in order (slot 2 was still in group 2nd).
  EXPECT_EQ(t.groupBSC, (std::array<uint16_t, kFlexGroups>{4, 5, 4}));
}

TEST(FlexRules, GroupBscPropagation) {
  ModelBuilder b(kFlex);
  b.map.CapcodeE = b.map.LongCapcodes = true;
  FlexTables t;
  t.GRP_F = {0, 1, 2, 1};
  t.groupBSC = {4, 5, 6};
  PropagateGroupBsc(b.map, t);
  EXPECT_EQ(t.BSC[0], 4);
  EXPECT_EQ(t.BSC[1], 5);
  EXPECT_EQ(t.BSC[2], 6);
  EXPECT_EQ(t.BSC[3], 5);
}

// ---------------------------------------------------------------------------------
// ERMES

struct Ermes {
  ModelBuilder b{kErmes};
  RomImage image;
  CodecTables tables;
  RecordingSink sink;
  explicit Ermes(bool hd, uint16_t form = 0, int addresses = 2) {
    b.map.ErmesAddressHD = hd;
    b.map.ErmesAddressForm = form;
    for (int i = 0; i < addresses; ++i) {
      b.Byte("AD" + std::to_string(i), static_cast<uint16_t>(4 * i), 4);
      b.Entry(kAddr, "E" + std::to_string(i), kTypeAddress, {"AD" + std::to_string(i)}, {}, "", 10);
    }
    b.Bits("BT", 0x80);
    b.Entry(kAddr, "BATCH", kTypeBatch, {"BT3", "BT0"}, {}, "", 10);
    image.areas = AreasFromMap(b.map);
    image.rom.fill(0xFF);
  }
  FunctionEntry& E(int i) { return b.At(kAddr, "E" + std::to_string(i)); }
  void Set(int i, const std::string& v) {
    E(i).value = v;
    E(i).flags = kEntryAddressSet;
  }
};

TEST(ErmesAddresses, ValueParsing) {
  EXPECT_EQ(ParseErmesText("12345", false), 0x12345);
  EXPECT_EQ(ParseErmesText("0x1aB", false), 0x1AB);
  EXPECT_EQ(ParseErmesText("1ABh", false), 0x1AB);
  EXPECT_EQ(ParseErmesText("0123", true), 123);
  EXPECT_EQ(ParseErmesText("", true), 0);
  Ermes hd(true, 2);
  EXPECT_TRUE(ErmesDecimalValues(hd.b.map));
  hd.E(0).choices = {DataChoice{"DATA", "100,99999999", kChoiceRange}};
  const ErmesRange r = ErmesAddressRange(hd.b.map, hd.E(0));
  EXPECT_EQ(r.lo, 100);
  EXPECT_EQ(r.hi, kErmesAddressMax);
  Ermes std0(false);
  EXPECT_FALSE(ErmesDecimalValues(std0.b.map));
  std0.E(0).choices = {DataChoice{"DATA", "10,ff", kChoiceRange}};
  EXPECT_EQ(ErmesAddressRange(std0.b.map, std0.E(0)).hi, 0xFF);
}

TEST(ErmesAddresses, EncodeAndDecodeMultiAddress) {
  Ermes e(true, 0, 3);
  e.Set(0, "12345");
  e.Set(1, "abcd5");
  e.E(2).flags = kEntryAddressUnset;
  e.tables.ermes.SlotValid = 0b011;
  e.tables.ermes.BatchTable = {5, 5};
  ASSERT_EQ(EncodeErmesAddresses(e.b.map, e.image, e.tables.ermes, e.sink), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(e.image, 0, 4), BigEndian(0x12340 << 2));
  EXPECT_EQ(Bytes(e.image, 4, 4), BigEndian(0xABCD0 << 2));
  EXPECT_EQ(Bytes(e.image, 8, 4), BigEndian(0xFFFFFFFF));
  EXPECT_EQ(e.image.rom[0x80] & 0x0F, 5);

  e.tables = CodecTables{};
  ASSERT_EQ(DecodeImage(e.b.map, e.image, e.tables, e.sink), DecodeResult::Decoded);
  EXPECT_EQ(e.b.At(kAddr, "BATCH").value, "0X05");
  EXPECT_EQ(e.E(0).value, "012345");
  EXPECT_EQ(e.E(1).value, "0ABCD5");
  EXPECT_EQ(e.E(2).value, "");
  EXPECT_EQ(e.E(2).flags, kEntryAddressUnset);
  EXPECT_EQ(e.tables.ermes.SlotValid, 0b011);
}

TEST(ErmesAddresses, DecodeSlotsStopAtTwelve) {
  Ermes e(true, 0, 13);
  e.image.rom.fill(0);
  e.image.rom[0x80] = 0x03;  // batch
  e.image.rom[4 * 3] = 0x01;      // address 4: bit 24 (not shifted) and
  e.image.rom[4 * 3 + 1] = 0x40;  // bit 22 set: no address
  ASSERT_EQ(DecodeImage(e.b.map, e.image, e.tables, e.sink), DecodeResult::Decoded);
  EXPECT_EQ(e.E(3).flags, kEntryAddressUnset);
  EXPECT_EQ(e.E(0).value, "000003");
  EXPECT_EQ(e.E(12).flags, kEntryAddressSet);
  EXPECT_EQ(e.tables.ermes.SlotValid, 0x0FFF & ~(1u << 3));  // eleventh and twelfth set, no thirteenth
}

TEST(ErmesAddresses, DecodedWords) {
  struct Case {
    bool hd;
    uint16_t form;
    uint32_t word;
    uint16_t flags;
    std::string value;
  };
  const Case cases[] = {
      {true, 0, 0x12340u << 2, kEntryAddressSet, "012346"},   // shifted back, batch 6 from the BATCH field
      {true, 2, 0x12340u << 2, kEntryAddressSet, "0074566"},  // the same in decimal
      {true, 0, 0x01012345u, kEntryAddressSet, "1012345"},    // bit 24 set: taken as it stands
      {true, 0, 0x00C00000u, kEntryAddressSet, "300006"},     // bits 22, 23 tested after the shift
      {true, 0, 0x01C00000u, kEntryAddressUnset, ""},         // not shifted: bits 22, 23 say no address
      {true, 0, 0xFFFFFFFFu, kEntryAddressUnset, ""},
      {false, 0, 0x00123456u, kEntryAddressSet, "123456"},    // no shift, no batch
      {false, 0, 0x00800001u, kEntryAddressUnset, ""},        // bit 23
      {false, 0, 0xFFFFFFFFu, kEntryAddressUnset, ""},
  };
  for (const auto& c : cases) {
    Ermes e(c.hd, c.form, 1);
    e.image.rom[0x80] = 0xF6;  // BATCH 6
    const auto w = BigEndian(c.word);
    std::copy(w.begin(), w.end(), e.image.rom.begin());
    e.E(0).value = "old";
    ASSERT_EQ(DecodeImage(e.b.map, e.image, e.tables, e.sink), DecodeResult::Decoded);
    EXPECT_EQ(e.E(0).flags, c.flags) << std::hex << c.word;
    EXPECT_EQ(e.E(0).value, c.value) << std::hex << c.word;
  }
}

TEST(ErmesAddresses, ValueFormsOfMultiAddressModels) {
  struct Case {
    uint16_t form;
    std::string typed;
    bool checked;   // the start check has validated the slot: its batch goes into the BATCH field
    uint32_t word;  // the address word written
    int batch;      // the BATCH field written
    std::string decoded;
  };
  const Case cases[] = {
      // The batch bits come from the BATCH field: 0 without a valid slot.
      {0, "100011", false, 0x100010u << 2, 0, "100010"},
      {1, "100011", false, 0x100010u << 2, 0, "100010"},
      {2, "1048593", false, 0x100010u << 2, 0, "1048592"},
      {4, "1048593", false, 0x100010u << 2, 0, "1048592"},
      // Batches 0, 7, 8 and F: the word is the address without them, 0x2ABC0 << 2 = 0xAAF00.
      {0, "2abc0", true, 0xAAF00u, 0x0, "02ABC0"},
      {0, "2abc7", true, 0xAAF00u, 0x7, "02ABC7"},
      {1, "2abc8", true, 0xAAF00u, 0x8, "02ABC8"},
      {1, "2abcf", true, 0xAAF00u, 0xF, "02ABCF"},
      // Decimal: 700000 = 0xAAE60 (batch 0), 0xAAE60 << 2 = 0x2AB980.
      {2, "700000", true, 0x2AB980u, 0x0, "0700000"},
      {2, "700007", true, 0x2AB980u, 0x7, "0700007"},
      {4, "700008", true, 0x2AB980u, 0x8, "0700008"},
      {4, "700015", true, 0x2AB980u, 0xF, "0700015"},
      // The highest address, 4194303 = 0x3FFFFF, in batch F.
      {0, "3fffff", true, 0xFFFFC0u, 0xF, "3FFFFF"},
      {2, "4194303", true, 0xFFFFC0u, 0xF, "4194303"},
  };
  for (const auto& c : cases) {
    Ermes e(true, c.form);
    e.Set(0, c.typed);
    if (c.checked) {
      ASSERT_EQ(CheckErmesAddresses(e.b.map, e.tables.ermes, e.sink), MapCheck::Passed) << c.typed;
    }
    ASSERT_EQ(EncodeForWrite(e.b.map, e.image, e.tables, 0, e.sink), EncodeResult::Encoded);
    EXPECT_EQ(Bytes(e.image, 0, 4), BigEndian(c.word)) << c.form << " " << c.typed;
    EXPECT_EQ(e.image.rom[0x80] & 0x0F, c.batch) << c.form << " " << c.typed;
    e.E(0).value.clear();
    e.tables = CodecTables{};
    ASSERT_EQ(DecodeImage(e.b.map, e.image, e.tables, e.sink), DecodeResult::Decoded);
    EXPECT_EQ(e.E(0).value, c.decoded) << c.form << " " << c.typed;
    EXPECT_EQ(e.tables.ermes.BatchTable[0], c.batch) << c.form << " " << c.typed;
  }
}

TEST(ErmesAddresses, StartCheck) {
  struct Case {
    std::vector<std::string> values;
    std::string range;
    std::string message;
    uint16_t form = 0;
  };
  const std::vector<Case> cases = {
      {{"100001", "200001"}, "", ""},
      {{"100001", "200002"}, "", "Batch No. is Mismatch !!"},
      {{"100001", "300001"}, "0,200000", "No 2 Address Over Flow !"},
      // Batches that differ in their highest bit only, and the ends of the batch range.
      {{"100000", "200000"}, "", ""},
      {{"100008", "200000"}, "", "Batch No. is Mismatch !!"},
      {{"100007", "20000f"}, "", "Batch No. is Mismatch !!"},
      {{"10000f", "3fffff"}, "", ""},
      {{"100008", "200008"}, "", "", 1},
      // Decimal: 700000 is in batch 0, 4194303 (the highest address) in batch F.
      {{"700008", "700000"}, "", "Batch No. is Mismatch !!", 2},
      {{"700015", "4194303"}, "", "", 2},
      {{"700007", "700015"}, "", "Batch No. is Mismatch !!", 4},
      // The ends of a range: its lowest and highest addresses pass, one past either does not.
      {{"100001", "100001"}, "100001,200001", ""},
      {{"100001", "200001"}, "100001,200001", ""},
      {{"100001", "100000"}, "100001,200001", "No 2 Address Over Flow !"},
      {{"100001", "200002"}, "100001,200001", "No 2 Address Over Flow !"},
      {{"700000", "800000"}, "700000,800000", "", 2},
      {{"700000", "800001"}, "700000,800000", "No 2 Address Over Flow !", 2},
      {{"700000", "699999"}, "700000,800000", "No 2 Address Over Flow !", 2},
  };
  for (const auto& c : cases) {
    Ermes e(true, c.form);
    for (size_t i = 0; i < c.values.size(); ++i) e.Set(static_cast<int>(i), c.values[i]);
    if (!c.range.empty()) e.E(1).choices = {DataChoice{"DATA", c.range, kChoiceRange}};
    e.tables.ermes.SlotValid = 0x800;  // left from an earlier image: not taken as reference
    const StartCheckResult r = RunProtocolStartChecks(e.b.map, e.image, e.tables, 0, e.sink);
    EXPECT_EQ(r, c.message.empty() ? StartCheckResult::Passed : StartCheckResult::Exit) << c.message << " " << c.values[1];
    EXPECT_EQ(e.sink.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  Ermes plain(false);
  plain.Set(0, "100001");
  plain.Set(1, "200002");
  EXPECT_EQ(CheckErmesAddresses(plain.b.map, plain.tables.ermes, plain.sink), MapCheck::Passed);  // only multi-address models
}

TEST(ErmesAddresses, EncodeErrorsAndBasicBatch) {
  Ermes e(false);
  e.Set(0, "100007");
  e.Set(1, "200007");
  ASSERT_EQ(EncodeErmesAddresses(e.b.map, e.image, e.tables.ermes, e.sink), EncodeResult::Encoded);
  EXPECT_EQ(Bytes(e.image, 0, 4), BigEndian(0x100007));
  EXPECT_EQ(e.image.rom[0x80] & 0x0F, 7);  // the batch of the basic address

  // A BATCH entry listed before the addresses: the batch is still the basic address's,
  // and the addresses after it are written.
  Ermes first(false, 0, 0);
  for (int i = 0; i < 2; ++i) {
    first.b.Byte("AD" + std::to_string(i), static_cast<uint16_t>(4 * i), 4);
    first.b.Entry(kAddr, "E" + std::to_string(i), kTypeAddress, {"AD" + std::to_string(i)}, {}, "", 10);
  }
  first.Set(0, "100003");
  first.Set(1, "200003");
  ASSERT_EQ(EncodeErmesAddresses(first.b.map, first.image, first.tables.ermes, first.sink), EncodeResult::Encoded);
  EXPECT_EQ(first.image.rom[0x80] & 0x0F, 3);
  EXPECT_EQ(Bytes(first.image, 0, 4), BigEndian(0x100003));
  EXPECT_EQ(Bytes(first.image, 4, 4), BigEndian(0x200003));

  Ermes noItem(false);
  noItem.b.At(kAddr, "E1").references = {"BT0"};  // an address over a bit item
  noItem.b.Resolve();
  EXPECT_EQ(EncodeErmesAddresses(noItem.b.map, noItem.image, noItem.tables.ermes, noItem.sink), EncodeResult::Stopped);
  EXPECT_EQ(noItem.sink.messages, std::vector<std::string>{"ROM MAP ERROR74 !!"});

  Ermes bad(false);
  bad.b.At(kAddr, "BATCH").references = {"BT3", "AD0"};
  bad.b.Resolve();
  EXPECT_EQ(EncodeErmesAddresses(bad.b.map, bad.image, bad.tables.ermes, bad.sink), EncodeResult::Stopped);
  EXPECT_EQ(bad.sink.messages, std::vector<std::string>{"ROM MAP ERROR74 !!"});
  Ermes two(false);
  two.b.Bits("BU", 0x81);
  two.b.At(kAddr, "BATCH").references = {"BT3", "BU0"};
  two.b.Resolve();
  EXPECT_EQ(EncodeErmesAddresses(two.b.map, two.image, two.tables.ermes, two.sink), EncodeResult::Stopped);
  EXPECT_EQ(two.sink.messages, std::vector<std::string>{"Address 'BATCH':Unusual ROM Map Name'BU0'"});
}

}  // namespace
}  // namespace korv
