#pragma once
// The connection status screens and the link's other windows, drawn on the Ui.
#include <cstdint>
#include <string_view>

#include "link/line/link_screens.h"

namespace korv {

struct Session;
struct Ui;

// Opens the status screen's window (column 15, row 8, 50 wide, attribute 7) and draws
// its lines. Draws only: the caller waits for the key and closes the window.
void ShowConnectPager(Ui& ui);
void ShowNotConnected(Ui& ui);
void ShowNoAccess(Ui& ui);
void ShowLockedUp(Ui& ui);
void ShowReaderNotConnected(Ui& ui);
void ShowStatusScreen(Ui& ui, StatusScreen screen);

// The "This Pager is not permitted to" notice; waits for a key.
void ShowWriteNotPermitted(Session& session);
// Read/writer mode: hangs the ID-ROM read/writer up before the next pager.
void HangUpReader(Session& session);

// The link's screens on the session's Ui; its quit prompt is the program's.
class StatusScreens : public LinkScreens {
 public:
  explicit StatusScreens(Session& session) : session_(session) {}

  void ShowStatus(StatusScreen screen) override;
  void CloseTop() override;
  void ClearScreen() override;
  uint16_t GetKey() override;
  void QuitPrompt() override;
  void Notice(std::string_view first, std::string_view second, std::string_view third) override;
  void OpenPasswordField(std::string_view prompt, uint8_t fieldAttr) override;
  void PasswordCell(int cell, char shown) override;
  void ColourPasswordField(uint8_t attr) override;

 private:
  Session& session_;
};

}  // namespace korv
