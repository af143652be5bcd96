// The main screens' calls into the data files and the link.
#include "screens/peer_seams.h"

#include "control/session.h"
#include "control/status_screens.h"
#include "datafile/data_file.h"
#include "datafile/file_picker.h"
#include "datafile/save_dialog.h"
#include "flex/flex_rules.h"
#include "link/handshake.h"
#include "link/link.h"
#include "platform/files.h"

namespace korv {
namespace {

// Gives the main screens single calls for saving, loading, refusing a write and hanging up the
// reader. Where capcode E groups are in use, saving first copies each group's BSC into its slots,
// because the file stores slots, and loading copies them back into the groups afterwards. The FLEX
// tables exist only for a FLEX map with a codec; otherwise the null pointer from here switches the
// group steps off and is what the file dialogs receive.
FlexTables* FlexTablesOf(Session& session) {
  return session.map->protocol == kFlex && session.codec != nullptr ? &session.codec->flex : nullptr;
}

// With [CAPCODE_E] the data file keeps each slot's BSC; the groups' values travel in
// the slots and come back from them after a load.
bool CapcodeEGroups(Session& session) { return FlexTablesOf(session) != nullptr && session.map->CapcodeE; }

}  // namespace

void GroupBscIntoSlots(Session& session) {
  if (CapcodeEGroups(session)) PropagateGroupBsc(*session.map, *FlexTablesOf(session));
}

bool SaveDataFromScreen(Session& session) {
  GroupBscIntoSlots(session);
  return SaveDataFileDialog(session, FlexTablesOf(session)) == 1;
}

bool LoadDataFromScreen(Session& session) {
  std::string dir = CurrentDirectory();
  // Makes the directory end in a slash; an empty result becomes "/".
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  std::string path;
  const std::string base = session.run.startDirectory.empty() ? CurrentDirectory() : session.run.startDirectory;
  if (FilePicker(session.ui, path, dir, "*", ".*", base) != 1) return false;
  if (LoadDataFileDialog(session, path, FlexTablesOf(session)) != 1) return false;
  // Done only after a successful load, so a cancelled pick or failed load does not overwrite the
  // groups from the slots.
  if (CapcodeEGroups(session)) TakeGroupBscFromSlots(*session.map, *FlexTablesOf(session));
  return true;
}

void ShowWriteNotPermitted(Session& session) {
  // Prefers the session's own link screens; without them a temporary set serves for this one
  // notice.
  if (session.linkScreens != nullptr) {
    ShowNotPermitted(*session.linkScreens);
    return;
  }
  StatusScreens screens(session);
  ShowNotPermitted(screens);
}

void HangUpReader(Session& session) {
  if (session.link == nullptr) return;
  StatusScreens own(session);
  LinkScreens& screens = session.linkScreens != nullptr ? *session.linkScreens : own;
  // The port interrupt is on just for the hang-up and off again before the next pager.
  EnablePortInterrupt(*session.link, 1);
  ModemHangUp(*session.link, screens);
  EnablePortInterrupt(*session.link, 0);
}

}  // namespace korv
