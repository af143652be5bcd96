#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/files.h"

namespace korv {

// ---- colours -------------------------------------------------------------------

namespace {
constexpr int kPcToTerminal[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int kLightGrey = 7;
}  // namespace

int TerminalColourOf(int pcColour) { return kPcToTerminal[pcColour & 7] + (pcColour & 8); }

int ColourPair(int fg, int bg, ColourDepth depth) {
  const int fgCount = depth == ColourDepth::Sixteen ? 16 : 8;
  const int index = (bg & 7) * fgCount + (fg % fgCount);
  const int defaultIndex = kLightGrey;  // lightgrey on black is pair 0
  if (index == defaultIndex) return 0;
  return index < defaultIndex ? index + 1 : index;
}

CellStyle StyleOf(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellStyle s;
  switch (depth) {
    case ColourDepth::Sixteen:
      s.pair = ColourPair(fg, bg, depth);
      break;
    case ColourDepth::Eight:
      s.pair = ColourPair(fg & 7, bg, depth);
      s.bold = fg >= 8;
      break;
    case ColourDepth::None:
      s.reverse = bg != 0;
      s.bold = fg >= 8;
      break;
  }
  return s;
}

ColourDepth DepthFor(bool hasColours, int colours, int pairs) {
  if (!hasColours) return ColourDepth::None;
  if (colours >= 16 && pairs >= 16 * 8) return ColourDepth::Sixteen;
  if (colours >= 8 && pairs >= 8 * 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

// ---- the one active session ------------------------------------------------------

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
volatile sig_atomic_t gResized = 0;
TerminalSession* gActive = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Async-signal-safe: write the reset sequence and put the terminal modes back.
void RestoreFromHandler() {
  if (!gRestore.armed) return;
  gRestore.armed = 0;
  size_t done = 0;
  while (done < gRestore.sequenceLength) {
    ssize_t n = write(gRestore.outFd, gRestore.sequence + done, gRestore.sequenceLength - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  tcsetattr(gRestore.fd, TCSANOW, &gRestore.shellModes);
}

extern "C" void OnEndSignal(int sig) {
  RestoreFromHandler();
  // The handler was reset to the default on entry; the signal, raised again, is
  // delivered when this returns and ends the program as it would have.
  raise(sig);
}

extern "C" void OnResize(int) { gResized = 1; }

void OnTerminate() {
  RestoreTerminal();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void AtExit() { RestoreTerminal(); }

// A string capability of the terminal, or null when it has none.
const char* Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

void AppendCapability(const char* name) {
  const char* s = Capability(name);
  if (!s) return;
  size_t n = std::strlen(s);
  if (gRestore.sequenceLength + n >= sizeof gRestore.sequence) return;
  std::memcpy(gRestore.sequence + gRestore.sequenceLength, s, n);
  gRestore.sequenceLength += n;
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The character set of the environment's locale, for the text curses writes. A
// UTF-8 locale that is named but not installed on this system still means a UTF-8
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

// Box and block glyphs through the terminal's line-drawing set when the locale
// cannot carry Unicode: the glyph and its alternate-character-set letter.
struct AcsGlyph {
  const char32_t* glyphs;
  char acs;
};
constexpr AcsGlyph kAcsGlyphs[] = {
    {U"\u2500\u2550", 'q'},           {U"\u2502\u2551", 'x'},
    {U"\u250C\u2554\u2552\u2553", 'l'}, {U"\u2510\u2557\u2555\u2556", 'k'},
    {U"\u2514\u255A\u2558\u2559", 'm'}, {U"\u2518\u255D\u255B\u255C", 'j'},
    {U"\u251C\u2560\u255E\u255F", 't'}, {U"\u2524\u2563\u2561\u2562", 'u'},
    {U"\u252C\u2566\u2564\u2565", 'w'}, {U"\u2534\u2569\u2567\u2568", 'v'},
    {U"\u253C\u256C\u256A\u256B", 'n'}, {U"\u2588\u2584\u258C\u2590\u2580\u25A0", '0'},
    {U"\u2591\u2592\u2593", 'a'},       {U"\u00B0", 'f'},
    {U"\u00B1", 'g'},                   {U"\u00B7\u2219\u2022", '~'},
    {U"\u2190\u25C4", ','},             {U"\u2192\u25BA", '+'},
    {U"\u2191\u25B2", '-'},             {U"\u2193\u25BC", '.'},
    {U"\u2264", 'y'},                   {U"\u2265", 'z'},
    {U"\u03C0", '{'},                   {U"\u00A3", '}'},
};

// A cell's character for a terminal without Unicode: ASCII as it is, line drawing
// from the alternate set (acs set), anything else '?'.
wchar_t NarrowFallback(char32_t cp, bool& acs) {
  acs = false;
  if (cp < 0x7F) return static_cast<wchar_t>(cp);
  for (const auto& g : kAcsGlyphs)
    for (const char32_t* p = g.glyphs; *p; ++p)
      if (*p == cp) {
        acs = true;
        return static_cast<wchar_t>(g.acs);
      }
  return L'?';
}

// Curses has its own output buffer: what bypasses it goes out after curses has
// flushed, in order.
void WriteNow(const char* s) {
  if (!s) return;
  std::fflush(stdout);
  std::fputs(s, stdout);
  std::fflush(stdout);
}

void ResetCursorStyle() { WriteNow(Capability("Se")); }

// Applies a resize noticed by the handler; true when there was one.
bool ApplyResize(int fd) {
  if (!gResized) return false;
  gResized = 0;
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
  return true;
}

}  // namespace

// ---- the screen -------------------------------------------------------------------

struct TerminalScreen::Impl {
  SjisCodec sjis;
  ColourDepth depth = ColourDepth::None;
  bool unicode = true;
  CellScreen last;
  bool drawnOnce = false;
  int cursorState = -1;  // what curs_set was last given

  void Setup() {
    depth = DepthFor(has_colors(), COLORS, COLOR_PAIRS);
    if (depth != ColourDepth::None) {
      const int fgCount = depth == ColourDepth::Sixteen ? 16 : 8;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < fgCount; ++fg)
          if (int pair = ColourPair(fg, bg, depth))
            init_pair(static_cast<short>(pair), static_cast<short>(TerminalColourOf(fg)),
                      static_cast<short>(TerminalColourOf(bg)));
    }
    unicode = Utf8Locale();
  }

  cchar_t Char(char32_t cp, uint8_t attr) const {
    const CellStyle style = StyleOf(attr, depth);
    attr_t a = A_NORMAL;
    if (style.bold) a |= A_BOLD;
    if (style.reverse) a |= A_REVERSE;
    wchar_t wc[CCHARW_MAX + 1] = {static_cast<wchar_t>(cp), 0};
    if (!unicode) {
      bool acs = false;
      wc[0] = NarrowFallback(cp, acs);
      if (acs) {
        // The line-drawing character as curses has set it up for this terminal.
        attr_t acsAttr = 0;
        short acsPair = 0;
        getcchar(NCURSES_WACS(wc[0]), wc, &acsAttr, &acsPair, nullptr);
        a |= acsAttr;
      }
    } else if (wcwidth(wc[0]) < 1) {
      wc[0] = L'?';
    }
    cchar_t c{};
    setcchar(&c, wc, a, static_cast<short>(style.pair), nullptr);
    return c;
  }

  // 0 hidden, 1 underline, 2 block. Where the terminal can set the cursor style
  // the two shapes differ as on the PC (both blinking); elsewhere block is the
  // terminal's "very visible" cursor, if it has one.
  static void SetCursorShape(int shape) {
    constexpr int kBlinkingBlock = 1, kBlinkingUnderline = 3;
    const char* style = Capability("Ss");  // set cursor style
    if (shape == 0 || !style) {
      if (curs_set(shape) == ERR && shape == 2) curs_set(1);
      return;
    }
    curs_set(1);
    WriteNow(tiparm(style, shape == 2 ? kBlinkingBlock : kBlinkingUnderline));
  }

  void DrawRow(const CellScreen& screen, int y) {
    const int cols = std::min(COLS, kScreenCols);
    const GlyphRow glyphs = RowGlyphs(screen, y, sjis);
    std::array<cchar_t, kScreenCols + 1> line{};
    int n = 0, x = 0;
    while (x < cols) {
      const Glyph& g = glyphs[static_cast<size_t>(x)];
      const uint8_t attr = screen.At(x, y).attr;
      if (g.wide) {
        const bool fits = x + 1 < cols;
        const int width = unicode ? wcwidth(static_cast<wchar_t>(g.cp)) : 0;
        if (fits && width == 2) {
          line[static_cast<size_t>(n++)] = Char(g.cp, attr);
        } else {
          // Keep the columns: the character in one cell, a blank in the other.
          line[static_cast<size_t>(n++)] = Char(fits && width == 1 ? g.cp : U'?', attr);
          if (fits) line[static_cast<size_t>(n++)] = Char(U' ', screen.At(x + 1, y).attr);
        }
        x += 2;
        continue;
      }
      line[static_cast<size_t>(n++)] = Char(g.cp, attr);
      ++x;
    }
    mvwadd_wchnstr(stdscr, y, 0, line.data(), n);
  }

  void Draw(const CellScreen& screen, bool full) {
    const int rows = std::min(LINES, kScreenRows);
    const bool modeChanged = !drawnOnce || screen.doubleByte != last.doubleByte;
    for (int y = 0; y < rows; ++y) {
      bool changed = full || modeChanged;
      for (int x = 0; !changed && x < kScreenCols; ++x) changed = !(screen.At(x, y) == last.At(x, y));
      if (changed) DrawRow(screen, y);
    }
    const int cx = std::clamp(screen.cursorX, 0, std::max(0, std::min(COLS, kScreenCols) - 1));
    const int cy = std::clamp(screen.cursorY, 0, std::max(0, rows - 1));
    wmove(stdscr, cy, cx);
    if (full) clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    const int shape = screen.cursor == CursorShape::Hidden ? 0 : screen.cursor == CursorShape::Block ? 2 : 1;
    if (shape != cursorState) {
      SetCursorShape(shape);
      cursorState = shape;
    }
    last = screen;
    drawnOnce = true;
  }
};

TerminalScreen::TerminalScreen() : impl_(std::make_unique<Impl>()) {
  if (!stdscr) throw std::logic_error("terminal screen without a terminal session");
  impl_->Setup();
  impl_->last.Clear(0x00);
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Present(const CellScreen& screen) {
  if (!gActive) return;
  const bool resized = ApplyResize(gRestore.fd);
  if (resized) werase(stdscr);
  impl_->Draw(screen, resized);
}

void TerminalScreen::Redraw() {
  if (!gActive) return;
  ApplyResize(gRestore.fd);
  werase(stdscr);
  const CellScreen copy = impl_->last;
  impl_->Draw(copy, true);
}

// ---- the keys -------------------------------------------------------------------

TerminalKeys::TerminalKeys(int fd, Clock& clock, uint32_t escDelayMs)
    : fd_(fd), clock_(clock), escDelayMs_(escDelayMs) {}

bool TerminalKeys::TakeKey(uint16_t& key) {
  if (next_ < ready_.size()) {
    key = ready_[next_++];
    if (next_ == ready_.size()) {
      ready_.clear();
      next_ = 0;
    }
    return true;
  }
  return false;
}

void TerminalKeys::ReadAvailable(int timeoutMs) {
  struct pollfd p {fd_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) {
    if (errno == EINTR && gResized && onResize) onResize();
    return;
  }
  if (r == 0) return;
  char buf[256];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // The terminal has gone: end as a hang-up does.
    raise(SIGHUP);
    throw std::runtime_error("terminal input closed");
  }
  if (follow_) decoder_.SetDoubleByte(follow_->doubleByte);
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), ready_);
  lastByteMs_ = clock_.NowMs();
}

uint16_t TerminalKeys::ReadFull() {
  for (;;) {
    uint16_t k;
    if (TakeKey(k)) return k;
    if (beforeWait) beforeWait();
    int timeout = -1;
    if (decoder_.Pending()) {
      const uint64_t quiet = clock_.NowMs() - lastByteMs_;
      if (quiet >= escDelayMs_) {
        decoder_.Flush(ready_);
        continue;
      }
      timeout = static_cast<int>(escDelayMs_ - quiet);
    }
    ReadAvailable(timeout);
  }
}

uint16_t TerminalKeys::PollFull() {
  uint16_t k;
  if (TakeKey(k)) return k;
  if (beforeWait) beforeWait();
  ReadAvailable(0);
  if (decoder_.Pending() && clock_.NowMs() - lastByteMs_ >= escDelayMs_) decoder_.Flush(ready_);
  return TakeKey(k) ? k : 0;
}

// ---- the session ------------------------------------------------------------------

struct TerminalSession::Impl {
  Clock& clock;
  const CellScreen* screen;
  SCREEN* curses = nullptr;
  std::unique_ptr<TerminalScreen> presenter;
  std::unique_ptr<TerminalKeys> keys;
  struct sigaction oldEnd[std::size(kEndSignals)] {};
  struct sigaction oldFatal[std::size(kFatalSignals)] {};
  struct sigaction oldWinch {};
  bool active = false;

  Impl(Clock& c, const CellScreen* s) : clock(c), screen(s) {}

  void InstallHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    auto install = [&](int sig, struct sigaction* old) {
      sigaction(sig, nullptr, old);
      if (old->sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
    };
    for (size_t i = 0; i < std::size(kEndSignals); ++i) install(kEndSignals[i], &oldEnd[i]);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) install(kFatalSignals[i], &oldFatal[i]);
    struct sigaction winch {};
    winch.sa_handler = OnResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &oldWinch);
  }

  void RemoveHandlers() {
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &oldEnd[i], nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
    sigaction(SIGWINCH, &oldWinch, nullptr);
  }
};

TerminalSession::TerminalSession(Clock& clock, const CellScreen* screen)
    : impl_(std::make_unique<Impl>(clock, screen)) {
  if (gActive) throw std::logic_error("a terminal session is already active");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) throw std::runtime_error("not a terminal");
  if (tcgetattr(STDIN_FILENO, &gRestore.shellModes) != 0) throw std::runtime_error("cannot read the terminal modes");
  UseTerminalLocale();

