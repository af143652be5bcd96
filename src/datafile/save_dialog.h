#pragma once
// The screen side of saving a data file: asks for the file name, then saves.
#include "datafile/data_file.h"

namespace korv {

struct Session;

// Offers the current directory in the file-name field ("Enter file name"); Enter saves
// to the typed path with the FLEX tables `flex` (null for other protocols). 1 saved, 0
// cancelled or failed (shown).
int SaveDataFileDialog(Session& session, FlexTables* flex);

}  // namespace korv
