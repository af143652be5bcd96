#pragma once
// The program from its command line to its exit.
#include <string>

#include "app/kit/session.h"

namespace korv {

// The whole program: options, terminal, start-up, pager loop, exit. Returns the exit
// status; the terminal is given back on every way out.
int KorvandelMain(int argc, const char* const* argv);

// Start-up from the screen set-up on (the options are already in the session), for a
// terminal of cols x rows. Ends only by throwing ProgramExit or FatalExit.
[[noreturn]] void RunProgram(Session& session, int cols, int rows);

// Screen set-up: video-mode check, cursor hidden, screen blanked, DoubleByteText.
void PrepareScreen(Session& session, int cols, int rows);

// The model-file loop: picker, load, quit prompt, until a map loads.
void RunModelFileLoop(Session& session);

// Loads and checks the chosen ROM map into the session's map (a failure has been shown).
MapLoad LoadModelFile(Session& session, const std::string& path);

// After the load: the [EXTRA] flags and the protocol start checks.
void RunStartChecks(Session& session);

}  // namespace korv
