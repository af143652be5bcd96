#pragma once
// What the fuzz targets share: every example ROM map that loads, read once per process.
#include <filesystem>
#include <utility>
#include <vector>

#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv::fuzz {

inline const std::vector<RomMap>& ExampleMaps() {
  static const std::vector<RomMap> maps = [] {
    std::vector<RomMap> out;
    for (const auto& f : std::filesystem::directory_iterator(KORV_SOURCE_DIR "/examples")) {
      if (f.path().extension() != ".ROM") continue;
      RomMap map;
      RomMapOptions options;
      RecordingSink sink;
      if (LoadRomMap(f.path().string(), options, sink, map)) out.push_back(std::move(map));
    }
    return out;
  }();
  return maps;
}

}  // namespace korv::fuzz
