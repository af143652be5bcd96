#include "control/status_screens.h"

#include <array>
#include <span>

#include "control/exit.h"
#include "control/session.h"
#include "link/handshake.h"
#include "link/link.h"
#include "ui/ui.h"

namespace korv {

namespace {

struct ScreenLine {
  std::string_view text;
  int x, y;
};

struct ScreenLayout {
  StatusScreen screen;
  int height;
  std::span<const ScreenLine> lines;
  std::span<const ScreenLine> more;
};

constexpr int kStatusX = 15, kStatusY = 8, kStatusW = 50;

constexpr ScreenLine kConnectPager[] = {
    {"Connect your pager", 25, 10},
    {"and Switch its power ON", 25, 12},
    {"If it sounds 3 brief beep tones,", 25, 14},
    {"HIT ANY KEY", 25, 17},
    {"Esc-Exit", 55, 19},
};
constexpr ScreenLine kNotConnected[] = {{"ATTENTION! Pager is NOT CONNECTED", 20, 10}};
constexpr ScreenLine kNoAccess[] = {{"ATTENTION! Pager does NOT allow accessing", 20, 10}};
constexpr ScreenLine kReaderNotConnected[] = {{"ATTENTION! ID-ROM read/writer is NOT CONNECTED", 17, 10}};
// What the NOT CONNECTED screens say under their first line.
constexpr ScreenLine kRetryAdvice[] = {
    {"Make sure the connection and RETRY", 20, 12},
    {"Switch the Power ON form OFF,again", 20, 14},
    {"If it sounds 3 brief beep tones,", 20, 16},
    {"HIT ANY KEY", 25, 18},
};
constexpr ScreenLine kLockedUp[] = {
    {"Your pager is locked up", 20, 10},
    {"and can not access to", 20, 12},
    {"this code programmer.", 20, 14},
    {"Please consult with ZAV.", 20, 16},
};
constexpr std::span<const ScreenLine> kNoLines{};

constexpr ScreenLayout kLayouts[] = {
    {StatusScreen::ConnectPager, 12, kConnectPager, kNoLines},
    {StatusScreen::NotConnected, 12, kNotConnected, kRetryAdvice},
    {StatusScreen::NoAccess, 12, kNoAccess, kRetryAdvice},
    {StatusScreen::LockedUp, 12, kLockedUp, kNoLines},
    {StatusScreen::ReaderNotConnected, 12, kReaderNotConnected, kRetryAdvice},
};

// The notice and password windows under the list.
constexpr int kNoticeX = 20, kNoticeY = 19, kNoticeW = 40, kNoticeH = 5;
constexpr int kNoticeTextX = kNoticeX + 2;
// Screen coordinates inside the notice window: row 20 is kNoticeY + 1, so the field must be moved
// along with the window.
constexpr int kFieldX = 39, kFieldY = 20;
constexpr int kFieldCells = 4;

}  // namespace

void ShowStatusScreen(Ui& ui, StatusScreen screen) {
  for (const ScreenLayout& layout : kLayouts) {
    if (layout.screen != screen) continue;
    OpenWindow(ui, kStatusX, kStatusY, kStatusW, layout.height, attr::Normal);
    for (const ScreenLine& line : layout.lines) PutText(ui, line.text, line.x, line.y, attr::Normal);
    for (const ScreenLine& line : layout.more) PutText(ui, line.text, line.x, line.y, attr::Normal);
    return;
  }
}

void ShowConnectPager(Ui& ui) { ShowStatusScreen(ui, StatusScreen::ConnectPager); }
void ShowNotConnected(Ui& ui) { ShowStatusScreen(ui, StatusScreen::NotConnected); }
void ShowNoAccess(Ui& ui) { ShowStatusScreen(ui, StatusScreen::NoAccess); }
void ShowLockedUp(Ui& ui) { ShowStatusScreen(ui, StatusScreen::LockedUp); }
void ShowReaderNotConnected(Ui& ui) { ShowStatusScreen(ui, StatusScreen::ReaderNotConnected); }

void StatusScreens::ShowStatus(StatusScreen screen) { ShowStatusScreen(session_.ui, screen); }

void StatusScreens::CloseTop() { CloseWindow(session_.ui); }

void StatusScreens::ClearScreen() { ClearArea(session_.ui, 0, 0, kScreenCols, kScreenRows, attr::Black); }

// The korv:: prefix is needed because the bare name would find this member, which takes no
// argument.
uint16_t StatusScreens::GetKey() { return korv::GetKey(session_.ui); }

void StatusScreens::QuitPrompt() { korv::QuitPrompt(session_); }

// The window's five rows leave three inside the frame, one for each line: rows 20 to 22. Returns
// after a key, with its window closed.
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
  // Reads the cell's present attribute back, so a typed character keeps the colour the field was
  // last given.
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
  // With no link screens set, a temporary object on the same session serves for this one call.
  StatusScreens screens(session);
  ShowNotPermitted(screens);
}

void HangUpReader(Session& session) {
  // Without an open link there is nothing to hang up.
  if (session.link == nullptr) return;
  StatusScreens own(session);
  LinkScreens& screens = session.linkScreens != nullptr ? *session.linkScreens : own;
  // The calls with 1 and 0 must stay on either side of the hang-up.
  EnablePortInterrupt(*session.link, 1);
  ModemHangUp(*session.link, screens);
  EnablePortInterrupt(*session.link, 0);
}

}  // namespace korv
