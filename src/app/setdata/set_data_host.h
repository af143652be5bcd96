#pragma once
// What the "Set Data" editor and its password screen are given by the screen that opens
// them: the host's services and the context.
#include <string_view>

#include "app/kit/confirm.h"
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "link/handshake/password.h"

namespace korv {

struct DataChoice;

// What the editor asks of the screen that opens it: the main screen's menu and bar, the
// confirmation dialog and the link. MainScreenHost serves it over the real ones; tests
// serve it with fakes.
class SetDataHost {
 public:
  virtual ~SetDataHost() = default;
  // The main screen's EditMenu: a FunctionSection slot (2..11) or -1.
  virtual int EditMenu() = 0;
  // The main screen's FunctionKeyBar(n).
  virtual void FunctionKeyBar(int bar) = 0;
  // ConfirmOperation with the Default operation: Ok when OK was chosen (defaults reloaded).
  virtual ConfirmChoice ConfirmDefault() = 0;
  // SetPagerPassword with the chosen choice.
  virtual SetPasswordResult SetPagerPassword(const DataChoice& choice) = 0;
  // Clears the pager's password: the password buffer becomes four 0xFF bytes and
  // SendNewPassword runs; its result.
  virtual NewPasswordResult SendClearedPassword() = 0;
  // The link's retry window with a failure text; waits for a key.
  virtual void RetryWindow(std::string_view text) = 0;
};

// What the editor takes from the main screen that opens it.
struct SetDataContext {
  ScreenParts parts;
  int& editSectionIndex;  // EditSectionIndex: the section F4 chose, kept for "Set Data again"
  SetDataHost& host;
};

}  // namespace korv
