#pragma once
// What the terminal can show: its string capabilities (terminfo, once curses has
// started) and the character set of the locale it runs in. For the terminal's own
// files; callers use platform/terminal.h.

namespace korv {

// A string capability of the terminal, or null when it has none.
const char* TerminalCapability(const char* name);

// Writes `s` (null: nothing) to the terminal past curses' output buffer, after what
// curses has buffered.
void WriteBesideCurses(const char* s);

// Whether the locale's character set is UTF-8.
bool Utf8Locale();
// Takes the character set of the environment's locale for the text curses writes.
void UseTerminalLocale();

}  // namespace korv
