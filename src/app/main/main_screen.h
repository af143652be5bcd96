#pragma once
// The main screen: a small state machine that runs the address screen of the loaded
// protocol, the edit menu and the Set Data editor, the data files and the confirmation
// dialog, and hands back to the pager loop.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "app/main/edit_dialogs.h"
#include "model/rommap/rommap.h"
#include "platform/version.h"

namespace korv {

struct Session;
struct Ui;

// Runs the state machine: 0 end the program, 1 next pager, 3 leave the edit-only start.
MainResult MainScreen(Session& session, ScreenContext& screen);

}  // namespace korv
