/*
 * Builds rows of box-drawing characters from short patterns and puts them on the screen as list
 * frames. BoxLine gives one byte for each pattern character, which lets ColumnBox compose and
 * measure its rows as plain patterns first. ErrorNotice stands apart: it opens a window of its
 * own, waits for a key and closes it again.
 */
#include "ui/box_lines.h"

#include "ui/ui.h"

namespace korv {

std::string BoxLine(const Ui& ui, std::string_view pattern) {
  std::string line;
  line.reserve(pattern.size());
  for (char c : pattern) {
    switch (c) {
      case 'L': line.push_back(static_cast<char>(LineChar(ui, LinePart::TopLeft))); break;
      case 'R': line.push_back(static_cast<char>(LineChar(ui, LinePart::TopRight))); break;
      case 'l': line.push_back(static_cast<char>(LineChar(ui, LinePart::BottomLeft))); break;
      case 'r': line.push_back(static_cast<char>(LineChar(ui, LinePart::BottomRight))); break;
      case '-': line.push_back(static_cast<char>(LineChar(ui, LinePart::Horizontal))); break;
      case '|': line.push_back(static_cast<char>(LineChar(ui, LinePart::Vertical))); break;
      case 'T': line.push_back(static_cast<char>(LineChar(ui, LinePart::DownJunction))); break;
      case 'U': line.push_back(static_cast<char>(LineChar(ui, LinePart::UpJunction))); break;
      case '[': line.push_back(static_cast<char>(LineChar(ui, LinePart::LeftJunction))); break;
      case ']': line.push_back(static_cast<char>(LineChar(ui, LinePart::RightJunction))); break;
      default: line.push_back(c);
    }
  }
  return line;
}

void ColumnBox(Ui& ui, int x, int y, std::initializer_list<int> columns, int bodyRows) {
  std::string top = "L", heading = "|", junction = "[";
  // Each column ends in a joint, so the last joint is turned into a corner or a right junction
  // below. Widths 3 and 4 give "L---T----R", 10 characters with 8 inside.
  for (int width : columns) {
    top += Rep('-', width) + "T";
    heading += Rep(' ', width) + "|";
    junction += Rep('-', width) + "U";
  }
  top.back() = 'R';
  junction.back() = ']';
  const int inside = static_cast<int>(top.size()) - 2;
  PutText(ui, BoxLine(ui, top), x, y++, attr::Popup);
  PutText(ui, BoxLine(ui, heading), x, y++, attr::Popup);
  PutText(ui, BoxLine(ui, junction), x, y++, attr::Popup);
  // The columns divide only the heading, so the junction line closes them with up-junctions and
  // the body rows run across the whole inside.
  for (int r = 0; r < bodyRows; ++r) PutText(ui, BoxLine(ui, "|" + Rep(' ', inside) + "|"), x, y++, attr::Popup);
  PutText(ui, BoxLine(ui, "l" + Rep('-', inside) + "r"), x, y, attr::Popup);
}

void ColumnHeadings(Ui& ui, int y, std::initializer_list<ColumnHeading> headings) {
  for (const ColumnHeading& h : headings) PutText(ui, h.text, h.x, y, attr::Popup);
}

void ErrorNotice(Ui& ui, int x, int y, const std::array<std::string_view, 3>& lines, int width) {
  OpenWindow(ui, x, y, width, 5, attr::Popup);
  for (size_t i = 0; i < lines.size(); ++i) PutText(ui, lines[i], x + 4, y + 1 + static_cast<int>(i), attr::Popup);
  GetKey(ui);
  CloseWindow(ui);
}

}  // namespace korv
