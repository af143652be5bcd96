#pragma once
// A session over a cell screen, scripted keys and a virtual clock, with an empty map.
#include <memory>

#include "control/session.h"
#include "platform/clock.h"
#include "ui/ui_test_support.h"

namespace korv::test {

struct SessionFixture {
  CellScreen screen;
  SnapshotKeys keys{screen};
  Ui ui{screen, keys};
  VirtualClock clock;
  Session s{ui, clock};
  std::unique_ptr<RomMap> map = std::make_unique<RomMap>();
  std::unique_ptr<RomImage> image = std::make_unique<RomImage>();
  std::unique_ptr<CodecTables> codec = std::make_unique<CodecTables>();

  SessionFixture() {
    s.map = map.get();
    s.image = image.get();
    s.codec = codec.get();
  }
  void Keys(std::initializer_list<uint16_t> codes) {
    for (auto c : codes) keys.script.Push(c);
  }
};

}  // namespace korv::test
