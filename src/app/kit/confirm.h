#pragma once
// The small OK/CANCEL dialog that starts Read, Write-Function, Write-All and Default.
namespace korv {

struct Session;

enum ConfirmOp : int { kOpRead = 0, kOpWriteFunction = 1, kOpWriteAll = 2, kOpDefault = 3 };

// 0 when OK was chosen (whatever the operation's own outcome), 1 when cancelled.
// Numbers above 3 return 0 on OK without doing anything. `screenState` is the main
// screen's ScreenState: it picks the function-key bar redrawn after a cancel.
int ConfirmOperation(Session& session, ConfirmOp op, int screenState = 0);

// Reloads the map chosen at start-up, which brings every value back to its default.
// A map that can no longer be read or checked has been reported by then; the
// program ends through the orderly exit, since the model is no longer whole.
void ReloadDefaults(Session& session);

}  // namespace korv
