#pragma once
// The screen side of saving and loading a data file: the main screen's SAVE and LOAD,
// the file name asked for, and the window of a file that cannot be opened.
#include <string>
#include <string_view>

#include "app/kit/screen_parts.h"
#include "model/datafile/data_file.h"

namespace korv {

struct Ui;

// Offers the current directory in the file-name field ("Enter file name"); Enter saves
// to the typed path with the FLEX tables `flex` (null for other protocols). Done, or
// Stopped when cancelled or failed (shown).
DataFileResult SaveDataFileDialog(const ScreenParts& parts, FlexTables* flex);

// Loads the data file at path (chosen in the picker) with the FLEX tables `flex` (a
// CapcodeE model takes its group BSC values back from the slots): Done, or Stopped
// when stopped or not readable (shown).
DataFileResult LoadDataFileDialog(const ScreenParts& parts, const std::string& path, FlexTables* flex);

// "Cannot open input file." and "HIT ANY KEY !" in a window at column 20, row 19, 40
// wide and `height` high (5 for the save, 4 for the load and a line more for a reason),
// and on the third line the system's reason when there is one; waits for a key.
void ShowCannotOpenWindow(Ui& ui, int height, std::string_view reason = {});

// With [CAPCODE_E] on a FLEX model: each set slot takes its group's BSC, before
// anything is written or saved.
void GroupBscIntoSlots(const ScreenParts& parts);
// Asks for a file name and saves the settings: true when saved.
bool SaveDataFromScreen(const ScreenParts& parts);
// Lets the user pick a file and loads it: true when loaded.
bool LoadDataFromScreen(const ScreenParts& parts);

}  // namespace korv
