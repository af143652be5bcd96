#pragma once
// A session over a cell screen with scripted keys and a ROM map given as plain text,
// for the main-screen tests. Every key read keeps a copy of the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/kit/session.h"
#include "app/main/main_screen.h"
#include "model/codec/decode.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/clock.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace korv::test {

// The stored form of a plain ROM map: every line through the character substitution.
inline std::string StoredMap(std::string_view plain) {
  std::istringstream in{std::string(plain)};
  std::string out, line;
  while (std::getline(in, line)) {
    ScrambleLine(line);
    out += line;
    out += "\r\n";
  }
  return out;
}

// The plain text of a stored map file (an example of the source tree).
inline std::string PlainExample(std::string_view name) {
  std::ifstream in(std::string(KORV_SOURCE_DIR) + "/examples/" + std::string(name), std::ios::binary);
  std::string out, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    UnscrambleLine(line);
    out += line;
    out += "\n";
  }
  return out;
}

// The sections every test map shares: a POCSAG model with three address items, a
// group field and a 24-bit counter field.
inline constexpr std::string_view kMapHead = R"([SYSTEM]
PAGING_SYSTEM:POCSAG
[MODEL_NAME]
TESTPAGER,0x21
[PROTOCOL]
BIT_RATE:9600
PARITY:NONE
DATA_BIT:8
STOP_BIT:1
[ROM_AREA]
ROM_AREA:0,0x1FF
FUNCTION_AREA:0,0x7F
[ROM_MAP]
0x00,0x03:ID1
0x04,0x07:ID2
0x08,0x0B:ID3
0x0C,0x0F:ID4
0x10:G3,G2,G1,G0
0x11:H3,H2,H1,H0
0x20:,,,,,,,CL
0x22:CH,,,,,,,
0x30,0x33:DS1
0x40,0x47:NM1
0x48:,,,,,,B1,B0
)";

struct ScreenRig {
  // `options` stand for -D and -H; the map may change them as it loads (the session keeps
  // what the reader left).
  explicit ScreenRig(const std::string& plain, bool onLine = true, RomMapOptions options = {}) {
    session.run.romMapPath = "/maps/TEST.ROM";
    session.run.onLine = onLine ? 1 : 0;
    RecordingSink sink;
    const MapLoad loaded = LoadRomMapBytes(StoredMap(plain), "TEST.ROM", options, sink, map);
    session.mapOptions = options;
    if (loaded != MapLoad::Loaded) {
      std::string all;
      for (const auto& m : sink.messages) all += m + "\n";
      ADD_FAILURE() << "test map did not load:\n" << all;
    }
    image.areas = AreasFromMap(map);
    session.run.multiGroup = MultiGroupEnabled(map);
  }

  void Keys(std::initializer_list<uint16_t> codes) {
    for (auto c : codes) keys.script.Push(c);
  }
  void Type(std::string_view text) { keys.script.PushText(text); }
  std::string Row(int y, int x = 0, int n = kScreenCols) const { return screen.Row(y, x, n); }
  uint8_t Attr(int x, int y) const { return screen.At(x, y).attr; }
  // The first screen seen at a key read that showed `text`; null when none did.
  const CellScreen* FirstShowing(std::string_view text) const {
    for (const CellScreen& s : keys.snaps)
      for (int y = 0; y < kScreenRows; ++y)
        if (s.Row(y).find(text) != std::string::npos) return &s;
    return nullptr;
  }
  // Whether any screen seen at a key read showed `text` on row y.
  bool EverShown(std::string_view text) const { return FirstShowing(text) != nullptr; }
  // The screen as the last key was asked for, for failure messages.
  std::string LastScreen() const {
    std::string all;
    if (keys.snaps.empty()) return all;
    for (int y = 0; y < kScreenRows; ++y) all += keys.snaps.back().Row(y) + "\n";
    return all;
  }
  FunctionEntry& Entry(int slot, std::string_view key) {
    EntryRef ref = FindEntryInSlot(map, slot, key);
    EXPECT_TRUE(ref.valid()) << key;
    return *EntryAt(map, ref);
  }
  FunctionEntry& Address(std::string_view key) { return Entry(kSlotAddress, key); }
  uint32_t Word(int at) const {
    return (uint32_t{image.rom[at]} << 24) | (uint32_t{image.rom[at + 1]} << 16) | (uint32_t{image.rom[at + 2]} << 8) |
           image.rom[at + 3];
  }

  CellScreen screen;
  SnapshotKeys keys{screen};
  Ui ui{screen, keys};
  VirtualClock clock;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session{ui, clock, map, image, codec};
  ScreenContext context;
};

}  // namespace korv::test
