#pragma once
// The boxed list of the model's receive frequencies beside the address lists, and the
// highlight that walks it. The band chooser and the frequency input are in
// frequency_editor.h.
#include <cstdint>
#include <string>

#include "app/kit/protocol_screens.h"
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/frequency_values.h"
#include "model/rommap/rommap.h"

namespace korv {

struct Ui;

// Sets the placement for a model kind (the table of placements).
void PlacePanel(FrequencyPanel& panel, PanelModel model);
// The placement of the loaded map's protocol; other protocols keep the panel as it is.
void PlacePanelForMap(FrequencyPanel& panel, const RomMap& map);

// Width of the box and of its row area.
inline constexpr int kPanelWidth = 37;
inline constexpr int kPanelRowWidth = 35;
// The keys count this many rows in every placement.
inline constexpr int kPanelScrollRows = 12;

// Draws the panel (placement by protocol, selection reset); nothing when the model has
// no frequencies.
void DrawFrequencyList(const ScreenParts& parts, FrequencyPanel& panel);
// One row of the panel: slot's title, frequency and display mark on visible row `row`.
void DrawFrequencyRow(const ScreenParts& parts, const FrequencyPanel& panel, int slot, int row);
// Walks the highlight (Up, Down with scrolling, Enter opens the band chooser); returns when
// the user leaves with Tab.
void EditFrequencies(const ScreenParts& parts, FrequencyPanel& panel);

}  // namespace korv
