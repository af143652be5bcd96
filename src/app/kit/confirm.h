#pragma once
// The small OK/CANCEL dialog that starts Read, Write-Function, Write-All and Default.
#include "app/kit/screen_context.h"

namespace korv {

struct Session;

enum ConfirmOp : int { kOpRead = 0, kOpWriteFunction = 1, kOpWriteAll = 2, kOpDefault = 3 };

enum class [[nodiscard]] ConfirmChoice { Ok, Cancelled };

// Ok when OK was chosen (whatever the operation's own outcome), Cancelled for CANCEL or
// Esc. Numbers above 3 do nothing on OK. `screenState` is the main
// screen's ScreenState: it picks the function-key bar redrawn after a cancel.
ConfirmChoice ConfirmOperation(Session& session, ConfirmOp op, ScreenState screenState = ScreenState::PocsagMain);

// Reloads the map chosen at start-up, which brings every value back to its default.
// A map that can no longer be read or checked has been reported by then; the
// program ends through the orderly exit, since the model is no longer whole.
void ReloadDefaults(Session& session);

}  // namespace korv
