#pragma once
// A session over a cell screen, scripted keys and a virtual clock, with an empty map.
#include <memory>

#include "app/kit/session.h"
#include "platform/clock.h"
#include "tests/ui/ui_test_support.h"

namespace korv::test {

struct SessionFixture : UiFixture {
  VirtualClock clock;
  std::unique_ptr<RomMap> map = std::make_unique<RomMap>();
  std::unique_ptr<RomImage> image = std::make_unique<RomImage>();
  std::unique_ptr<CodecTables> codec = std::make_unique<CodecTables>();
  Session s{ui, clock, *map, *image, *codec};
};

}  // namespace korv::test
