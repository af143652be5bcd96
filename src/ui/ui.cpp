/*
 * Keeps a stack of pop-up windows over a cell screen and builds message boxes, wait boxes and a
 * one-line input on it. OpenWindow copies the cells it will cover and then draws the frame;
 * CloseWindow puts them back, so windows have to be closed in the reverse order of opening.
 * Drawing changes only cells; reading a key is what normally copies them to the presenter. WinX
 * and WinY follow the topmost window, so a position in an outer box must be computed before
 * another window opens. Conditions that end the program leave as a FatalExit exception.
 */
#include "ui/ui.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace korv {

namespace {

constexpr const char* kTooManyWindows = "Too many Windows.\r\n";
constexpr const char* kNoSaveArea = "Memory allocation ERROR.\r\n";

// Second-button labels by message kind; kind 0 has none.
constexpr std::array<std::string_view, 6> kSecondButton = {"", "CANCEL", "IGNORE", "RETRY", "QUIT", "ABORT"};
constexpr std::string_view kOkLabel = "O.K.";
constexpr size_t kPrintAtMax = 99;

// Indexed by FramePart / LinePart: single-byte code page 437, then the double-byte set.
constexpr std::array<uint8_t, 6> kFrameSingle = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr std::array<uint8_t, 6> kFrameDouble = {0x01, 0x02, 0x03, 0x04, 0x06, 0x05};
constexpr std::array<uint8_t, 10> kLineSingle = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC2, 0xC1, 0xC3, 0xB4};
constexpr std::array<uint8_t, 10> kLineDouble = {0x01, 0x02, 0x03, 0x04, 0x06, 0x05, 0x16, 0x15, 0x19, 0x17};

// Lines of the video-mode error, for a 40-column screen and for any other.
constexpr std::array<std::string_view, 3> kVideoError40 = {
    "***********************************", "*** VIDEO MODE SETTING ERROR !! ***",
    "***********************************"};
constexpr std::array<std::string_view, 3> kVideoError80 = {
    "**********************************", "*** VIDEO MODE SETTING ERROR!! ***",
    "**********************************"};

// Presents before throwing, because no key read follows that would bring the text to the terminal.
// The window stack is left as it was.
[[noreturn]] void Fatal(Ui& ui, const char* text) {
  ui.screen.Clear(attr::Black);
  PutText(ui, text, 0, 0, attr::Normal);
  Present(ui);
  throw FatalExit{1, text};
}

std::string VFormat(const char* format, va_list args) {
  char buf[256];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  // vsnprintf returns the length the full text would have had, so a 300-character result is capped
  // to the 255 characters that buf really holds.
  if (n < 0) return {};
  return std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

}  // namespace

// The set is chosen at each call: switching doubleByte affects frames drawn afterwards, while
// those already on the screen keep their bytes.
uint8_t FrameChar(const Ui& ui, FramePart part) {
  return (ui.doubleByte ? kFrameDouble : kFrameSingle)[static_cast<size_t>(part)];
}

uint8_t LineChar(const Ui& ui, LinePart part) {
  return (ui.doubleByte ? kLineDouble : kLineSingle)[static_cast<size_t>(part)];
}

void DrawFrame(Ui& ui, int x, int y, int w, int h, uint8_t a) {
  const int right = x + w - 1, bottom = y + h - 1;
  for (int row = y; row <= bottom; ++row) {
    const bool top = row == y, bot = row == bottom;
    for (int col = x; col <= right; ++col) {
      uint8_t ch = ' ';
      const bool l = col == x, r = col == right;
      // The top row is tested first, so a frame one row high gets top corners only. OpenWindow
      // avoids that case by raising w and h to at least 2.
      if (top) ch = FrameChar(ui, l ? FramePart::TopLeft : r ? FramePart::TopRight : FramePart::Horizontal);
      else if (bot) ch = FrameChar(ui, l ? FramePart::BottomLeft : r ? FramePart::BottomRight : FramePart::Horizontal);
      else if (l || r) ch = FrameChar(ui, FramePart::Vertical);
      ui.screen.Put(col, row, ch, a);
    }
  }
}

