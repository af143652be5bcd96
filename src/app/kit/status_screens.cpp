#include "app/kit/status_screens.h"

#include <array>

#include "app/kit/exit.h"
#include "app/kit/session.h"
#include "link/handshake/handshake.h"
#include "link/line/link.h"
#include "ui/ui.h"

namespace korv {

namespace {

constexpr int kStatusX = 15, kStatusY = 8, kStatusW = 50;

// The notice and password windows under the list.
constexpr int kNoticeX = 20, kNoticeY = 19, kNoticeW = 40, kNoticeH = 5;
constexpr int kNoticeTextX = kNoticeX + 2;
constexpr int kFieldX = 39, kFieldY = 20;
constexpr int kFieldCells = 4;

}  // namespace

void ShowStatusScreen(Ui& ui, StatusScreen screen) {
  const StatusLayout& layout = StatusScreenLayout(screen);
  OpenWindow(ui, kStatusX, kStatusY, kStatusW, layout.height, attr::Normal);
  for (const StatusLine& line : layout.lines) PutText(ui, line.text, line.x, line.y, attr::Normal);
  for (const StatusLine& line : layout.more) PutText(ui, line.text, line.x, line.y, attr::Normal);
}

void ShowConnectPager(Ui& ui) { ShowStatusScreen(ui, StatusScreen::ConnectPager); }
void ShowNotConnected(Ui& ui) { ShowStatusScreen(ui, StatusScreen::NotConnected); }
void ShowNoAccess(Ui& ui) { ShowStatusScreen(ui, StatusScreen::NoAccess); }
void ShowLockedUp(Ui& ui) { ShowStatusScreen(ui, StatusScreen::LockedUp); }
void ShowReaderNotConnected(Ui& ui) { ShowStatusScreen(ui, StatusScreen::ReaderNotConnected); }

void StatusScreens::ShowStatus(StatusScreen screen) { ShowStatusScreen(session_.ui, screen); }

void StatusScreens::CloseTop() { CloseWindow(session_.ui); }

void StatusScreens::ClearScreen() { ClearArea(session_.ui, 0, 0, kScreenCols, kScreenRows, attr::Black); }

uint16_t StatusScreens::GetKey() { return korv::GetKey(session_.ui); }

void StatusScreens::QuitPrompt() { korv::QuitPrompt(session_); }

void StatusScreens::Notice(std::string_view first, std::string_view second, std::string_view third) {
  Ui& ui = session_.ui;
  OpenWindow(ui, kNoticeX, kNoticeY, kNoticeW, kNoticeH, attr::Popup);
  const std::array<std::string_view, 3> lines{first, second, third};
  for (size_t i = 0; i < lines.size(); ++i)
    PutText(ui, lines[i], kNoticeTextX, kNoticeY + 1 + static_cast<int>(i), attr::Popup);
  korv::GetKey(ui);
  CloseWindow(ui);
}

void StatusScreens::OpenPasswordField(std::string_view prompt, uint8_t fieldAttr) {
  Ui& ui = session_.ui;
  OpenWindow(ui, kNoticeX, kNoticeY, kNoticeW, kNoticeH, attr::Popup);
  PutText(ui, prompt, kNoticeTextX, kFieldY, attr::Popup);
  ClearArea(ui, kFieldX, kFieldY, kFieldCells, 1, fieldAttr);
  SetCursor(ui, kFieldX, kFieldY);
}

void StatusScreens::PasswordCell(int cell, char shown) {
  if (cell < 0 || cell >= kFieldCells) return;
  Ui& ui = session_.ui;
  const uint8_t a = ui.screen.At(kFieldX + cell, kFieldY).attr;
  const char text[2] = {shown, '\0'};
  PutText(ui, text, kFieldX + cell, kFieldY, a);
}

void StatusScreens::ColourPasswordField(uint8_t a) { PaintAttr(session_.ui, kFieldX, kFieldY, kFieldCells, a); }

void ShowWriteNotPermitted(Session& session) {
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
  EnablePortInterrupt(*session.link, 1);
  (void)ModemHangUp(*session.link, screens);  // a failure has shown its own screen
  EnablePortInterrupt(*session.link, 0);
}

}  // namespace korv
