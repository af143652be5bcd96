/*
 * Asks for a data file's path, hands the file to the data-file model and shows a window when it
 * cannot be opened. Saving goes from the typed field text through conversion to a system path and
 * then to the writer, while loading takes a full path from the picker. Both wrap the map, the
 * model name and the optional FLEX tables in a DataFileModel, and reduce each result other than
 * Done to Stopped. The main screen's save first puts the group BSC values into the slots, so that
 * step must stay ahead of the dialog.
 */
#include "app/files/save_dialog.h"

#include "app/files/file_picker.h"
#include "link/line/link_screens.h"
#include "model/rommap/protocol_traits.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "ui/ui.h"

namespace korv {

namespace {
constexpr int kWinX = 20, kWinY = 3, kWinW = 40, kWinH = 5, kTextX = 22;
constexpr int kFailY = 19, kSaveFailH = 5, kLoadFailH = 4;
constexpr std::string_view kEnterFileName = "Enter file name";
constexpr std::string_view kIncludingPath = "Including pathname in input parameter";

// The protocol's traits decide: a map without capcodes gets null, so the data-file code sees no
// FLEX tables for it.
FlexTables* FlexTablesOf(const ScreenParts& parts) {
  return TraitsOf(parts.map).capcodes ? &parts.codec.flex : nullptr;
}

DataFileModel ModelOf(const ScreenParts& parts) { return {parts.map, parts.run.modelName, FlexTablesOf(parts)}; }

}  // namespace

DataFileResult SaveDataFileDialog(const ScreenParts& parts, FlexTables* flex) {
  Ui& ui = parts.ui;
  // The field holds the screen's bytes; the file system gets UTF-8, matched to the
  // names on disk the way the picker matches them.
  SjisCodec sjis;
  std::string dir = CurrentDirectory();
  // With the closing '/' the user can type a bare file name straight after the offered directory.
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  // Kept unedited beside path: FieldToSystem needs the offered text and the directory behind it to
  // map the untouched part back to its real bytes.
  const std::string offered = ScreenText(dir, ui.doubleByte, sjis);
  std::string path = offered;
  OpenWindow(ui, kWinX, kWinY, kWinW, kWinH, attr::Popup);
  PutText(ui, kEnterFileName, kTextX, kWinY + 1, attr::Popup);
  PutText(ui, kIncludingPath, kTextX, kWinY + 2, attr::Popup);
  // Wildcards are off, since a save needs one definite name; '*' is refused as it is typed.
  const FieldEnd k = FileNameField(ui, false, path, kPathFieldWidth, kTextX, kWinY + 3);
  CloseWindow(ui);
  if (k != FieldEnd::Entered) return DataFileResult::Stopped;
  DataFileModel model{parts.map, parts.run.modelName, flex};
  std::string reason;
  // Works from the inside out: screen bytes become a system path, its case is matched to the disk,
  // and the result is made absolute.
  const DataFileResult r = SaveDataFile(model, FullPath(ResolvePathCase(FieldToSystem(path, offered, dir, ui.doubleByte, sjis))),
                             parts.sink, &reason);
  if (r == DataFileResult::CannotOpen) ShowCannotOpenWindow(ui, kSaveFailH, reason);
  return r == DataFileResult::Done ? DataFileResult::Done : DataFileResult::Stopped;
}

DataFileResult LoadDataFileDialog(const ScreenParts& parts, const std::string& path, FlexTables* flex) {
  DataFileModel model{parts.map, parts.run.modelName, flex};
  std::string reason;
  const DataFileResult r = LoadSettingsFile(model, path, parts.sink, &reason);
  // A line more than the load's window has, for the system's reason.
  if (r == DataFileResult::CannotOpen) ShowCannotOpenWindow(parts.ui, reason.empty() ? kLoadFailH : kLoadFailH + 1, reason);
  return r == DataFileResult::Done ? DataFileResult::Done : DataFileResult::Stopped;
}

// At height 4 the window covers rows 19 to 22 and row 22 is its lower border, so a reason needs
// height 5 or more.
void ShowCannotOpenWindow(Ui& ui, int height, std::string_view reason) {
  OpenWindow(ui, kWinX, kFailY, kWinW, height, attr::Popup);
  PutText(ui, kTextCannotOpenInputFile, kTextX, kFailY + 1, attr::Popup);
  PutText(ui, kTextHitAnyKey, kTextX, kFailY + 2, attr::Popup);
  // The system's reason on the line left free under the two texts, cut to the window.
  if (!reason.empty() && height >= 5) PutText(ui, reason.substr(0, kWinW - 4), kTextX, kFailY + 3, attr::Popup);
  GetKey(ui);
  CloseWindow(ui);
}

void GroupBscIntoSlots(const ScreenParts& parts) { GroupBscIntoSlots(ModelOf(parts)); }

bool SaveDataFromScreen(const ScreenParts& parts) {
  GroupBscIntoSlots(parts);
  return SaveDataFileDialog(parts, FlexTablesOf(parts)) == DataFileResult::Done;
}

bool LoadDataFromScreen(const ScreenParts& parts) {
  std::string dir = CurrentDirectory();
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  std::string path;
  // The base only affects how paths are shown in the picker; without a recorded start directory
  // the current one serves.
  const std::string base = parts.run.startDirectory.empty() ? CurrentDirectory() : parts.run.startDirectory;
  if (!FilePicker(parts.ui, path, dir, "*", ".*", base)) return false;
  return LoadDataFileDialog(parts, path, FlexTablesOf(parts)) == DataFileResult::Done;
}

}  // namespace korv
