#pragma once
// What the terminal can show: its string capabilities (terminfo, once curses has
// started) and the character set of the locale it runs in: what the terminal session
// of platform/terminal.h is built on.
#include <string>

namespace korv {

// Why a terminal of this type (the TERM value; null: unset) cannot hold the screens:
// unknown, hardcopy, or without cursor addressing. "" when it can. Only reads its
// description; call it before curses starts.
std::string UnusableTerminalReason(const char* term);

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
