// The main screen's state machine.
#include "app/main/main_screen.h"

#include "app/kit/confirm.h"
#include "app/kit/session.h"
#include "app/main/main_keys.h"
#include "app/setdata/set_data.h"
#include "ui/ui.h"

namespace korv {
namespace {

int ProtocolMainState(int protocol, int current) {
  switch (protocol) {
    case kPocsag: return kStatePocsagMain;
    case kFlex: return kStateFlexMain;
    case kErmes: return kStateErmesMain;
    default: return current;
  }
}

int MainStateAfterDefault(int protocol) {
  switch (protocol) {
    case kFlex: return kStateFlexFresh;
    case kErmes: return kStateErmesMain;
    default: return kStatePocsagMain;
  }
}

int RunSetData(Session& session, ScreenContext& screen, int section) {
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
      case kStatePocsagMain:
        result = ProtocolMainScreen(session, screen, kStatePocsagMain);
        if (result != kMainStay) return result;
        break;
      case kStateErmesMain:
        result = ProtocolMainScreen(session, screen, kStateErmesMain);
        if (result != kMainStay) return result;
        break;
      case kStateFlexFresh:
        screen.flexPrepared = 0;
        [[fallthrough]];
      case kStateFlexMain:
        result = ProtocolMainScreen(session, screen, kStateFlexMain);
        if (result != kMainStay) return result;
        screen.flexPrepared = 1;
        break;
      case kStateEditMenu:
        screen.screenState = RunSetData(session, screen, EditMenu(session, kStateEditMenu));
        break;
      case kStateSetDataAgain:
        screen.screenState = RunSetData(session, screen, screen.editSectionIndex);
        break;
      case kStateExit: return kMainEndProgram;
      case kStateNextUnit: return kMainNextUnit;
      case kStateDefault:
        ConfirmOperation(session, kOpDefault, kStateDefault);
        screen.screenState = MainStateAfterDefault(protocol);
        break;
      default:
        screen.screenState = MainStateAfterDefault(protocol);
        break;
    }
  }
}

}  // namespace korv