// The flag is held twice, in the Ui for choosing frame bytes and in the screen for its presenter;
// setting one alone would let them disagree.
void SetDoubleByte(Ui& ui, bool on) {
  ui.doubleByte = on;
  ui.screen.doubleByte = on;
}

void OpenWindow(Ui& ui, int x, int y, int w, int h, uint8_t a) {
  if (ui.windows.size() >= kMaxWindows) Fatal(ui, kTooManyWindows);
  w = std::max(w, 2);
  h = std::max(h, 2);
  Window win;
  win.left = x;
  win.top = y;
  win.right = x + w - 1;
  win.bottom = y + h - 1;
  // One column more on the left restores a double-byte character that the frame cuts.
  win.savedLeft = x > 0 ? x - 1 : x;
  const size_t cols = static_cast<size_t>(win.right - win.savedLeft + 1);
  win.saveBytes = 2 * cols * static_cast<size_t>(h);
  // Counted at 2 bytes a cell whatever the size of Cell: an 80 x 25 window at column 0 takes 4000
  // bytes, so 16 of them fit in 65000 and the 17th fails here, before the limit of 20 windows is
  // reached.
  if (ui.saveUsed + win.saveBytes > kSaveAreaBytes) Fatal(ui, kNoSaveArea);
  win.saved.reserve(cols * static_cast<size_t>(h));
  // Must run before DrawFrame, or the window would save its own frame. Cells off the screen are
  // stored as blanks so that the list keeps its full rectangle and CloseWindow can walk it with a
  // plain index.
  for (int row = win.top; row <= win.bottom; ++row)
    for (int col = win.savedLeft; col <= win.right; ++col)
      win.saved.push_back(CellScreen::Inside(col, row) ? ui.screen.At(col, row) : Cell{});
  ui.saveUsed += win.saveBytes;
  ui.windows.push_back(std::move(win));
  DrawFrame(ui, x, y, w, h, a);
}

int CloseWindow(Ui& ui) {
  if (ui.windows.empty()) return 0;
  const Window& win = ui.windows.back();
  size_t i = 0;
  // Same row and column order as the save loop; i advances for off-screen cells too, which keeps
  // the rest aligned.
  for (int row = win.top; row <= win.bottom; ++row)
    for (int col = win.savedLeft; col <= win.right; ++col, ++i)
      if (CellScreen::Inside(col, row)) ui.screen.At(col, row) = win.saved[i];
  // win refers into the vector, so its share is given back before pop_back destroys it.
  ui.saveUsed -= win.saveBytes;
  ui.windows.pop_back();
  return static_cast<int>(ui.windows.size());
}

bool CloseAllWindows(Ui& ui) {
  // Taken before the loop, since CloseWindow returns 0 both for an empty stack and after closing
  // the last window.
  const bool any = !ui.windows.empty();
  while (CloseWindow(ui) > 0) {
  }
  return any;
}

int WindowCount(const Ui& ui) { return static_cast<int>(ui.windows.size()); }

int WinX(const Ui& ui, int dx) { return (ui.windows.empty() ? 0 : ui.windows.back().left) + dx; }
int WinY(const Ui& ui, int dy) { return (ui.windows.empty() ? 0 : ui.windows.back().top) + dy; }

// A newline alone keeps the column: "ab\ncd" at (5, 2) puts "cd" at column 7 of row 3, and "\r\n"
// is needed to return to column 5. Text is not wrapped at the right edge.
void PutText(Ui& ui, std::string_view text, int x, int y, int a) {
  const uint8_t use = a < 0 ? ui.attr : static_cast<uint8_t>(a);
  int col = x, row = y;
  for (unsigned char c : text) {
    if (c == '\n') {
      ++row;
    } else if (c == '\r') {
      col = x;
    } else {
      ui.screen.Put(col, row, c, use);
      ++col;
    }
  }
  ui.screen.cursorX = col;
  ui.screen.cursorY = row;
}

int PrintAt(Ui& ui, int x, int y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  // A second, tighter cut after the one in VFormat; the returned count is that of the characters
  // written, not of the full text.
  if (text.size() > kPrintAtMax) text.resize(kPrintAtMax);
  PutText(ui, text, x, y);
  return static_cast<int>(text.size());
}

void ClearArea(Ui& ui, int x, int y, int w, int h, uint8_t a) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) ui.screen.Put(col, row, ' ', a);
}

