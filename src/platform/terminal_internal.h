#pragma once
// What the terminal's own files share between them; callers use platform/terminal.h.

namespace korv {

// Whether a TerminalSession holds the terminal (terminal.cpp).
bool TerminalSessionActive();
// Applies a resize that the signal handler noticed to curses' screen: true when
// there was one (terminal_screen.cpp).
bool ApplyResize(int fd);

}  // namespace korv