  // Ours before curses starts, so that curses leaves these signals to us.
  impl_->InstallHandlers();
  impl_->curses = newterm(nullptr, stdout, stdin);
  if (!impl_->curses) {
    impl_->RemoveHandlers();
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
  if (!impl_->active) return;
  impl_->active = false;
  gRestore.armed = 0;
  gActive = nullptr;
  std::set_terminate(gPreviousTerminate);
  ResetCursorStyle();
  curs_set(1);
  endwin();
  tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.shellModes);
  impl_->RemoveHandlers();
  impl_->keys.reset();
  impl_->presenter.reset();
  delscreen(impl_->curses);
  impl_->curses = nullptr;
}

bool TerminalSession::Active() const { return impl_->active; }

Presenter& TerminalSession::presenter() { return *impl_->presenter; }
TerminalScreen& TerminalSession::screen() { return *impl_->presenter; }
KeySource& TerminalSession::keys() { return *impl_->keys; }
TerminalKeys& TerminalSession::terminalKeys() { return *impl_->keys; }

TerminalSize TerminalSession::Size() const {
  if (!impl_->active) return {};
  if (ApplyResize(STDIN_FILENO)) impl_->presenter->Redraw();
  return {COLS, LINES};
}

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
    if (decoder.Pending()) wait = wait < 0 ? 25 : std::min(wait, 25);
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, wait);
    if (r > 0) {
      char buf[64];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) return false;
      decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), keys);
    } else if (r == 0) {
      decoder.Flush(keys);
    }
    for (uint16_t k : keys)
      if (k == key::FullEsc) return false;
    keys.clear();
  }
}

void RestoreTerminal() {
  if (gActive) gActive->End();
}

}  // namespace korv
