#pragma once
// Loading ROM map text written in plain form, as a map author writes it.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv::test {

inline std::string Scrambled(std::string_view plain) {
  std::string stored(plain);
  ScrambleLine(stored);
  return stored;
}

struct Loaded {
  RomMap map;
  RecordingSink sink;
  RomMapOptions options;
  MapLoad result = MapLoad::Failed;
};

inline bool HoldsNoCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         }) != text.end();
}

// A grammar fixture with what every map must hold added after it where it lacks it
// (after, so the fixture's line numbers stay): a protocol, ROM_AREA and an item. A
// fixture without any section header stays as it is: that is what it tests.
inline std::string WithRequiredParts(std::string_view plain) {
  std::string text(plain);
  if (plain.find('[') == std::string_view::npos) return text;
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!HoldsNoCase(plain, "PAGING_SYSTEM") && !HoldsNoCase(plain, "PAGINGSYSTEM"))
    text += "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n";
  if (!HoldsNoCase(plain, "ROM_AREA:") && !HoldsNoCase(plain, "ROMAREA:")) text += "[ROM_AREA]\nROM_AREA:0,0x1FF\n";
  if (!HoldsNoCase(plain, "[ROM_MAP]") && !HoldsNoCase(plain, "[ROMMAP]")) text += "[ROM_MAP]\n0x1FF:ZZ_LAST\n";
  return text;
}

// Reads (or, with `checks`, loads and checks) plain map text, completed as above.
inline void LoadPlain(Loaded& l, std::string_view plain, bool checks = true) {
  if (l.options.defaultPassword.empty()) l.options.defaultPassword = "0000";
  std::string bytes = Scrambled(WithRequiredParts(plain));
  l.result = checks ? LoadRomMapBytes(bytes, "TEST.ROM", l.options, l.sink, l.map)
                    : ReadRomMapBytes(bytes, "TEST.ROM", l.options, l.sink, l.map);
}

inline const FunctionEntry& Entry(const RomMap& map, int slot, size_t index) {
  return map.sections[static_cast<size_t>(slot)].entries.at(index);
}

}  // namespace korv::test
