// The main screen's state machine.
#include "app/main/main_screen.h"

#include "app/kit/confirm.h"
#include "app/kit/protocol_screens.h"
#include "app/kit/session.h"
#include "app/main/main_keys.h"
#include "app/main/set_data_wiring.h"
#include "app/setdata/set_data.h"
#include "ui/ui.h"

namespace korv {
namespace {

ScreenState ProtocolMainState(uint16_t protocol, ScreenState current) {
  const ProtocolScreens* row = FindScreens(protocol);
  return row != nullptr ? row->main : current;
}

ScreenState RunSetData(Session& session, ScreenContext& screen, int section) {
  MainScreenHost host(session, screen);
  SetDataContext ctx{session, screen.editSectionIndex, host};
  return SetDataEditor(ctx, section);
}

}  // namespace

MainResult MainScreen(Session& session, ScreenContext& screen) {
  HideCursor(session.ui);
  const uint16_t protocol = session.map.protocol;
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
        screen.screenState = MainStateOf(protocol, true);
        break;
      default:
        screen.screenState = MainStateOf(protocol, true);
        break;
    }
  }
}

}  // namespace korv
