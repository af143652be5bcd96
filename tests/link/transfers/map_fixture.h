#pragma once
// A small POCSAG map for the transfers: ROM_AREA 0x00..0x7F, function area
// 0x20..0x2F, user area 0x40..0x4F, preset messages 0x50..0x70 (each optional).
#include <string>
#include <string_view>
#include <vector>

#include "model/codec/decode.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/sink.h"

namespace korv::test {

struct MapAreas {
  bool function = true;
  bool user = true;
  bool preform = true;
};

inline std::string TestMapText(MapAreas areas = {}) {
  std::string text =
      "[SYSTEM]\n"
      "PAGING_SYSTEM:POCSAG\n"
      "[MODEL_NAME]\n"
      "\"TESTPAGER\",0x31\n"
      "[PROTOCOL]\n"
      "BIT_RATE:9600\n"
      "PARITY:NONE\n"
      "DATA_BIT:8\n"
      "STOP_BIT:1\n"
      "[ROM_AREA]\n"
      "ROM_AREA:0x00,0x7F\n";
  if (areas.function) text += "FUNCTION_AREA:0x20,0x2F\n";
  if (areas.user) text += "USER_AREA:0x40,0x4F\n";
  if (areas.preform) text += "PREFORM_AREA:0x50,0x70\n";
  text +=
      "[ROM_MAP]\n"
      "0x21:TONE_LEVEL\n"
      "0x22:F7,F6,F5,F4,F3,F2,F1,F0\n"
      "0x40:USER_BYTE\n"
      "0x50,0x57:MSG1\n";
  if (areas.function)
    text +=
        ";@W \"System\"\n"
        "[SYSTEM_FUNCTION]\n"
        "TONE_LEVEL:\"Tone level\",1BYTE\n"
        "LOW:0x01\n"
        "HIGH:0x0F\n"
        "DEFAULT:0x01\n"
        "END\n"
        "VIBRATE:\"Vibrate\",1BIT,F0\n"
        "ON:1\n"
        "OFF:0\n"
        "DEFAULT:1\n"
        "END\n";
  if (areas.user)
    text +=
        ";@W \"User\"\n"
        "[USER_FUNCTION]\n"
        "USER_BYTE:\"User byte\",1BYTE\n"
        "A:0x05\n"
        "B:0x06\n"
        "DEFAULT:0x05\n"
        "END\n";
  if (areas.preform)
    text +=
        ";@W \"Messages\"\n"
        "[PREFORM_MESSAGE]\n"
        "MSG1:\"Message 1\",NBYTE\n"
        "TEXT:\"HELLO\"\n"
        "DEFAULT:\"HELLO\"\n"
        "END\n";
  return text;
}

// The map as it is stored on disk: every line scrambled.
inline std::string StoredMap(std::string_view plain) {
  std::string out;
  size_t start = 0;
  while (start < plain.size()) {
    size_t nl = plain.find('\n', start);
    std::string line(plain.substr(start, nl - start));
    ScrambleLine(line);
    out += line;
    out += "\r\n";
    start = nl + 1;
  }
  return out;
}

inline bool LoadTestMap(RomMap& map, MessageSink& sink, MapAreas areas = {}) {
  RomMapOptions options;
  options.defaultPassword = "0000";
  return LoadRomMapBytes(StoredMap(TestMapText(areas)), "TEST.ROM", options, sink, map) == MapLoad::Loaded;
}

// Every value text of every section, in order.
inline std::vector<std::string> AllValues(const RomMap& map) {
  std::vector<std::string> values;
  for (const FunctionSection& section : map.sections)
    for (const FunctionEntry& e : section.entries) values.push_back(e.value);
  return values;
}

}  // namespace korv::test
