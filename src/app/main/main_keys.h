#pragma once
// The main screen of each protocol for one full redraw cycle, the keys it answers and its
// address editor.
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"

namespace korv {

struct Session;

// Runs the main screen whose state is `ownState` (POCSAG 0, FLEX 1, ERMES 8): 2 to stay
// in the state machine (ScreenState possibly changed), 0, 1 or 3 to leave it.
MainResult ProtocolMainScreen(Session& session, ScreenContext& screen, ScreenState ownState);

// The protocol whose main screen has the state `ownState`; kProtocolNone for none.
uint16_t ProtocolOfMainScreen(ScreenState ownState);

// The address editor of the loaded protocol (for AddressEditChoice): Closed or Escaped.
EditEnd RunProtocolAddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef item, bool wasSet,
                                 int slot);

}  // namespace korv
