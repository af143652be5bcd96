#include "ui/field_editor.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"

namespace korv {

namespace {

constexpr uint8_t kFiller = 0xFF;
constexpr int kLineLength = 64;  // a longer field continues on the next row

struct Field {
  Ui& ui;
  int x, y;
  std::span<uint8_t> buf;
  int length;
  int count = 0;
  std::vector<uint8_t> marks;

  void Remark() { marks = ScreenPairMarks(ui, buf); }
  // Cell 63 ends the first row and cell 64 starts the next one at x again; there is no third row.
  int CellX(int p) const { return p < kLineLength ? x + p : x + p - kLineLength; }
  int CellY(int p) const { return p < kLineLength ? y : y + 1; }

  void Redraw() {
    for (int p = 0; p < length; ++p) ui.screen.Put(CellX(p), CellY(p), ' ', ui.attr);
    for (int p = 0; p < length; ++p)
      if (buf[static_cast<size_t>(p)] != kFiller)
        ui.screen.Put(CellX(p), CellY(p), buf[static_cast<size_t>(p)], attr::Normal);
  }

  // Removes n bytes at p; the end fills with the filler.
  void Remove(int p, int n) {
    auto first = buf.begin() + p;
    // A forward copy is right here because the target lies before the source. The caller must make
    // sure that n bytes exist at p.
    std::copy(first + n, buf.end(), first);
    std::fill(buf.end() - n, buf.end(), kFiller);
  }
  uint8_t At(int p) const { return buf[static_cast<size_t>(p)]; }
  uint8_t MarkAt(int p) const { return marks[static_cast<size_t>(p)]; }
};

}  // namespace

std::vector<uint8_t> PairMarks(std::span<const uint8_t> buffer) {
  std::vector<uint8_t> marks(buffer.size(), kPairSingle);
  for (size_t i = 0; i < buffer.size(); ++i) {
    // A lead byte in the last position has no partner and stays single. Otherwise the second byte
    // is skipped, so that it is not taken for a lead itself.
    if (IsSjisLead(buffer[i]) && i + 1 < buffer.size()) {
      marks[i] = kPairFirst;
      marks[++i] = kPairSecond;
    }
  }
  return marks;
}

std::vector<uint8_t> ScreenPairMarks(const Ui& ui, std::span<const uint8_t> buffer) {
  return ui.doubleByte ? PairMarks(buffer) : std::vector<uint8_t>(buffer.size(), kPairSingle);
}

int EditField(Ui& ui, int x, int y, const AllowedList& allowed, std::span<uint8_t> buffer, bool fixedMode) {
  if (buffer.size() > kMaxFieldLength) buffer = buffer.first(kMaxFieldLength);
  if (buffer.empty()) return key::Enter;
  Field f{ui, x, y, buffer, static_cast<int>(buffer.size())};
  const int last = f.length - 1;
  // The count starts as the position of the first empty cell, and Right may not move the cursor
  // past it.
  f.count = static_cast<int>(std::find(buffer.begin(), buffer.end(), kFiller) - buffer.begin());
  f.Remark();
  bool insert = true;
  int p = 0;
  auto isAllowed = [&](uint8_t c) { return std::find(allowed.begin(), allowed.end(), c) != allowed.end(); };

  f.Redraw();
  for (;;) {
    if (insert) BlockCursor(ui);
    else NormalCursor(ui);
    SetCursor(ui, f.CellX(p), f.CellY(p));
    const uint16_t k = GetFullKey(ui);
    if (k == key::FullEsc) {
      HideCursor(ui);
      return key::Esc;
    }
    if (k == key::FullEnter) {
      f.Redraw();
      HideCursor(ui);
      return key::Enter;
    }
    switch (k) {
      case key::Left:
        if (p > 0) --p;
        if (f.MarkAt(p) == kPairSecond) --p;
        continue;
      case key::Right:
        if (p < f.count && p < last) {
          ++p;
          // Landing on the second half of a pair moves on to the next character, or back to the
          // first half when the pair ends the field.
          if (f.MarkAt(p) == kPairSecond) p = p + 1 <= last ? p + 1 : p - 1;
        }
        continue;
      case key::Insert:
        // With fixedMode the key has no effect, and the field keeps the insert mode it starts in.
        if (!fixedMode) insert = !insert;
        continue;
      case key::FullBackspace:
        if (p == 0) continue;
        if (f.MarkAt(p - 1) == kPairSecond) {
          f.Remove(p - 2, 2);
          f.count = std::max(f.count - 2, 0);
          p -= 2;
        } else {
          if (f.At(p - 1) != kFiller) f.count = std::max(f.count - 1, 0);
          f.Remove(p - 1, 1);
          --p;
        }
        f.Remark();
        f.Redraw();
        continue;
      case key::Delete:
        if (f.MarkAt(p) == kPairFirst) {
          f.Remove(p, 2);
          f.count = std::max(f.count - 2, 0);
        } else {
          if (f.At(p) != kFiller) f.count = std::max(f.count - 1, 0);
          f.Remove(p, 1);
        }
        f.Remark();
        f.Redraw();
        continue;
      default:
        break;
    }

    const uint8_t c = static_cast<uint8_t>(k & 0xFF);
    if (c == 0) continue;  // a key without a character code
    if (ui.doubleByte && (k >> 8) == 0 && IsSjisLead(c)) {
      GetFullKey(ui);  // a double-byte character is read whole and refused
      continue;
    }
    if (!isAllowed(c)) continue;

    // At the last cell there is nothing to shift, so the character replaces what is there in
    // either mode.
    if (p == last) {
      f.count = std::min(f.count + 1, f.length);
    } else if (insert) {
      f.count = std::min(f.count + 1, f.length);
      // Looked up before the shift: a pair in the last two cells loses its second byte over the
      // end. Its first byte would be left alone in the last cell, so that cell is emptied and the
      // count falls to one below the length.
      const bool cutsPair = f.MarkAt(last - 1) == kPairFirst;
      std::copy_backward(buffer.begin() + p, buffer.end() - 1, buffer.end());
      if (cutsPair) {
        buffer[static_cast<size_t>(last)] = kFiller;
        f.count = f.length - 1;
      }
    } else {
      // Overwriting the first half of a pair would strand its second half, so that byte becomes an
      // empty cell.
      if (f.MarkAt(p + 1) == kPairSecond) buffer[static_cast<size_t>(p + 1)] = kFiller;
      if (f.At(p) == kFiller) ++f.count;
    }
    buffer[static_cast<size_t>(p)] = c;
    f.Remark();
    f.Redraw();
    if (p < last) ++p;
  }
}

// ---- two-choice pop-ups ---------------------------------------------------------------

int ChooseTwo(Ui& ui, const TwoChoice& choice, int initial) {
  int current = initial ? 1 : 0;
  auto paint = [&] {
    PaintAttr(ui, choice.firstX, choice.y, choice.width, current == 0 ? attr::Normal : attr::List);
    PaintAttr(ui, choice.secondX, choice.y, choice.width, current == 1 ? attr::Normal : attr::List);
  };
  paint();
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == key::Enter) return current;
    if (k == key::Esc) return -1;
    if (k == key::Left || k == key::Right) {
      current = k == key::Left ? 0 : 1;
      paint();
    }
  }
}

void OpenChoiceBox(Ui& ui, int x, int y, int w, std::string_view title, std::string_view line) {
  OpenWindow(ui, x, y, w, 3, attr::Popup);
  PutText(ui, title, WinX(ui, (w - static_cast<int>(title.size())) / 2), WinY(ui, 0), attr::Popup);
  PutText(ui, line, WinX(ui, 1), WinY(ui, 1), attr::List);
}

int AddressDisplayBox(Ui& ui, int flag, int column, int row) {
  // Bit 0 of flag set highlights the first choice, and the result is turned round to match: first
  // gives 1, second 0, Esc -1. ChooseTwo opens no window, so the one closed next must be open
  // before the call.
  const int chosen = ChooseTwo(ui, TwoChoice{column, column + 13, row, 11}, (flag & 1) ? 0 : 1);
  CloseWindow(ui);
  return chosen < 0 ? -1 : chosen == 0 ? 1 : 0;
}

}  // namespace korv
