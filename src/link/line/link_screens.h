#pragma once
// What the link shows the technician while it connects, asks for a password or
// reports a failed transfer. The link only says what to show; the program draws it
// (app/kit/status_screens) and tests record it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/sink.h"

namespace korv {

// Texts the link's windows share with the screens that call it (the one place they
// are spelt).
inline constexpr std::string_view kTextHitAnyKey = "HIT ANY KEY !";
inline constexpr std::string_view kTextWriteFailed = "FAILED !! Writeing Data error";  // a new password refused
// After the connection step: the pager refused the map's model password; the pager's
// part is on the map's RECEIPT_PART list.
inline constexpr std::string_view kTextPasswordCheckError = "PASSWORD CHECK ERROR !";
inline constexpr std::string_view kTextProhibitedWrite = "Warnning! Prohibited of Data Write ";

// The connection status screens; each stays up until the next attempt closes it.
enum class StatusScreen : uint8_t { ConnectPager, NotConnected, NoAccess, LockedUp, ReaderNotConnected };

// One text of a status screen at its column and row.
struct StatusLine {
  std::string_view text;
  int x, y;
};

// What a status screen says: its own lines, then the lines it shares with others
// (what to do before retrying).
struct StatusLayout {
  StatusScreen screen;
  int height;
  std::span<const StatusLine> lines;
  std::span<const StatusLine> more;
};

const StatusLayout& StatusScreenLayout(StatusScreen screen);
// A status screen's own lines as one sentence, for a job without a screen.
std::string StatusScreenText(StatusScreen screen);

// What a LinkScreens without a technician throws from QuitPrompt: leaving is then the
// only answer, and a job over the link (ProgramPager) ends the connection step on it.
struct ConnectionEnded {};

class LinkScreens {
 public:
  virtual ~LinkScreens() = default;

  // Opens the status screen as a window of its own ("Esc-Exit" with ConnectPager).
  virtual void ShowStatus(StatusScreen screen) = 0;
  // Closes the topmost window; nothing when none is open.
  virtual void CloseTop() = 0;
  virtual void ClearScreen() = 0;
  virtual uint16_t GetKey() = 0;
  // The " Quit " prompt: returns only when the technician declines (accepting ends
  // the program and never comes back here).
  virtual void QuitPrompt() = 0;

  // The three-line notice under the list (not-permitted, retry and failure windows):
  // shows the lines, waits for one key, closes.
  virtual void Notice(std::string_view first, std::string_view second, std::string_view third) = 0;

  // The password window: prompt and a four-cell field, the field in fieldAttr.
  virtual void OpenPasswordField(std::string_view prompt, uint8_t fieldAttr) = 0;
  // Shows `shown` in cell 0..3 of the field ('*' for a typed character, ' ' blank).
  virtual void PasswordCell(int cell, char shown) = 0;
  virtual void ColourPasswordField(uint8_t attr) = 0;
};

}  // namespace korv
