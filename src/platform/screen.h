#pragma once
// The 80 x 25 cell screen every part of the system draws on. A terminal backend
// copies it to the real terminal; tests read it directly.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // PC attribute: background << 4 | foreground
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { Hidden, Underline, Block };  // Block: the field editor's insert mode

struct CellScreen {
  std::array<Cell, kScreenCols * kScreenRows> cells{};
  int cursorX = 0;
  int cursorY = 0;
  CursorShape cursor = CursorShape::Underline;
  // Double-byte mode: frame bytes 0x01..0x06 are box glyphs, Shift-JIS pairs are text.
  bool doubleByte = false;

  static bool Inside(int x, int y) { return x >= 0 && x < kScreenCols && y >= 0 && y < kScreenRows; }
  Cell& At(int x, int y) { return cells[static_cast<size_t>(y * kScreenCols + x)]; }
  const Cell& At(int x, int y) const { return cells[static_cast<size_t>(y * kScreenCols + x)]; }
  // Writes that fall outside the screen are dropped, never wrapped.
  void Put(int x, int y, uint8_t ch, uint8_t attr) {
    if (Inside(x, y)) At(x, y) = Cell{ch, attr};
  }
  void Clear(uint8_t attr = 0x07) { cells.fill(Cell{' ', attr}); }

  // The characters of row y from column x, n cells (for tests and diagnostics).
  std::string Row(int y, int x = 0, int n = kScreenCols) const {
    std::string s;
    for (int i = x; i < x + n && i < kScreenCols; ++i) s.push_back(static_cast<char>(At(i, y).ch));
    return s;
  }
};

// Copies the cell screen to a real display (the terminal backend); tests need none.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(const CellScreen& screen) = 0;
};

}  // namespace korv
