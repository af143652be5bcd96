#include "app/kit/exit.h"

#include "link/handshake/handshake.h"
#include "ui/field_editor.h"

namespace korv {

namespace {
constexpr int kQuitX = 20, kQuitY = 10, kQuitW = 18;
}  // namespace

void ExitProgram(Session& s) {
  // A prompt during the hang-up may end the program again; the link is then left as it is.
  const bool first = !s.run.exiting;
  s.run.exiting = true;
  const bool lost = s.link && PortLost(s.link->port);
  const std::string gone = lost ? PortGone(*s.link) : std::string();
  if (first && s.link) {
    // An edit-only start left before its port was opened has no line to hang up.
    if (s.options.modemMode && s.linkScreens && s.link->port.open) {
      EnablePortInterrupt(*s.link, 1);
      (void)ModemHangUp(*s.link, *s.linkScreens);  // a failure has shown its own screen
    }
    EnablePortInterrupt(*s.link, 0);
    CloseLink(*s.link);
  }
  // Taken after the close: its last trace lines may be what finds the trace lost.
  ProgramExit exit{0, s.run.exitNotes};
  if (lost) exit.notes.push_back(gone);
  CloseAllWindows(s.ui);
  ClearArea(s.ui, 0, 0, kScreenCols, kScreenRows, attr::Black);
  NormalCursor(s.ui);
  SetCursor(s.ui, 0, 0);
  SetAttr(s.ui, attr::Normal);
  ClearArea(s.ui, 0, 0, kScreenCols, kScreenRows, attr::Normal);
  Present(s.ui);
  throw exit;
}

void QuitPrompt(Session& s) {
  Ui& ui = s.ui;
  OpenChoiceBox(ui, kQuitX, kQuitY, kQuitW, kTextQuitTitle, kTextOkCancel);
  if (ChooseTwo(ui, TwoChoice{WinX(ui, 1), WinX(ui, 9), WinY(ui, 1), 8}, 0) == TwoChoiceEnd::First) ExitProgram(s);
  CloseWindow(ui);
}

}  // namespace korv
