// Every example map: random images through decode and encode, and the all-erased
// image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/ermes/ermes_addresses.h"
#include "model/image/bit_walk.h"
#include "model/image/codec_items.h"
#include "model/lint/start_checks.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/sink.h"
#include "tests/model/codec/model_builder.h"

namespace korv {
namespace {

std::vector<std::string> ExampleMaps() {
  std::vector<std::string> paths;
  for (const auto& f : std::filesystem::directory_iterator(KORV_SOURCE_DIR "/examples")) {
    if (f.path().extension() == ".ROM") paths.push_back(f.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

RomMap Load(const std::string& path) {
  RomMap map;
  RomMapOptions options;
  RecordingSink sink;
  EXPECT_EQ(LoadRomMap(path, options, sink, map), MapLoad::Loaded) << path << ": " << (sink.messages.empty() ? "" : sink.messages[0]);
  return map;
}

using BitSet = std::set<std::pair<int, int>>;  // (byte, bit)

const RomMapItem* Item(const RomMap& map, std::string_view name) {
  const int i = name.empty() ? -1 : FindItem(map, name);
  return i < 0 ? nullptr : &map.items[static_cast<size_t>(i)];
}

void AddWalk(BitSet& bits, const BitWalk& w, int count) {
  for (int i = 0; i < std::min(count, w.length); ++i) bits.insert({w.At(i).byte, w.At(i).bit});
}

// The bits an entry's value is laid over and that decode -> encode must give back,
// or nothing for an entry whose bits the codec's own rules change:
// - an entry of a function list without DATA choices is not decoded; it is written
//   from its value text;
// - an NBYTE that decodes as unset (first byte 0xFF) is written all 0xFF, and one
//   whose bytes are all 0x00 is written as unset too;
// - a 4BIT digit without a character in its rule empties the text, which is then
//   written with the fill digit;
// - FREQUENCY and FREQ_DIS entries: the display digits are written from the
//   frequency text that the read rebuilds from the counters.
BitSet ReproducedBits(const RomMap& map, const FunctionEntry& e, bool functionList, const RomImage& before,
                      const std::string& decodedValue) {
  BitSet bits;
  if (functionList && e.choices.empty()) return bits;
  const RomMapItem* a = Item(map, EntryItemName(e));
  if (!a) return bits;
  const RomMapItem* b = e.references.size() > 1 ? Item(map, e.references[1]) : nullptr;
  auto walk = [&](WalkOrder order) { return b ? WalkBetween({a->address, a->bit}, {b->address, b->bit}, order) : std::nullopt; };
  switch (e.type) {
    case kType1Bit: bits.insert({a->address, a->bit}); break;
    case kTypeNBit:
    case kTypeBBit:
      if (b) for (int bit = std::min(a->bit, b->bit); bit <= std::max(a->bit, b->bit); ++bit) bits.insert({a->address, bit});
      break;
    case kTypeGBit:
      for (size_t k = 0; k < std::max<size_t>(e.references.size(), 1); ++k) {
        if (const RomMapItem* it = Item(map, k == 0 ? EntryItemName(e) : std::string_view(e.references[k])))
          bits.insert({it->address, it->bit});
      }
      break;
    case kType1Byte:
      for (int bit = 0; bit < 8; ++bit) bits.insert({a->address, bit});
      break;
    case kTypeNByte:
    case kTypeNByteNull: {
      bool allZero = true;
      for (int i = 0; i < a->count; ++i) allZero = allZero && before.rom[static_cast<size_t>(a->address + i)] == 0;
      if (before.rom[a->address] == 0xFF || allZero) break;
      for (int i = 0; i < a->count; ++i)
        for (int bit = 0; bit < 8; ++bit) bits.insert({a->address + i, bit});
      break;
    }
    case kTypeMBitL: case kTypeFreqCountL: case kTypeFreqRefL:
      if (auto w = walk(WalkOrder::Ascending)) AddWalk(bits, *w, w->length);
      break;
    case kTypeMBitM: case kTypeFreqCountM: case kTypeFreqRefM: case kTypeFreqCountF: case kTypeFreqCountA:
    case kTypeFreqRefF:
      if (auto w = walk(WalkOrder::Descending)) AddWalk(bits, *w, w->length);
      break;
    case kType4Bit:
      if (decodedValue.empty() && !e.choices.empty()) break;
      if (auto w = walk(WalkOrder::Descending)) AddWalk(bits, *w, e.valueLength * 4);
      break;
    default: break;
  }
  return bits;
}

struct Pass {
  RomImage out;
  DecodeResult decoded = DecodeResult::Stopped;
  EncodeResult encoded = EncodeResult::Stopped;
  std::vector<std::string> messages;
};

Pass DecodeEncode(RomMap& map, CodecTables& tables, const RomImage& in) {
  Pass p;
  RecordingSink sink;
  p.decoded = DecodeImage(map, in, tables, sink);
  if (p.decoded == DecodeResult::Decoded && map.protocol == kFlex) DecodeFlexAddresses(map, tables.flex);
  p.encoded = EncodeForWrite(map, p.out, tables, MultiGroupEnabled(map), sink);
  p.messages = sink.messages;
  return p;
}

RomImage RandomImage(const RomMap& map, std::mt19937& rng) {
  RomImage img;
  img.areas = AreasFromMap(map);
  for (auto& b : img.rom) b = static_cast<uint8_t>(rng());
  // Erased bytes and zero bytes are common in real images.
  for (int i = 0; i < 64; ++i) img.rom[rng() % kRomSize] = (rng() & 1) ? 0xFF : 0x00;
  return img;
}

class ExampleMap : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleMap, DecodeThenEncodeGivesTheCoveredBitsBack) {
  const RomMap loaded = Load(GetParam());
  std::mt19937 rng(0x5EED);
  std::set<std::string> checkedEntries;  // the entries whose bits were compared
  for (int round = 0; round < 200; ++round) {
    RomMap map = loaded;
    CodecTables tables;
    const RomImage in = RandomImage(map, rng);
    Pass first = DecodeEncode(map, tables, in);
    ASSERT_EQ(first.decoded, DecodeResult::Decoded) << round << " " << (first.messages.empty() ? "" : first.messages[0]);
    ASSERT_EQ(first.encoded, EncodeResult::Encoded) << round << " " << (first.messages.empty() ? "" : first.messages[0]);
    for (int slot = kSlotFirstMenu; slot <= kSlotFrequency; ++slot) {
      const FunctionSection& s = map.sections[static_cast<size_t>(slot)];
      if (s.kind != kSlotKindListed) continue;
      for (const FunctionEntry& e : s.entries) {
        const BitSet covered = ReproducedBits(map, e, slot != kSlotFrequency, in, e.value);
        if (!covered.empty()) checkedEntries.insert(e.key);
        for (auto [byte, bit] : covered) {
          EXPECT_EQ(ReadBit(first.out, {byte, bit}), ReadBit(in, {byte, bit}))
              << GetParam() << " round " << round << " " << e.key << " @" << byte << "." << bit;
        }
      }
    }

    // What one pass wrote is what the codec keeps: addresses, groups, capcode words
    // and fields included.
    Pass second = DecodeEncode(map, tables, first.out);
    ASSERT_EQ(second.decoded, DecodeResult::Decoded);
    ASSERT_EQ(second.encoded, EncodeResult::Encoded);
    Pass third = DecodeEncode(map, tables, second.out);
    ASSERT_EQ(third.encoded, EncodeResult::Encoded);
    EXPECT_EQ(third.out.rom, second.out.rom) << GetParam() << " round " << round;
  }
  // Every entry that the decoder reads from the image was compared in some round.
  for (int slot = kSlotFirstMenu; slot <= kSlotFrequency; ++slot) {
    const FunctionSection& s = loaded.sections[static_cast<size_t>(slot)];
    if (s.kind != kSlotKindListed) continue;
    for (const FunctionEntry& e : s.entries) {
      const bool read = (slot == kSlotFrequency || !e.choices.empty()) && LayoutOf(e.type) &&
                        LayoutOf(e.type)->layout != ValueLayout::Display;
      if (read) {
        EXPECT_TRUE(checkedEntries.count(e.key)) << GetParam() << " " << e.key;
      }
    }
  }
}

TEST_P(ExampleMap, ErasedImage) {
  RomMap map = Load(GetParam());
  CodecTables tables;
  RomImage img;
  img.areas = AreasFromMap(map);
  img.rom.fill(0xFF);
  RecordingSink sink;
  ASSERT_EQ(DecodeImage(map, img, tables, sink), DecodeResult::Decoded);
  if (map.protocol == kFlex) DecodeFlexAddresses(map, tables.flex);
  size_t displays = 0;
  for (int slot = kSlotAddress; slot <= kSlotFrequency; ++slot) {
    if (map.sections[static_cast<size_t>(slot)].kind != kSlotKindListed) continue;
    for (const FunctionEntry& e : map.sections[static_cast<size_t>(slot)].entries) {
      const bool decoded = slot == kSlotFrequency || slot == kSlotAddress || !e.choices.empty();
      if (!decoded) continue;
      switch (e.type) {
        case kType1Bit: EXPECT_EQ(e.value, "1") << e.key; break;
        case kTypeFreqCountL: case kTypeFreqCountM: case kTypeFreqRefL: case kTypeFreqRefM:
        case kTypeFreqCountF: case kTypeFreqCountA: case kTypeFreqRefF:
          EXPECT_EQ(e.value, "") << e.key;
          break;
        case kTypeNByte: case kTypeNByteNull:
          EXPECT_TRUE(e.flags & kEntryValueEmptied) << e.key;
          EXPECT_EQ(e.value, std::string(e.valueLength, '\xFF')) << e.key;
          break;
        case kTypeFreqDis: EXPECT_EQ(e.value, "???????") << e.key; break;
        case kTypeAddDis: EXPECT_EQ(map.AddressDisplayFlag[displays++], 0) << e.key; break;
        case kTypeAddress: case kTypeAddressMa: case kTypeCapcode:
          EXPECT_EQ(e.flags, kEntryAddressUnset) << e.key;
          break;
        default: break;
      }
    }
  }
  for (uint16_t state : map.FrequencyDisplayState) EXPECT_EQ(state & ~1u, 0u);
}

TEST_P(ExampleMap, DefaultsSurviveAWriteAndARead) {
  RomMap map = Load(GetParam());
  const RomMap defaults = map;
  CodecTables tables;
  RomImage img;
  RecordingSink sink;
  // As at start-up: the protocol check runs on the defaults before any write.
  ASSERT_EQ(RunProtocolStartChecks(map, img, tables, MultiGroupEnabled(map), sink), StartCheckResult::Passed);
  ASSERT_EQ(EncodeForWrite(map, img, tables, MultiGroupEnabled(map), sink), EncodeResult::Encoded)
      << (sink.messages.empty() ? "" : sink.messages[0]);
  ASSERT_EQ(DecodeReceivedImage(map, img, tables, sink), DecodeResult::Decoded) << (sink.messages.empty() ? "" : sink.messages[0]);
  for (int slot = kSlotAddress; slot <= kSlotFrequency; ++slot) {
    const auto& now = map.sections[static_cast<size_t>(slot)].entries;
    const auto& was = defaults.sections[static_cast<size_t>(slot)].entries;
    for (size_t i = 0; i < now.size(); ++i) {
      const FunctionEntry& e = now[i];
      // Address texts come back in the decoder's own form (zero-padded); numbers of
      // NBIT/1BYTE come back in the decoder's radix; both are compared as numbers.
      if (e.type == kTypeAddress || e.type == kTypeAddressMa || e.type == kTypeCapcode) {
        // A default capcode arrives with its DEFAULT flags; the start check sets 10.
        const bool wasSet = was[i].flags == kEntryAddressSet || (map.protocol == kFlex && was[i].flags != 0 &&
                                                                 !was[i].value.empty());
        EXPECT_EQ(e.flags == kEntryAddressSet, wasSet) << e.key;
        if (e.flags == kEntryAddressSet) {
          EXPECT_EQ(std::stol(e.value, nullptr, map.protocol == kErmes && !ErmesDecimalValues(map) ? 16 : 10),
                    std::stol(was[i].value, nullptr, map.protocol == kErmes && !ErmesDecimalValues(map) ? 16 : 10))
              << e.key;
        }
        if (e.type == kTypeAddressMa && e.flags == kEntryAddressSet) {
          EXPECT_EQ(e.value.back(), was[i].value.back()) << e.key;
        }
      } else if (e.type == kTypeNBit || e.type == kType1Byte) {
        long x = 0, y = 0;
        ParseIntegerLiteral(e.value, x);
        ParseIntegerLiteral(was[i].value, y);
        EXPECT_EQ(x, y) << e.key;
      } else if (e.type == kType1Bit || e.type == kTypeGBit || e.type == kTypeMBitL || e.type == kTypeMBitM ||
                 e.type == kTypeBBit || e.type == kType4Bit || e.type == kTypeFreqCountL ||
                 e.type == kTypeFreqCountM || e.type == kTypeFreqRefL || e.type == kTypeFreqRefM) {
        EXPECT_EQ(e.value, was[i].value) << e.key;
      } else if (e.type == kTypeNByte || e.type == kTypeNByteNull) {
        std::string want = was[i].value;
        want.resize(e.valueLength, '\0');
        EXPECT_EQ(e.value.substr(0, e.valueLength), want.substr(0, e.valueLength)) << e.key;
      }
    }
  }
}

std::string MapName(const ::testing::TestParamInfo<std::string>& p) {
  return std::filesystem::path(p.param).stem().string();
}
INSTANTIATE_TEST_SUITE_P(Examples, ExampleMap, ::testing::ValuesIn(ExampleMaps()), MapName);

// The password's image bytes, as the sample maps place them (each map text read by
// hand): HERON, KESTREL and MERLIN keep [PASSWORD] in PWD at 0x03C..0x03F, the other
// maps have no [PASSWORD] section.
TEST(PasswordImageBytes, WhereTheSampleMapsKeepThePassword) {
  const std::vector<uint16_t> pwd = {0x03C, 0x03D, 0x03E, 0x03F};
  const struct {
    const char* map;
    std::vector<uint16_t> bytes;
  } cases[] = {{"HERON.ROM", pwd}, {"KESTREL.ROM", pwd}, {"MERLIN.ROM", pwd},
               {"AVOCET.ROM", {}}, {"OSPREY.ROM", {}},   {"PLOVER.ROM", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    EXPECT_EQ(PasswordImageBytes(Load(std::string(KORV_SOURCE_DIR "/examples/") + c.map)), c.bytes);
  }
}

// Entries of other forms: a walk between two bit items covers the bytes between them,
// a name the map lacks adds nothing, an item running past the image is cut at its end,
// and entries of other sections are no password.
TEST(PasswordImageBytes, EveryByteOfEveryPasswordEntryInsideTheImage) {
  test::ModelBuilder b;
  b.Bit("LOW", 0x010, 7).Bit("HIGH", 0x012, 0).Byte("TAIL", 0x1FE, 4).Byte("OTHER", 0x020, 2);
  auto password = [&](const std::string& key, std::vector<std::string> refs) {
    b.Entry(kSlotFirstMenu, key, kTypeNBit, std::move(refs)).sectionCode = kSecPassword;
  };
  password("WALK", {"LOW", "HIGH"});
  password("GONE", {"MISSING"});
  password("END", {"TAIL"});
  b.Entry(kSlotFirstMenu, "PLAIN", kTypeNByte, {"OTHER"});
  EXPECT_EQ(PasswordImageBytes(b.map), (std::vector<uint16_t>{0x010, 0x011, 0x012, 0x1FE, 0x1FF}));
}

}  // namespace
}  // namespace korv
