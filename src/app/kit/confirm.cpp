#include "app/kit/confirm.h"

#include <array>
#include <string_view>

#include "app/kit/exit.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/protocol_screens.h"
#include "app/kit/screen_context.h"
#include "app/kit/session.h"
#include "app/kit/unwritten.h"
#include "link/transfers/transfers.h"
#include "model/backups/image_backup.h"
#include "model/ermes/ermes_addresses.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {

namespace {

constexpr std::array<std::string_view, 4> kOperationTitles = {
    " Read ",
    " Write-Function data ",
    " Write-All data ",
    " Default ",
};
constexpr std::string_view kChoiceLine = "    OK        CANCEL  ";
constexpr char kTextReloadFailed[] = "ROM map '%s' can not be loaded again. The program ends.";
constexpr int kDialogX = 7, kDialogY = 19, kDialogW = 24;
constexpr int kChoiceCells = 9;

// The bar the dialog blanked, as the calling screen shows it.
void RedrawBar(Session& s, ScreenState screenState) {
  if (screenState == ScreenState::EditMenu || screenState == ScreenState::SetDataAgain) {
    FunctionKeyBar(s, kBarSetData);
  } else {
    // The bar without the area keys.
    const ProtocolScreens* row = FindScreens(s.map.protocol);
    FunctionKeyBar(s, row != nullptr ? row->bar(false, false, s.run.onLine != 0) : FlexErmesBar(s.run.onLine != 0));
  }
}

// Keeps the image as a backup file; a failure is shown and the job goes on. The path
// written, or empty.
std::string KeepBackup(Session& s, BackupKind kind, const RomImage& image) {
  return KeepBackup(s.settings, s.run.modelName, kind, image, s.sink);
}

void RunTransfer(Session& s, ConfirmOp op) {
  if (!s.link || !s.linkScreens) return;
  using Operation = OperationResult (*)(Transfer&);
  static constexpr Operation kOperations[] = {ReadAll, WriteFunctionData, WriteAllData};
  Transfer t{*s.link, *s.linkScreens, s.map, s.image, s.codec, s.run.multiGroup};
  const std::string_view name = op == kOpWriteAll ? "Write-All" : "Write-Function";
  bool began = false;  // the write's first command is going out
  if (op != kOpRead) {
    t.beforeSend = [&s, &t, &began, name](const RomImage& image) {
      // With the setting, what a pager not read since it was connected holds is kept first.
      if (s.settings.readBeforeWrite && !s.run.readSinceConnect) {
        std::string held;
        if (ReadBeforeWrite(t, s.settings, s.run.modelName, &held) != OperationResult::Done) return false;
        s.run.readBackup = held;
        s.run.readSinceConnect = true;
      }
      s.run.writeBackup = KeepBackup(s, BackupKind::Written, image);
      // From the first byte sent until the write ends, a signal leaves this behind.
      std::string notice;
      for (const std::string& line : InterruptedWriteLines(name, s.run.readBackup, s.run.writeBackup))
        notice += "korvandel: " + line + "\n";
      SetInterruptNotice(notice);
      began = true;
      return true;
    };
  }
  const bool lostBefore = PortLost(s.link->port);
  const OperationResult r = WithPortEnabled(t, kOperations[op]);
  SetInterruptNotice("");
  if (op == kOpRead && t.received) {
    s.run.readBackup = KeepBackup(s, BackupKind::Read, s.image);
    s.run.readSinceConnect = true;
  }
  if ((op == kOpRead && t.received) || (op != kOpRead && r == OperationResult::Done)) MarkValuesInPager(s.run, s.map, s.codec);
  // A write the port's loss cut off is told again after the screen is gone.
  if (began && r != OperationResult::Done && !lostBefore && PortLost(s.link->port))
    for (const std::string& line : InterruptedWriteLines(name, s.run.readBackup, s.run.writeBackup))
      s.run.exitNotes.push_back(line);
}

}  // namespace

ConfirmChoice ConfirmOperation(Session& s, ConfirmOp op, ScreenState screenState) {
  Ui& ui = s.ui;
  BlankKeyBar(ui);
  const std::string_view title =
      (op >= 0 && op < static_cast<int>(kOperationTitles.size())) ? kOperationTitles[static_cast<size_t>(op)] : "";
  OpenChoiceBox(ui, kDialogX, kDialogY, kDialogW, title, kChoiceLine);
  const TwoChoiceEnd chosen = ChooseTwo(ui, TwoChoice{WinX(ui, 1) + 1, WinX(ui, 1) + 12, WinY(ui, 1), kChoiceCells}, 0);
  if (chosen != TwoChoiceEnd::First) {
    CloseWindow(ui);
    RedrawBar(s, screenState);
    return ConfirmChoice::Cancelled;
  }
  switch (op) {
    case kOpRead:
      RunTransfer(s, op);
      CloseWindow(ui);  // the dialog: a Read leaves the screen to be drawn afresh
      break;
    case kOpWriteFunction:
    case kOpWriteAll:
      RunTransfer(s, op);
      break;
    case kOpDefault:
      ReloadDefaults(s);
      CloseWindow(ui);  // the wait box
      break;
    default:
      break;
  }
  return ConfirmChoice::Ok;
}

void ReloadDefaults(Session& s) {
  ShowWaitText(s.ui, kTextWait);
  // The model is emptied before the file is read; a map that no longer loads would
  // leave it half built, so the program ends after the reader's message.
  if (LoadRomMap(s.run.romMapPath, s.mapOptions, s.sink, s.map) != MapLoad::Loaded) {
    s.sink.Message(kMsgOk, FormatText(kTextReloadFailed, ScreenText(s.run.romMapPath, s.ui.doubleByte).c_str()));
    ExitProgram(s);
  }
  if (TraitsOf(s.map).batchAddresses) static_cast<void>(CheckErmesAddresses(s.map, s.codec.ermes, s.sink));
}

}  // namespace korv
