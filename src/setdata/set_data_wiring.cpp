// The Set Data editor over the real main screen, confirmation dialog and link.
#include "control/confirm.h"
#include "control/session.h"
#include "link/password.h"
#include "screens/main_screen.h"
#include "setdata/set_data.h"

namespace korv {

SetDataContext WireSetDataContext(Session& session, ScreenContext& screen) {
  SetDataContext ctx{session, screen.editSectionIndex};
  ctx.editMenu = [&session, &screen] { return EditMenu(session, screen.screenState); };
  ctx.functionKeyBar = [&session](int bar) { FunctionKeyBar(session, bar); };
  ctx.confirmDefault = [&session, &screen] { return ConfirmOperation(session, kOpDefault, screen.screenState); };
  ctx.setPagerPassword = [&session](const DataChoice& choice) {
    if (!session.link || !session.linkScreens) return 0;
    return SetPagerPassword(*session.link, *session.linkScreens, choice.kind, choice.value);
  };
  ctx.sendClearedPassword = [&session] {
    if (!session.link) return -1;
    session.link->password.fill(0xFF);  // four 0xFF bytes clear the pager's password
    return SendNewPassword(*session.link);
  };
  ctx.retryWindow = [&session](std::string_view text) {
    if (session.linkScreens) RetryWindow(*session.linkScreens, text);
  };
  return ctx;
}

}  // namespace korv
