// Terminal capabilities and the locale's character set.
#include "platform/terminal_capabilities.h"

#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace korv {

const char* TerminalCapability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

// Curses has its own output buffer: what bypasses it goes out after curses has
// flushed, in order.
void WriteBesideCurses(const char* s) {
  if (!s) return;
  std::fflush(stdout);
  std::fputs(s, stdout);
  std::fflush(stdout);
}

std::string UnusableTerminalReason(const char* term) {
  if (!term || !*term) return "TERM is not set, so the kind of terminal is not known (e.g. TERM=xterm)";
  const std::string named = std::string("the terminal type '") + term + "' (TERM)";
  int status = 0;
  // Its description only, before curses starts: nothing reaches the terminal.
  TERMINAL* const before = cur_term;
  const bool loaded = setupterm(term, STDOUT_FILENO, &status) == OK;
  const bool addressable = loaded && TerminalCapability("cup") != nullptr;
  // A refused hardcopy entry stays loaded too.
  if (cur_term != before) {
    del_curterm(cur_term);
    set_curterm(before);
  }
  if (!loaded) {
    switch (status) {
      case 1: return named + " is a hardcopy terminal: it has no screen to draw on";
      case -1: return "no terminal descriptions (terminfo) are installed, so " + named + " cannot be looked up";
      default: return named + " is not known here: terminfo has no usable entry for it";
    }
  }
  if (!addressable) return named + " has no cursor addressing, so the screens cannot be drawn (use e.g. xterm)";
  return {};
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A UTF-8 locale that is named but not installed on this system still means a UTF-8
// terminal: the built-in UTF-8 locale stands in for it.
void UseTerminalLocale() {
  if (setlocale(LC_CTYPE, "") && Utf8Locale()) return;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = getenv(name);
    if (!v || !*v) continue;
    const std::string_view value(v);
    if (value.find("UTF-8") != std::string_view::npos || value.find("utf8") != std::string_view::npos ||
        value.find("UTF8") != std::string_view::npos || value.find("utf-8") != std::string_view::npos)
      setlocale(LC_CTYPE, "C.UTF-8");
    return;
  }
}

}  // namespace korv
