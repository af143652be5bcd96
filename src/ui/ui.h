#pragma once
// The window library every screen draws with: a stack of framed pop-up windows that
// save and restore what they cover, text and attribute output at cell positions,
// scrolling, keys, message boxes, wait boxes and a one-line input.
//
// All state lives in an explicit `Ui` that the program (or a test) builds over a cell
// screen and a key source; nothing here is global.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/sink.h"

namespace korv {

constexpr int kMaxWindows = 20;
// The wait box shown while a ROM map loads or reloads.
constexpr std::string_view kTextWait = "Wait";
constexpr size_t kSaveAreaBytes = 65000;

// PC text attributes the screens use.
namespace attr {
constexpr uint8_t Black = 0x00, Normal = 0x07, Popup = 0x30, Message = 0x50, List = 0x70;
}  // namespace attr

// Ends the program from deep inside a screen without calling exit() there: the program's
// top level catches it, restores the terminal, prints `text` (when not empty) on the
// standard output and exits with `status`. Tests catch it like any other exception.
struct FatalExit {
  int status = 0;
  std::string text;
};

// One open window: its rectangle and the cells it covers.
struct Window {
  int left = 0, top = 0, right = 0, bottom = 0;
  int savedLeft = 0;        // the saved rectangle starts one column left of the window when it can
  size_t saveBytes = 0;     // its share of the save area
  std::vector<Cell> saved;  // row by row, (right - savedLeft + 1) cells per row
};

struct Ui {
  Ui(CellScreen& s, KeySource& k, Presenter* p = nullptr) : screen(s), keys(k), presenter(p) {}

  CellScreen& screen;
  KeySource& keys;
  Presenter* presenter;  // null in tests: nothing is copied anywhere

  std::vector<Window> windows;  // bottom first; at most kMaxWindows
  size_t saveUsed = 0;          // bytes of the save area in use (2 per saved cell)
  uint8_t attr = attr::Normal;  // current attribute (PrintAt, PutText without attribute)
  bool doubleByte = false;      // DoubleByteText: frame bytes and some texts; use SetDoubleByte
};

// ---- frame characters -------------------------------------------------------------

// The window frame (double line in code page 437, or the double-byte frame bytes) and the
// single-line set with junctions that list boxes draw.
enum class FramePart : uint8_t {
  TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical,
};
enum class LinePart : uint8_t {
  TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical,
  DownJunction, UpJunction, LeftJunction, RightJunction,
};
uint8_t FrameChar(const Ui& ui, FramePart part);
uint8_t LineChar(const Ui& ui, LinePart part);
// Draws a w x h window frame at (x, y) in attr; the inside is blanked in attr.
void DrawFrame(Ui& ui, int x, int y, int w, int h, uint8_t attr);

// Sets DoubleByteText for the library and the screen's presenter.
void SetDoubleByte(Ui& ui, bool on);

// ---- windows --------------------------------------------------------------------

// Pushes a framed window. Throws FatalExit{1, "Too many Windows.\r\n"} with 20 windows
// open and FatalExit{1, "Memory allocation ERROR.\r\n"} when the save area is exhausted
// (the screen is cleared and the text written at (0, 0) first).
void OpenWindow(Ui& ui, int x, int y, int w, int h, uint8_t attr);
// Restores the topmost window's cells and pops it; the number of windows still open
// (0 when none was open).
int CloseWindow(Ui& ui);
// True when any window was open.
bool CloseAllWindows(Ui& ui);
int WindowCount(const Ui& ui);
// Coordinates relative to the topmost window (the frame at offset 0).
int WinX(const Ui& ui, int dx);
int WinY(const Ui& ui, int dy);

// ---- output ---------------------------------------------------------------------

// Writes text at (x, y) in attr (the current attribute when attr < 0); the cursor
// moves after it. '\n' moves down one row, '\r' back to column x.
void PutText(Ui& ui, std::string_view text, int x, int y, int attr = -1);
// Formats into at most 99 characters and writes them in the current attribute.
int PrintAt(Ui& ui, int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Blanks w x h cells from (x, y) in attr; the cursor stays.
void ClearArea(Ui& ui, int x, int y, int w, int h, uint8_t attr);
// Gives n cells from (x, y) the attribute attr, keeping their characters.
void PaintAttr(Ui& ui, int x, int y, int n, uint8_t attr);
void SetAttr(Ui& ui, uint8_t attr);
void SetCursor(Ui& ui, int x, int y);
void HideCursor(Ui& ui);
void NormalCursor(Ui& ui);  // two-line underline
void BlockCursor(Ui& ui);   // the field editor's insert mode
// Scrolls the rectangle one line (down != 0: down); the new line is blank, attribute 0.
void ScrollArea(Ui& ui, int left, int top, int right, int bottom, int down);

// Copies the screen to the presenter, if any.
void Present(Ui& ui);

// ---- keys -----------------------------------------------------------------------

// The 16-bit key code; the screen is presented first.
uint16_t GetKey(Ui& ui);
// A waiting key's code, or 0 at once.
uint16_t PollKey(Ui& ui);
// The full form (scan code << 8 | character), for the field editor.
uint16_t GetFullKey(Ui& ui);

// ---- boxes ----------------------------------------------------------------------

// Modal message box of the given kind (kMsgOk .. kMsgAbort).
MessageAnswer ShowMessage(Ui& ui, MessageKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
MessageAnswer ShowMessageText(Ui& ui, MessageKind kind, std::string_view text);
// Opens the wait box, copies the screen to the terminal and returns at once; the caller
// closes it with CloseWindow.
void ShowWait(Ui& ui, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ShowWaitText(Ui& ui, std::string_view text);

// One-line input of width cells at (x, y) into text (kept padded to width). Returns the
// key that ended it: 13 (Enter, text replaced), 27 (Esc) or an extended key before any
// typing (text unchanged).
int InputLine(Ui& ui, std::string& text, int width, int x, int y);

// The start-up check that the terminal holds an 80 x 25 text screen. On a smaller one
// throws FatalExit{0, <the boxed "VIDEO MODE SETTING ERROR" lines>}.
void CheckVideoMode(Ui& ui, int cols, int rows);

// ---- the message sink on a screen ---------------------------------------------------

class ScreenSink : public MessageSink {
 public:
  explicit ScreenSink(Ui& ui) : ui_(ui) {}
  MessageAnswer Message(MessageKind kind, std::string_view text) override { return ShowMessageText(ui_, kind, text); }
  void BeginWait(std::string_view text) override { ShowWaitText(ui_, text); }
  void EndWait() override { CloseWindow(ui_); }
  void Notice(std::string_view text) override {
    ShowWaitText(ui_, text);
    GetKey(ui_);
    CloseWindow(ui_);
  }

 private:
  Ui& ui_;
};

}  // namespace korv
