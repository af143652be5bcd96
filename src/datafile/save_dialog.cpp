#include "datafile/save_dialog.h"

#include "control/session.h"
#include "datafile/file_picker.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "ui/ui.h"

namespace korv {

namespace {
constexpr int kWinX = 20, kWinY = 3, kWinW = 40, kWinH = 5, kTextX = 22;
constexpr std::string_view kEnterFileName = "Enter file name";
constexpr std::string_view kIncludingPath = "Including pathname in input parameter";
}  // namespace

int SaveDataFileDialog(Session& session, FlexTables* flex) {
  Ui& ui = session.ui;
  // The field holds the screen's bytes; the file system gets UTF-8, matched to the
  // names on disk the way the picker matches them.
  SjisCodec sjis;
  std::string path = ScreenText(CurrentDirectory(), ui.doubleByte, sjis);
  if (path.empty() || path.back() != '/') path.push_back('/');
  OpenWindow(ui, kWinX, kWinY, kWinW, kWinH, attr::Popup);
  PutText(ui, kEnterFileName, kTextX, kWinY + 1, attr::Popup);
  PutText(ui, kIncludingPath, kTextX, kWinY + 2, attr::Popup);
  const int k = FileNameField(ui, false, path, kPathFieldWidth, kTextX, kWinY + 3);
  CloseWindow(ui);
  if (k != key::Enter) return 0;
  DataFileModel model{*session.map, session.run.modelName, flex};
  return SaveDataFile(model, FullPath(ResolvePathCase(SystemText(path, ui.doubleByte, sjis))), session.sink);
}

}  // namespace korv
