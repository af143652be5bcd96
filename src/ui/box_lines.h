#pragma once
// Rows of single-line boxes (list frames with junctions), written from a pattern so that
// every box of the list screens is drawn by the same code in either character set; and
// the error notice the list editors show on a refused input.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korv {

struct Ui;

// Pattern characters: 'L' 'R' top corners, 'l' 'r' bottom corners, '-' horizontal,
// '|' vertical, 'T' down-junction, 'U' up-junction, '[' left-junction, ']' right-junction;
// any other character stands for itself.
std::string BoxLine(const Ui& ui, std::string_view pattern);
// `count` copies of c.
inline std::string Rep(char c, int count) { return std::string(static_cast<size_t>(count > 0 ? count : 0), c); }

// A list box at (x, y) in the popup attribute: a heading row split into columns of the
// given inside widths, a junction line, bodyRows blank rows across all columns and the
// bottom line. The caller writes the headings.
void ColumnBox(Ui& ui, int x, int y, std::initializer_list<int> columns, int bodyRows);

// The headings of a box's columns: each text at its column of row y, in 0x30.
struct ColumnHeading {
  int x;
  std::string_view text;
};
void ColumnHeadings(Ui& ui, int y, std::initializer_list<ColumnHeading> headings);

// A width x 5 window at (x, y), attribute 0x30, with three lines from window column 4;
// waits for a key and closes.
void ErrorNotice(Ui& ui, int x, int y, const std::array<std::string_view, 3>& lines, int width = 39);

}  // namespace korv
