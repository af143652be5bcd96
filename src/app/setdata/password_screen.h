#pragma once
// The [PASSWORD] screen: the choices of the map's password entry, each sent to the
// connected pager at once.
#include "app/setdata/set_data_host.h"

namespace korv {

// Runs the screen on slot `section` (kind 1, first entry the password entry). Returns
// the next ScreenState as SetDataEditor does (the protocol's main screen, 3 after F4,
// 5 after F5).
ScreenState PasswordScreen(SetDataContext& ctx, int section);

}  // namespace korv
