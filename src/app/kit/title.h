#pragma once
// The title screen shown once at start-up.
#include "ui/ui.h"

namespace korv {

// Opens the title window (it stays on the window stack under the later screens).
void ShowTitle(Ui& ui);

}  // namespace korv
