#pragma once
// One row per paging protocol: how its screens look to the rest of the program (its main
// screen's state, key bar, edit choice and frequency panel place). The protocol's own
// screens are looked up from its main row (app/main/protocol_main.h).
#include <cstdint>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"

namespace korv {

// Where the frequency panel sits beside a protocol's address list.
enum class PanelModel : uint8_t { Pocsag, FlexCapcodeE, Flex, Ermes };

struct ProtocolScreens {
  uint16_t protocol;            // ProtocolKind
  ScreenState main;             // its main screen
  ScreenState afterDefaults;    // its main screen once Default loaded the map's values again
  // The main screen's bar: with the map's areas (POCSAG), one area only, on line.
  int (*bar)(bool areas, bool singleArea, bool onLine);
  int editChoiceRow;            // window row of the address edit choice
  int editChoiceRowCapcodeE;    // the same with [CAPCODE_E]
  PanelModel panel;             // the frequency panel's place
  PanelModel panelCapcodeE;     // the same with [CAPCODE_E]
};

// The row of a protocol; null for one no screen shows.
const ProtocolScreens* FindScreens(uint16_t protocol);

// The main screen to go back to; a map without a protocol goes to the POCSAG one.
ScreenState MainStateOf(uint16_t protocol, bool defaultsApplied);

// The bar the main screen of the loaded protocol shows now.
void DrawMainBar(const ScreenParts& parts, const ScreenContext& screen);

}  // namespace korv
