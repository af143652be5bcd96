#include "app/kit/title.h"

namespace korv {

namespace {
constexpr std::string_view kTitle = "KORVANDEL";
}  // namespace

void ShowTitle(Ui& ui) {
  OpenWindow(ui, 15, 8, 50, 11, attr::Normal);
  PutText(ui, kTitle, 33, 11, attr::Normal);
}

}  // namespace korv