void PaintAttr(Ui& ui, int x, int y, int n, uint8_t a) {
  for (int col = x; col < x + n; ++col)
    if (CellScreen::Inside(col, y)) ui.screen.At(col, y).attr = a;
}

void SetAttr(Ui& ui, uint8_t a) { ui.attr = a; }

void SetCursor(Ui& ui, int x, int y) {
  ui.screen.cursorX = x;
  ui.screen.cursorY = y;
}
void HideCursor(Ui& ui) { ui.screen.cursor = CursorShape::Hidden; }
void NormalCursor(Ui& ui) { ui.screen.cursor = CursorShape::Underline; }
void BlockCursor(Ui& ui) { ui.screen.cursor = CursorShape::Block; }

void ScrollArea(Ui& ui, int left, int top, int right, int bottom, int down) {
  // Clamped first because copyRow reaches cells through At without a check of its own.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kScreenCols - 1);
  bottom = std::min(bottom, kScreenRows - 1);
  if (left > right || top > bottom) return;
  auto copyRow = [&](int from, int to) {
    for (int col = left; col <= right; ++col) ui.screen.At(col, to) = ui.screen.At(col, from);
  };
  if (down) {
    // Starts at the bottom so that each row is copied before it is overwritten; from the top, the
    // first row would be repeated all the way down. Scrolling up needs the opposite order.
    for (int row = bottom; row > top; --row) copyRow(row - 1, row);
    ClearArea(ui, left, top, right - left + 1, 1, attr::Black);
  } else {
    for (int row = top; row < bottom; ++row) copyRow(row + 1, row);
    ClearArea(ui, left, bottom, right - left + 1, 1, attr::Black);
  }
}

void Present(Ui& ui) {
  if (ui.presenter) ui.presenter->Present(ui.screen);
}

uint16_t GetKey(Ui& ui) { return KeyCode(GetFullKey(ui)); }

uint16_t PollKey(Ui& ui) {
  Present(ui);
  return ui.keys.PollKey();
}

// Presenting here shows whatever was drawn since the last key, so screens need not do it
// themselves before waiting.
uint16_t GetFullKey(Ui& ui) {
  Present(ui);
  return ui.keys.ReadFull();
}

MessageAnswer ShowMessageText(Ui& ui, MessageKind kind, std::string_view text) {
  // An unknown kind becomes a plain OK box, which also keeps the index into kSecondButton in
  // range.
  if (kind < 0 || kind >= static_cast<int>(kSecondButton.size())) kind = kMsgOk;
  if (text.size() > 74) text = text.substr(0, 74);
  // At least 20 columns leave room for two buttons. The longest text, 74, gives a box 78 wide from
  // column 1 to 78.
  const int n = std::max(static_cast<int>(text.size()), 20);
  OpenWindow(ui, (76 - n) / 2, 9, n + 4, 8, attr::Message);
  PutText(ui, text, WinX(ui, 2), WinY(ui, 2), attr::Message);

  // Read while the message box is still topmost. For a 20-column text the box starts at 28 and b
  // is 29: two buttons start at 30 and 41, while a single OK is moved by 6 to start at 36, the
  // middle of the box.
  int b = WinX(ui, (n - 20) / 2 + 1);
  const int r = WinY(ui, 4);
  const bool two = kind != kMsgOk;
  if (two) {
    OpenWindow(ui, b + 12, r, 8, 3, attr::List);
    PutText(ui, kSecondButton[static_cast<size_t>(kind)], b + 13, r + 1, attr::List);
  } else {
    b += 6;
  }
  OpenWindow(ui, b + 1, r, 8, 3, attr::List);
  PutText(ui, kOkLabel, b + 3, r + 1, attr::List);

  bool ok = true;
  auto paint = [&] {
    PaintAttr(ui, b + 3, r + 1, 4, ok ? attr::Normal : attr::List);
    if (two) PaintAttr(ui, b + 14, r + 1, 4, ok ? attr::List : attr::Normal);
  };
  paint();
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Enter || k == key::Space) break;
    // Each of these keys toggles the choice, Esc included: it does not close the box. With a
    // single button they are ignored.
    if (two && (k == key::Tab || k == key::Esc || k == key::Left || k == key::Right)) {
      ok = !ok;
      paint();
    }
  }
  // Up to three windows go, in reverse order: OK, the second button if there is one, then the box.
  CloseWindow(ui);
  if (two) CloseWindow(ui);
  CloseWindow(ui);
  return ok ? MessageAnswer::Ok : MessageAnswer::Second;
}

