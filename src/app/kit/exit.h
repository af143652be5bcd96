#pragma once
// The two ways out of the program: the " Quit " prompt and the orderly exit.
#include <string>
#include <vector>

#include "app/kit/session.h"

namespace korv {

// Thrown by ExitProgram after it has shut the link and blanked the screen; the program's
// entry catches it, restores the terminal and exits with `status`.
struct ProgramExit {
  int status = 0;
  // Lines for standard error once the terminal is restored (without the program's
  // name): what the technician must know after the screen is gone.
  std::vector<std::string> notes;
};

// The orderly exit: modem hang-up in modem mode, port closed, all windows closed, screen
// cleared, normal cursor. Does not return (throws ProgramExit{0} with the session's exit
// notes, and the reason when the port has gone away).
[[noreturn]] void ExitProgram(Session& session);

// The " Quit " prompt: OK ends the program through ExitProgram; CANCEL or Esc closes it
// and returns.
void QuitPrompt(Session& session);

}  // namespace korv
