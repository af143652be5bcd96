// The terminal session: the terminal's modes taken over for the run and given back
// on every way out (the session's end, exit(), std::terminate and, through the
// signal handlers, the end and crash signals).
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
// Has to come before curses.h, which declares its wide-character functions only when this is set.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/files.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_internal.h"
#include "platform/terminal_signals.h"

namespace korv {

namespace {

// Signal and exit handlers take no arguments, so what they need to give the
// terminal back is kept here while a session is active. Written only outside
// handlers, before the handlers are installed.
struct Restore {
  volatile sig_atomic_t armed = 0;
  int fd = STDIN_FILENO;
  int outFd = STDOUT_FILENO;
  struct termios shellModes {};
  char sequence[512] = {};  // attributes off, colours off, cursor on, leave alternate screen
  size_t sequenceLength = 0;
};
Restore gRestore;
TerminalSession* gActive = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

// What an end or crash signal leaves on standard error after the terminal is given
// back. Written outside handlers with `length` 0 while the text changes.
struct Notice {
  volatile sig_atomic_t length = 0;
  char text[2048] = {};
};
Notice gNotice;

// Repeats after short writes. An error or a zero result ends the loop, so a terminal that has gone
// away cannot hold up a handler.
void WriteAll(int fd, const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Async-signal-safe: write the reset sequence, put the terminal modes back, then the
// notice of the job the signal interrupted, if any.
void RestoreFromHandler() {
  if (gRestore.armed) {
    // Cleared before the writing starts, so a second signal arriving meanwhile does not send the
    // sequence again.
    gRestore.armed = 0;
    WriteAll(gRestore.outFd, gRestore.sequence, gRestore.sequenceLength);
    tcsetattr(gRestore.fd, TCSANOW, &gRestore.shellModes);
  }
  const sig_atomic_t n = gNotice.length;
  if (n > 0) WriteAll(STDERR_FILENO, gNotice.text, static_cast<size_t>(n));
}

// The terminal is given back first so that whatever the previous handler prints lands on the
// normal screen. A terminate handler must not return, hence the abort.
void OnTerminate() {
  RestoreTerminal();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void AtExit() { RestoreTerminal(); }

void AppendCapability(const char* name) {
  const char* s = TerminalCapability(name);
  if (!s) return;
  size_t n = std::strlen(s);
  // A capability that does not fit is left out whole, since half an escape sequence would garble
  // the terminal. With 500 bytes used, 11 more fit and 12 do not.
  if (gRestore.sequenceLength + n >= sizeof gRestore.sequence) return;
  std::memcpy(gRestore.sequence + gRestore.sequenceLength, s, n);
  gRestore.sequenceLength += n;
}

void ResetCursorStyle() { WriteBesideCurses(TerminalCapability("Se")); }

}  // namespace

bool TerminalSessionActive() { return gActive != nullptr; }

struct TerminalSession::Impl {
  // The clock and the screen are borrowed, so both must outlive the session.
  Clock& clock;
  const CellScreen* screen;
  SCREEN* curses = nullptr;
  std::unique_ptr<TerminalScreen> presenter;
  std::unique_ptr<TerminalKeys> keys;
  TerminalSignals signals;
  bool active = false;

  Impl(Clock& c, const CellScreen* s) : clock(c), screen(s) {}
};

TerminalSession::TerminalSession(Clock& clock, const CellScreen* screen)
    : impl_(std::make_unique<Impl>(clock, screen)) {
  if (gActive) throw std::logic_error("a terminal session is already active");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) throw std::runtime_error("not a terminal");
  if (tcgetattr(STDIN_FILENO, &gRestore.shellModes) != 0) throw std::runtime_error("cannot read the terminal modes");
  if (const std::string unusable = UnusableTerminalReason(std::getenv("TERM")); !unusable.empty())
    throw std::runtime_error(unusable);
  UseTerminalLocale();

  // Ours before curses starts, so that curses leaves these signals to us.
  impl_->signals.Install(RestoreFromHandler);
  impl_->curses = newterm(nullptr, stdout, stdin);
  if (!impl_->curses) {
    impl_->signals.Remove();
    tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.shellModes);
    throw std::runtime_error("cannot start the terminal (TERM not known?)");
  }
  set_term(impl_->curses);
  set_escdelay(25);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // Ctrl-S, Ctrl-Q and Ctrl-V are keys here, not terminal controls.
  struct termios t {};
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    t.c_lflag &= static_cast<tcflag_t>(~IEXTEN);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  curs_set(0);

  gRestore.sequenceLength = 0;
  for (const char* cap : {"sgr0", "op", "Se", "cnorm", "rmcup"}) AppendCapability(cap);
  gRestore.armed = 1;
  gActive = this;
  impl_->active = true;
  static bool exitHookSet = false;
  if (!exitHookSet) {
    std::atexit(AtExit);
    exitHookSet = true;
  }
  gPreviousTerminate = std::set_terminate(OnTerminate);

