#pragma once
// What the screens, their editors and the key bar work on: the window library, the loaded
// model, where messages go, and the start-up and run values they only read (-M and the
// on-line flag of the key bar, the title's map path, -D, -F, the increment mode). Run
// values change, and the link is used, only where the Session itself is passed.
#include "app/kit/session.h"

namespace korv {

struct ScreenParts {
  // Implicit: a screen is called with the session it runs in.
  ScreenParts(Session& s)
      : ui(s.ui), map(s.map), image(s.image), codec(s.codec), sink(s.sink), options(s.options),
        mapOptions(s.mapOptions), run(s.run) {}

  Ui& ui;
  RomMap& map;
  RomImage& image;
  CodecTables& codec;
  MessageSink& sink;
  const StartOptions& options;
  const RomMapOptions& mapOptions;
  const RunState& run;
};

}  // namespace korv
