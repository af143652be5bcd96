// The main screen's state machine.
#include "app/main/main_screen.h"

#include "app/kit/confirm.h"
#include "app/kit/session.h"
#include "app/main/main_keys.h"
#include "app/setdata/set_data.h"
#include "ui/ui.h"

namespace korv {
namespace {

ScreenState ProtocolMainState(int protocol, ScreenState current) {
  switch (protocol) {
    case kPocsag: return ScreenState::PocsagMain;
    case kFlex: return ScreenState::FlexMain;
    case kErmes: return ScreenState::ErmesMain;
    default: return current;
  }
}

ScreenState MainStateAfterDefault(int protocol) {
  switch (protocol) {
    case kFlex: return ScreenState::FlexFresh;
    case kErmes: return ScreenState::ErmesMain;
    default: return ScreenState::PocsagMain;
  }
}

ScreenState RunSetData(Session& session, ScreenContext& screen, int section) {
  MainScreenHost host(session, screen);
  SetDataContext ctx{session, screen.editSectionIndex, host};
  return SetDataEditor(ctx, section);
}

}  // namespace

MainResult MainScreen(Session& session, ScreenContext& screen) {
  HideCursor(session.ui);
  const int protocol = session.map->protocol;
  screen.screenState = ProtocolMainState(protocol, screen.screenState);
  for (;;) {
    MainResult result = kMainStay;
    switch (screen.screenState) {
      case ScreenState::PocsagMain:
        result = ProtocolMainScreen(session, screen, ScreenState::PocsagMain);
        if (result != kMainStay) return result;
        break;
      case ScreenState::ErmesMain:
        result = ProtocolMainScreen(session, screen, ScreenState::ErmesMain);
        if (result != kMainStay) return result;
        break;
      case ScreenState::FlexFresh:
        screen.flexPrepared = 0;
        [[fallthrough]];
      case ScreenState::FlexMain:
        result = ProtocolMainScreen(session, screen, ScreenState::FlexMain);
        if (result != kMainStay) return result;
        screen.flexPrepared = 1;
        break;
      case ScreenState::EditMenu:
        screen.screenState = RunSetData(session, screen, EditMenu(session, ScreenState::EditMenu));
        break;
      case ScreenState::SetDataAgain:
        screen.screenState = RunSetData(session, screen, screen.editSectionIndex);
        break;
      case ScreenState::Exit: return kMainEndProgram;
      case ScreenState::NextUnit: return kMainNextUnit;
      case ScreenState::Default:
        (void)ConfirmOperation(session, kOpDefault, ScreenState::Default);  // either way back to the main state
        screen.screenState = MainStateAfterDefault(protocol);
        break;
      default:
        screen.screenState = MainStateAfterDefault(protocol);
        break;
    }
  }
}

}  // namespace korv
