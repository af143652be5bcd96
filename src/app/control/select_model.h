#pragma once
// Choosing the pager model from the ROM map's model table.
#include <string>
#include <vector>

#include "app/kit/session.h"

namespace korv {

// The chosen row of `models` (0 at once with at most one row). Esc offers the quit
// prompt. More than 20 rows scroll inside the window.
int SelectModel(Session& session, const std::vector<ModelEntry>& models);

// Selects the model and takes its name, code and the map's paging-system text into
// session.run.
void ChooseModel(Session& session);

}  // namespace korv
