#include "datafile/save_dialog.h"

#include "control/session.h"
#include "datafile/file_picker.h"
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
  std::string path = CurrentDirectory();
  if (path.empty() || path.back() != '/') path.push_back('/');
  OpenWindow(ui, kWinX, kWinY, kWinW, kWinH, attr::Popup);
  PutText(ui, kEnterFileName, kTextX, kWinY + 1, attr::Popup);
  PutText(ui, kIncludingPath, kTextX, kWinY + 2, attr::Popup);
  const int k = FileNameField(ui, false, path, kPathFieldWidth, kTextX, kWinY + 3);
  CloseWindow(ui);
  if (k != key::Enter) return 0;
  DataFileModel model{*session.map, session.run.modelName, flex};
  return SaveDataFile(model, FullPath(path), session.sink);
}

}  // namespace korv
