#pragma once
// Loading ROM map text written in plain form, as a map author writes it.
#include <string>
#include <string_view>

#include "platform/sink.h"
#include "rommap/reader.h"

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
  int result = 0;
};

// Reads (or, with `checks`, loads and checks) plain map text.
inline void LoadPlain(Loaded& l, std::string_view plain, bool checks = true) {
  if (l.options.defaultPassword.empty()) l.options.defaultPassword = "0000";
  std::string bytes = Scrambled(plain);
  l.result = checks ? LoadRomMapBytes(bytes, "TEST.ROM", l.options, l.sink, l.map)
                    : ReadRomMapBytes(bytes, "TEST.ROM", l.options, l.sink, l.map);
}

inline const FunctionEntry& Entry(const RomMap& map, int slot, size_t index) {
  return map.sections[static_cast<size_t>(slot)].entries.at(index);
}

}  // namespace korv::test