  impl_->presenter = std::make_unique<TerminalScreen>();
  impl_->keys = std::make_unique<TerminalKeys>(STDIN_FILENO, clock);
  impl_->keys->FollowScreen(screen);
  TerminalScreen* presenter = impl_->presenter.get();
  impl_->keys->onResize = [presenter, screen] {
    if (screen)
      presenter->Present(*screen);
    else
      presenter->Redraw();
  };
  if (screen) impl_->keys->beforeWait = [presenter, screen] { presenter->Present(*screen); };
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
}

TerminalSession::~TerminalSession() { End(); }

void TerminalSession::End() {
  // The destructor, the exit hook, the terminate handler and callers may all arrive here; only the
  // first call does the work.
  if (!impl_->active) return;
  impl_->active = false;
  gRestore.armed = 0;
  gActive = nullptr;
  std::set_terminate(gPreviousTerminate);
  ResetCursorStyle();
  curs_set(1);
  endwin();
  // Follows endwin, so the shell's saved modes have the last word over whatever curses restored.
  tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.shellModes);
  impl_->signals.Remove();
  impl_->keys.reset();
  impl_->presenter.reset();
  // Comes last, after the objects that draw through this curses screen are gone.
  delscreen(impl_->curses);
  impl_->curses = nullptr;
}

bool TerminalSession::Active() const { return impl_->active; }

// This and the three accessors below are valid only until End, which destroys the objects they
// refer to.
Presenter& TerminalSession::presenter() { return *impl_->presenter; }
TerminalScreen& TerminalSession::screen() { return *impl_->presenter; }
KeySource& TerminalSession::keys() { return *impl_->keys; }
TerminalKeys& TerminalSession::terminalKeys() { return *impl_->keys; }

TerminalSize TerminalSession::Size() const {
  if (!impl_->active) return {};
  // Applies a pending resize first, so that COLS and LINES are current when returned.
  if (ApplyResize(STDIN_FILENO)) impl_->presenter->Redraw();
  return {COLS, LINES};
}

// Reads standard input with its own decoder, so keys typed during the wait are consumed here and
// never reach TerminalKeys. Each pass applies a resize, tests the size, redraws the message if
// needed, then sleeps until input, a signal or the time limit.
bool TerminalSession::WaitForSize(int cols, int rows, std::string_view message, int timeoutMs) {
  if (!impl_->active) return false;
  const uint64_t start = impl_->clock.NowMs();
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  bool shown = false;
  for (;;) {
    const bool resized = ApplyResize(STDIN_FILENO);
    if (COLS >= cols && LINES >= rows) {
      if (shown || resized) impl_->presenter->Redraw();
      return true;
    }
    if (!shown || resized) {
      werase(stdscr);
      const std::vector<std::string> lines = SplitLines(message);
      // Two lines on a 24-row terminal start at row 11. A message taller than the terminal starts
      // at row 0 and is cut at the bottom.
      const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
      for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        const int len = static_cast<int>(lines[i].size());
        mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - len) / 2), lines[i].data(),
                   std::min(len, COLS));
      }
      wnoutrefresh(stdscr);
      doupdate();
      shown = true;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const uint64_t spent = impl_->clock.NowMs() - start;
      if (spent >= static_cast<uint64_t>(timeoutMs)) return false;
      wait = static_cast<int>(static_cast<uint64_t>(timeoutMs) - spent);
    }
    // A lone Esc looks like the start of a longer key sequence, so an undecided one shortens the
    // sleep to 25 ms. With 600 ms left the wait becomes 25; with 10 left it stays 10.
    if (decoder.Pending()) wait = wait < 0 ? 25 : std::min(wait, 25);
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    // A negative result, as when a signal interrupts the call, takes neither branch below, and the
    // loop goes round to look at the size again.
    int r = poll(&p, 1, wait);
    if (r > 0) {
      char buf[64];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      // End of input or a read error gives up, since poll would keep reporting the descriptor
      // ready and the loop would spin.
      if (n <= 0) return false;
      decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), keys);
    } else if (r == 0) {
      // Nothing followed in time, so the decoder settles what it holds, such as a lone Esc.
      decoder.Flush(keys);
    }
    for (uint16_t k : keys)
      if (k == key::FullEsc) return false;
    keys.clear();
  }
}

void SetInterruptNotice(std::string_view text) {
  // Zero while the text is being replaced, so a signal in between prints no half-written notice.
  // Text beyond 2048 bytes is cut, and no terminator is stored because the length governs the
  // write.
  gNotice.length = 0;
  const size_t n = std::min(text.size(), sizeof gNotice.text);
  std::memcpy(gNotice.text, text.data(), n);
  gNotice.length = static_cast<sig_atomic_t>(n);
}

void RestoreTerminal() {
  if (gActive) gActive->End();
}

namespace {

extern "C" void OnEndSignalWithNotice(int sig) {
  RestoreFromHandler();
  // Reset to the default on entry: raised again, the signal ends the program when this returns.
  raise(sig);
}

}  // namespace

struct InterruptNoticeSignals::Impl {
  HandlerSlot slots[std::size(kEndSignals)];
};

InterruptNoticeSignals::InterruptNoticeSignals() : impl_(std::make_unique<Impl>()) {
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    InstallHandler(impl_->slots[i], kEndSignals[i], OnEndSignalWithNotice, SA_RESETHAND, true);
}

InterruptNoticeSignals::~InterruptNoticeSignals() {
  for (HandlerSlot& slot : impl_->slots) RestoreHandler(slot);
}

}  // namespace korv