MessageAnswer ShowMessage(Ui& ui, MessageKind kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return ShowMessageText(ui, kind, text);
}

void ShowWaitText(Ui& ui, std::string_view text) {
  // Kept on the screen: a longer text would start left of column 0.
  if (text.size() > 76) text = text.substr(0, 76);
  // The frame and margins add 4 columns, so 76 characters fill the 80 exactly, from column 0;
  // "Wait" gives a box 8 wide at column 36.
  const int n = static_cast<int>(text.size());
  OpenWindow(ui, (80 - n - 4) / 2, 11, n + 4, 5, attr::Popup);
  PutText(ui, text, WinX(ui, 2), WinY(ui, 2), attr::Popup);
  // On the terminal at once: the caller goes on working without reading a key.
  Present(ui);
}

void ShowWait(Ui& ui, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  ShowWaitText(ui, text);
}

namespace {

// The field: text left-justified, cut or padded to width.
std::string FieldText(std::string_view text, int width) {
  // The cast needs a width that is not negative; InputLine raises it to at least 1 first.
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

}  // namespace

// The outer loop shows the current text and waits; the first character typed starts a new entry
// instead of editing the old one, and a control code below 0x20 starts it with a space. Enter as
// the very first key leaves text untouched.
int InputLine(Ui& ui, std::string& text, int width, int x, int y) {
  if (width < 1) width = 1;
  const size_t w = static_cast<size_t>(width);
  for (;;) {
    PutText(ui, FieldText(text, width), x, y, attr::Normal);
    const uint16_t first = GetKey(ui);
    if (first == key::Esc || first == key::Enter) return first;
    if (first > 0xFF) {
      PutText(ui, FieldText(text, width), x, y, attr::List);
      return first;
    }
    // The entry is what stands before the input position; the underscore marks that
    // position while there is room for it.
    std::string entry(1, first < 0x20 ? ' ' : static_cast<char>(first));
    uint16_t k = 0;
    for (;;) {
      std::string shown = entry;
      // With width 3, typing "abc" shows "a_", "ab_" and then "abc"; further characters are
      // ignored until one is removed.
      if (width >= 2 && entry.size() < w) shown.push_back('_');
      PutText(ui, FieldText(shown, width), x, y, attr::Normal);
      k = GetKey(ui);
      if (k == key::Enter || k == key::Esc) break;
      if (k == key::Backspace || k == key::Left || k == key::Delete) {
        if (!entry.empty()) entry.pop_back();
      } else if (k >= 0x20 && k <= 0xFF) {
        if (entry.size() < w) entry.push_back(static_cast<char>(k));
        else if (width == 1) entry[0] = static_cast<char>(k);  // a one-cell field is retyped in place
      }
    }
    // Esc during typing drops the entry and goes round the outer loop, which shows the old text
    // again; a second Esc leaves. Enter on an emptied entry stores a field of spaces.
    if (k == key::Enter) {
      text = FieldText(entry, width);
      PutText(ui, text, x, y, attr::List);
      return key::Enter;
    }
  }
}

void CheckVideoMode(Ui& ui, int cols, int rows) {
  if (cols >= kScreenCols && rows >= kScreenRows) return;
  // The narrow lines are 35 characters from column 2, ending at column 36. A terminal wide enough
  // but with too few rows gets the other set.
  const bool narrow = cols <= 40;
  const auto& lines = narrow ? kVideoError40 : kVideoError80;
  const int col = narrow ? 2 : 20;
  ui.screen.Clear(attr::Black);
  std::string text;
  for (int i = 0; i < 3; ++i) {
    PutText(ui, lines[static_cast<size_t>(i)], col, 11 + i, attr::Normal);
    // The same lines travel in the exception, so they can be printed once the terminal is
    // restored.
    text.append(lines[static_cast<size_t>(i)]).append("\n");
  }
  NormalCursor(ui);
  throw FatalExit{0, text};
}

}  // namespace korv
