#pragma once
// Rows of single-line boxes (list frames with junctions), written from a pattern so that
// every box of the list screens is drawn by the same code in either character set.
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

}  // namespace korv
