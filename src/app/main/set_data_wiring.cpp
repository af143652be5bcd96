// The Set Data editor's host over the real main screen, confirmation dialog and link.
#include "app/main/set_data_wiring.h"

#include "app/kit/confirm.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/session.h"
#include "app/main/edit_dialogs.h"
#include "link/handshake/password.h"

namespace korv {

int MainScreenHost::EditMenu() { return korv::EditMenu(session_, screen_.screenState); }

void MainScreenHost::FunctionKeyBar(int bar) { korv::FunctionKeyBar(session_, bar); }

ConfirmChoice MainScreenHost::ConfirmDefault() { return ConfirmOperation(session_, kOpDefault, screen_.screenState); }

SetPasswordResult MainScreenHost::SetPagerPassword(const DataChoice& choice) {
  if (!session_.link || !session_.linkScreens) return SetPasswordResult::NotSet;
  return korv::SetPagerPassword(*session_.link, *session_.linkScreens, choice.kind, choice.value);
}

NewPasswordResult MainScreenHost::SendClearedPassword() {
  if (!session_.link) return NewPasswordResult::NoAck;  // no line: nothing was sent
  session_.link->password.fill(0xFF);  // four 0xFF bytes clear the pager's password
  return SendNewPassword(*session_.link);
}

void MainScreenHost::RetryWindow(std::string_view text) {
  if (session_.linkScreens) korv::RetryWindow(*session_.linkScreens, text);
}

}  // namespace korv
