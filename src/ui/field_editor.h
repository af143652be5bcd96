#pragma once
// The line field editor for fixed-length byte fields (names, preset messages, call
// numbers), the allowed-character lists it checks against, and the two-choice pop-ups
// (OK/CANCEL, Yes/No and their kin) that many screens share.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/allowed_list.h"
#include "ui/ui.h"

namespace korv {

// ---- field editor -----------------------------------------------------------------

constexpr size_t kMaxFieldLength = 128;

// Edits buffer (1..128 bytes, text then 0xFF filler) in place at (x, y); a field longer
// than 64 bytes takes a second line. Insert mode at first (block cursor); with fixedMode
// the Insert key does not switch. On a double-byte screen Shift-JIS pairs are kept whole
// and typed ones refused; on a single-byte screen each byte is a character of its own. Returns 13 (Enter) or
// 27 (Esc: the buffer holds what was typed); the cursor is hidden afterwards.
int EditField(Ui& ui, int x, int y, const AllowedList& allowed, std::span<uint8_t> buffer, bool fixedMode);

// Pair marks of a buffer: a single byte, the first byte of a Shift-JIS pair, its second.
enum PairMark : uint8_t { kPairSingle = 0, kPairFirst = 1, kPairSecond = 2 };
std::vector<uint8_t> PairMarks(std::span<const uint8_t> buffer);
// The marks as the screen shows the bytes: only a double-byte screen holds pairs; on a
// single-byte one the same bytes are code page 437 characters of one cell each.
std::vector<uint8_t> ScreenPairMarks(const Ui& ui, std::span<const uint8_t> buffer);

// ---- two-choice pop-ups ---------------------------------------------------------------

// Two choice cells on one row, each `width` cells from its column (absolute positions).
struct TwoChoice {
  int firstX = 0;
  int secondX = 0;
  int y = 0;
  int width = 0;
};

// Shows the current choice in 0x07 and the other in 0x70; Left takes the first, Right the
// second, other keys but Enter and Esc are ignored. Returns 0 (first) or 1 (second) on
// Enter, -1 on Esc. Opens and closes nothing.
int ChooseTwo(Ui& ui, const TwoChoice& choice, int initial = 0);

// Texts of the quit pop-ups: the start-up prompt and the main screen's box share them.
inline constexpr std::string_view kTextQuitTitle = " Quit ";
inline constexpr std::string_view kTextOkCancel = "   OK    CANCEL ";

// The 3-row pop-up of such a choice: a window at (x, y), w wide, attribute 0x30, title
// centred on its top frame line, line written at window column 1, row 1 in 0x70.
void OpenChoiceBox(Ui& ui, int x, int y, int w, std::string_view title, std::string_view line);

// The Yes/No chooser of the display questions; the caller opens and labels the window.
// Yes is the 11 cells at column, No the 11 at column + 13; Yes is current at first when
// bit 0 of flag is set. Enter closes the window: 1 Yes, 0 No; Esc closes it: -1.
int AddressDisplayBox(Ui& ui, int flag, int column, int row);

}  // namespace korv
