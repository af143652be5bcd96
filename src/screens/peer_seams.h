#pragma once
// The main screens' calls into the data files and the link, gathered in one place.
namespace korv {

struct Session;

// With [CAPCODE_E] on a FLEX model: each set slot takes its group's BSC, before
// anything is written or saved.
void GroupBscIntoSlots(Session& session);
// Asks for a file name and saves the settings: true when saved.
bool SaveDataFromScreen(Session& session);
// Lets the user pick a file and loads it: true when loaded.
bool LoadDataFromScreen(Session& session);
// The "This Pager is not permitted to" notice; waits for a key.
void ShowWriteNotPermitted(Session& session);
// Read/writer mode: hangs the ID-ROM read/writer up before the next pager.
void HangUpReader(Session& session);

}  // namespace korv
