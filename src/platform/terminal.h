#pragma once
// The real terminal, through ncursesw: the cell screen copied to it and keys read
// from it. Only this part of the system talks to curses.
//
// A TerminalSession takes the terminal over and gives it back on every way out:
// its destructor, exit(), an uncaught exception (std::terminate), SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and the crash signals (terminal restored, then the signal's
// default action; a signal ignored at start stays ignored). Ctrl-Z suspends with
// the terminal given back and takes it again on resume. A fatal path may call
// RestoreTerminal() itself before it prints and exits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace korv {

struct TerminalSize {
  int cols = 0;
  int rows = 0;
  bool Holds(int c, int r) const { return cols >= c && rows >= r; }
};

// How PC attributes become terminal colours. PC colour numbers run BLACK BLUE
// GREEN CYAN RED MAGENTA BROWN LIGHTGREY (then the bright eight); terminal
// (ANSI) colours run BLACK RED GREEN YELLOW BLUE MAGENTA CYAN WHITE.
enum class ColourDepth : uint8_t { None, Eight, Sixteen };
// The terminal colour of PC colour 0..15 (bright ones as 8..15).
int TerminalColourOf(int pcColour);
struct CellStyle {
  int pair = 0;          // colour pair; 0 is lightgrey on black
  bool bold = false;     // bright foreground on an 8-colour terminal, or without colour
  bool reverse = false;  // a non-black background without colour
  bool operator==(const CellStyle&) const = default;
};
// The colour pair of a foreground (0..15) on a background (0..7), pairs 1.. for
// every other combination: 1..63 for 8 colours, 1..127 for 16.
int ColourPair(int fg, int bg, ColourDepth depth);
// The style of a PC attribute (bit 7, blink, is not shown).
CellStyle StyleOf(uint8_t attr, ColourDepth depth);
// The depth a terminal with these counts shows (pairs must cover every combination).
ColourDepth DepthFor(bool hasColours, int colours, int pairs);

// Copies the cell screen to the terminal. Keeps the copy it last sent and sends
// only the cells that changed; after a resize everything is drawn again.
// Made by TerminalSession once curses has started.
class TerminalScreen : public Presenter {
 public:
  TerminalScreen();
  ~TerminalScreen() override;
  void Present(const CellScreen& screen) override;
  // Draws the last presented screen again in full (after a resize).
  void Redraw();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Keys from the terminal. Reads raw bytes without blocking and decodes them with
// KeyDecoder; a lone Esc is decided after escDelayMs of quiet. Double-byte mode
// follows the presented screen's flag when a screen is attached (see
// TerminalSession), else SetDoubleByte.
class TerminalKeys : public KeySource {
 public:
  TerminalKeys(int fd, Clock& clock, uint32_t escDelayMs = 25);
  uint16_t ReadFull() override;
  uint16_t PollFull() override;

  void SetDoubleByte(bool on) { decoder_.SetDoubleByte(on); }
  // Typed text follows this screen's double-byte flag (nullptr: SetDoubleByte decides).
  void FollowScreen(const CellScreen* screen) { follow_ = screen; }
  // Called when a resize was noticed while reading (the session redraws there).
  std::function<void()> onResize;
  // Called before ReadFull blocks, and before PollFull looks (the session
  // presents the attached screen there, if any).
  std::function<void()> beforeWait;

 private:
  void ReadAvailable(int timeoutMs);  // waits at most timeoutMs (-1: for ever) for bytes
  bool TakeKey(uint16_t& key);

  int fd_;
  Clock& clock_;
  const CellScreen* follow_ = nullptr;
  uint32_t escDelayMs_;
  KeyDecoder decoder_;
  std::vector<uint16_t> ready_;
  size_t next_ = 0;
  uint64_t lastByteMs_ = 0;
};

// The terminal taken over for the program's run. Only one can be active.
class TerminalSession {
 public:
  // Prepares the terminal (alternate screen, no echo, keys unbuffered, cursor
  // hidden, screen blanked). Throws std::runtime_error when standard input or
  // output is not a terminal, the terminal cannot show the screens (its type unknown,
  // hardcopy or without cursor addressing: the reason is the text) or curses cannot
  // start; the terminal is then as it was.
  // When `screen` is given, keys present it before they wait and follow its
  // double-byte flag.
  explicit TerminalSession(Clock& clock, const CellScreen* screen = nullptr);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  Presenter& presenter();
  TerminalScreen& screen();
  KeySource& keys();
  TerminalKeys& terminalKeys();

  // The terminal's size now (resizes are noticed between calls).
  TerminalSize Size() const;
  // On a terminal smaller than cols x rows, shows `message` (one or more lines,
  // centred as far as it fits) and waits until the terminal is resized to hold
  // cols x rows (true) or the user presses Esc or timeoutMs passes (false;
  // timeoutMs < 0 waits for ever). Returns true at once when it already fits.
  bool WaitForSize(int cols, int rows, std::string_view message, int timeoutMs = -1);

  // Gives the terminal back now (idempotent); afterwards the session draws nothing.
  void End();
  bool Active() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Gives the terminal back if a session holds it: for a fatal path before it prints
// its message and exits. Safe to call at any time, more than once.
void RestoreTerminal();

// Text for standard error should an end or crash signal stop the program while it is
// set (what the interrupted job leaves behind); written after the terminal is given
// back. "" clears it.
void SetInterruptNotice(std::string_view text);

// For a job without a terminal session: while it lives, an end signal (Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT) writes the interrupt notice, when one is set, on standard error and
// then ends the program as it would have. A signal ignored at start stays ignored.
class InterruptNoticeSignals {
 public:
  InterruptNoticeSignals();
  ~InterruptNoticeSignals();
  InterruptNoticeSignals(const InterruptNoticeSignals&) = delete;
  InterruptNoticeSignals& operator=(const InterruptNoticeSignals&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korv
