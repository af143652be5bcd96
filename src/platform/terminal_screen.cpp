// The presenter: PC attributes as terminal colours, cell characters as the terminal
// can show them, and the cell screen copied to curses.
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
// Shows a PC cell screen through curses. Present and Redraw apply a pending resize, then
// Impl::Draw compares the screen with the last one drawn and rewrites the rows that differ.
// DrawRow turns a row into glyphs, and Char gives each its terminal character, colour pair and
// attributes, according to the colour depth and locale that Setup found. A terminal session must
// have started curses before a TerminalScreen is built. The macro has to come before curses.h, or
// cchar_t and the wide-character calls may not be declared.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <term.h>
#undef lines
#undef columns
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_internal.h"
#include "platform/terminal_signals.h"

namespace korv {

// ---- colours -------------------------------------------------------------------

namespace {
// Indexed by PC colour, whose bit 0 is blue and bit 2 red; curses numbers them the other way
// round, so PC 1 gives COLOR_BLUE (4) and PC 4 gives COLOR_RED (1).
constexpr int kPcToTerminal[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int kLightGrey = 7;
}  // namespace

int TerminalColourOf(int pcColour) { return kPcToTerminal[pcColour & 7] + (pcColour & 8); }

// Numbers pairs by background, then foreground, with lightgrey on black moved to pair 0, which
// Setup leaves to the terminal. The pairs before it shift up by one to fill the gap: black on
// black, index 0, is pair 1, index 6 is pair 7, and index 8 stays 8.
int ColourPair(int fg, int bg, ColourDepth depth) {
  const int fgCount = depth == ColourDepth::Sixteen ? 16 : 8;
  const int index = (bg & 7) * fgCount + (fg % fgCount);
  const int defaultIndex = kLightGrey;  // lightgrey on black is pair 0
  if (index == defaultIndex) return 0;
  return index < defaultIndex ? index + 1 : index;
}

// Bit 7 of the attribute is dropped. 0x1E, foreground 14 on background 1, becomes pair 30 with
// sixteen colours, pair 14 and bold with eight, and bold reverse without colour.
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

// Needs a pair for every foreground and background together, 128 or 64. A terminal with 16 colours
// but only 64 pairs is therefore used with eight.
ColourDepth DepthFor(bool hasColours, int colours, int pairs) {
  if (!hasColours) return ColourDepth::None;
  if (colours >= 16 && pairs >= 16 * 8) return ColourDepth::Sixteen;
  if (colours >= 8 && pairs >= 8 * 8) return ColourDepth::Eight;
  return ColourDepth::None;
}

namespace {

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

}  // namespace

// The flag is taken before the size is read, so a resize that comes in between is noticed next
// time. The result is true even when the size cannot be read, so the caller still repaints.
bool ApplyResize(int fd) {
  if (!TakeResize()) return false;
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
  return true;
}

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
        // getcchar replaces the letter in wc with the terminal's character; its attributes must be
        // merged in, or the plain letter could show.
        getcchar(NCURSES_WACS(wc[0]), wc, &acsAttr, &acsPair, nullptr);
        a |= acsAttr;
      }
    } else if (wcwidth(wc[0]) < 1) {
      // A character without a width of its own would shift the rest of the row.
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
    const char* style = TerminalCapability("Ss");  // set cursor style
    if (shape == 0 || !style) {
      if (curs_set(shape) == ERR && shape == 2) curs_set(1);
      return;
    }
    // The style sequence does not unhide a cursor that was hidden before.
    curs_set(1);
    WriteBesideCurses(tiparm(style, shape == 2 ? kBlinkingBlock : kBlinkingUnderline));
  }

  // n counts the characters stored and x the screen columns. They part at a wide glyph, where one
  // cchar_t covers two columns: at x 4, n goes up by one and x goes to 6.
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
    // Equal cells can mean other characters once the double-byte mode changes, so every visible
    // row is redrawn.
    const bool modeChanged = !drawnOnce || screen.doubleByte != last.doubleByte;
    for (int y = 0; y < rows; ++y) {
      bool changed = full || modeChanged;
      for (int x = 0; !changed && x < kScreenCols; ++x) changed = !(screen.At(x, y) == last.At(x, y));
      if (changed) DrawRow(screen, y);
    }
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires.
    const int cx = std::clamp(screen.cursorX, 0, std::max(0, std::min(COLS, kScreenCols) - 1));
    const int cy = std::clamp(screen.cursorY, 0, std::max(0, rows - 1));
    // Drawing rows moves the curses cursor, so it is placed after them.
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
  if (!TerminalSessionActive()) return;
  const bool resized = ApplyResize(STDIN_FILENO);
  // Draw writes at most kScreenCols by kScreenRows cells; what an earlier size left outside them
  // is erased here.
  if (resized) werase(stdscr);
  impl_->Draw(screen, resized);
}

void TerminalScreen::Redraw() {
  if (!TerminalSessionActive()) return;
  ApplyResize(STDIN_FILENO);
  werase(stdscr);
  // Draw assigns to last, so it gets a copy rather than a reference to it.
  const CellScreen copy = impl_->last;
  impl_->Draw(copy, true);
}

}  // namespace korv
