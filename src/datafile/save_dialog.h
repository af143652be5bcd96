#pragma once
// The screen side of saving a data file: asks for the file name, then saves.
#include "datafile/data_file.h"

namespace korv {

struct Session;

// The data-file view of the session's model (its map, chosen model and FLEX tables).
DataFileModel SessionDataFileModel(Session& session);

// Offers the current directory in the file-name field ("Enter file name"); Enter saves
// to the typed path. 1 saved, 0 cancelled or failed (shown).
int SaveDataFileDialog(Session& session, FlexTables* flex);
// The same with the session's own FLEX tables.
int SaveDataFileDialog(Session& session);

}  // namespace korv
