// The main screen's state machine.
#include "screens/main_screen.h"

#include "control/confirm.h"
#include "control/session.h"
#include "link/link.h"
#include "screens/peer_seams.h"
#include "screens/pocsag_address_screen.h"
#include "setdata/set_data.h"
#include "ui/ui.h"

namespace korv {
namespace {

// Runs one pager's main screen as a loop over screen.screenState. On entry the loaded protocol
// picks the state; each pass then runs the screen or dialog for that state, which either leaves
// the loop with a result for the pager loop or sets the state for the next pass. The Set Data
// editor's return value is itself the next state, and flexPrepared carries over between passes
// whether the FLEX tables are current.
int ProtocolMainState(int protocol, int current) {
  switch (protocol) {
    case kPocsag: return kStatePocsagMain;
    case kFlex: return kStateFlexMain;
    case kErmes: return kStateErmesMain;
    default: return current;
  }
}

// An unknown protocol falls back to the POCSAG screen here, while ProtocolMainState keeps the
// current state for it. FLEX goes through the fresh state so that flexPrepared is cleared first.
int MainStateAfterDefault(int protocol) {
  switch (protocol) {
    case kFlex: return kStateFlexFresh;
    case kErmes: return kStateErmesMain;
    default: return kStatePocsagMain;
  }
}

// The FLEX and ERMES main screens until their address screens come: the title line,
// the bar and the keys every protocol shares.
int BareMainScreen(Session& session, ScreenContext& screen, int ownState) {
  Ui& ui = session.ui;
  const bool onLine = session.run.onLine != 0;
  if (session.link != nullptr) FlushReceive(*session.link);
  CloseAllWindows(ui);
  ClearArea(ui, 0, 0, kScreenCols, kScreenRows, attr::Black);
  screen.screenItems.clear();
  DrawTitleLine(session);
  DrawFlexErmesBar(session);
  for (;;) {
    const uint16_t k = GetKey(ui);
    switch (k) {
      case key::F1:
        if (!onLine) {
          session.run.onLine = 1;
          return kMainLeaveEditOnly;
        }
        ConfirmOperation(session, kOpRead, screen.screenState);
        screen.screenState = ownState;
        return kMainStay;
      case key::F2:
      case key::F3:
        if (!onLine) break;
        if (session.link != nullptr && session.link->writePermitted == 0) ShowWriteNotPermitted(session);
        else ConfirmOperation(session, k == key::F2 ? kOpWriteFunction : kOpWriteAll, screen.screenState);
        screen.screenState = ownState;
        return kMainStay;
      case key::F4:
        screen.screenState = kStateEditMenu;
        return kMainStay;
      case key::F5:
        if (!onLine) break;
        if (session.map->protocol == kErmes && session.options.modemMode) HangUpReader(session);
        return kMainNextUnit;
      case key::F8:
        BlankKeyBar(ui);
        FileBox(session);
        screen.screenState = ownState;
        return kMainStay;
      case key::F9:
        screen.screenState = kStateDefault;
        return kMainStay;
      case key::F10:
        BlankKeyBar(ui);
        return QuitBox(session, screen);
      case key::End:
        if (ownState == kStateErmesMain) return kMainStay;
        break;
      default: break;
    }
  }
}

int RunSetData(Session& session, ScreenContext& screen, int section) {
  SetDataContext ctx = WireSetDataContext(session, screen);
  return SetDataEditor(ctx, section);
}

}  // namespace

int MainScreen(Session& session, ScreenContext& screen) {
  HideCursor(session.ui);
  const int protocol = session.map->protocol;
  screen.screenState = ProtocolMainState(protocol, screen.screenState);
  for (;;) {
    int result = kMainStay;
    switch (screen.screenState) {
      case kStatePocsagMain:
        result = PocsagMainScreen(session, screen);
        if (result != kMainStay) return result;
        break;
      case kStateErmesMain:
        result = BareMainScreen(session, screen, kStateErmesMain);
        if (result != kMainStay) return result;
        break;
      case kStateFlexFresh:
        screen.flexPrepared = 0;
        [[fallthrough]];
      case kStateFlexMain:
        result = BareMainScreen(session, screen, kStateFlexMain);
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
