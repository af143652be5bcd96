#pragma once
// The pager loop: after the map is loaded and checked, open the link, choose the
// model and serve one pager after another until the technician leaves.
#include <string>

#include "app/kit/exit.h"
#include "link/line/serial.h"

namespace korv {

struct Session;

// Thrown instead of ProgramExit when the port could not be opened (status 1): the
// program's entry prints `note` (device and reason, one line) and then the notes (the
// serial devices present) on standard error once the terminal is restored.
struct PortOpenExit : ProgramExit {
  std::string note;
};

// Opens the link on the chosen port slot through `opener` (the device lines for the
// program, a simulator in tests), lets the technician choose the model and runs the
// pager loop. An edit-only start (-E) opens the port only when it is left; a port that
// will not open then is shown and the edits go on. Ends only through the orderly exit
// (ProgramExit / PortOpenExit).
[[noreturn]] void RunPagerSteps(Session& session, const LineOpener& opener);
// The same over the port devices of session.settings.
[[noreturn]] void RunPagerSteps(Session& session);

// The loop alone, once session.link is open and session.linkScreens set: one pass per
// pager (connect, password and part verdicts, main screen). Ends through ExitProgram.
[[noreturn]] void RunPagerLoop(Session& session);

}  // namespace korv
