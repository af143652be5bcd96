#include "app/control/main_loop.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/control/options.h"
#include "app/control/select_model.h"
#include "app/kit/progress_box.h"
#include "app/kit/session.h"
#include "app/kit/status_screens.h"
#include "app/kit/unwritten.h"
#include "app/main/main_screen.h"
#include "link/handshake/handshake.h"
#include "link/line/link.h"
#include "link/line/serial_trace.h"
#include "model/image/codec_items.h"
#include "model/rommap/reader.h"
#include "ui/ui.h"

namespace korv {

namespace {


// The session points at the link only while it exists.
struct LinkInSession {
  Session& s;
  LinkInSession(Session& session, PagerLink& link, LinkScreens& screens) : s(session) {
    s.link = &link;
    s.linkScreens = &screens;
  }
  ~LinkInSession() {
    s.link = nullptr;
    s.linkScreens = nullptr;
  }
  LinkInSession(const LinkInSession&) = delete;
  LinkInSession& operator=(const LinkInSession&) = delete;
};

void BlankScreen(Ui& ui) { ClearArea(ui, 0, 0, kScreenCols, kScreenRows, attr::Black); }

// The serial devices there are, for the technician who named the wrong one.
std::vector<std::string> DeviceAdvice() {
  const std::vector<std::string> devices = SerialDevicesPresent();
  if (devices.empty()) return {std::string(kTextNoSerialDevices)};
  std::vector<std::string> lines{"serial devices present (give one as KORVANDEL_COM1..3, chosen by -C1..-C3):"};
  for (const std::string& d : devices) lines.push_back("  " + d);
  return lines;
}

[[noreturn]] void PortUnusable(Session& s, const PagerLink& link) {
  ShowMessageText(s.ui, kMsgOk, kTextPortUnusable);
  const std::string note = OpenFailure(link);
  try {
    ExitProgram(s);
  } catch (const ProgramExit& e) {
    // A port that cannot be opened is a failure, whatever the orderly exit reports.
    PortOpenExit exit;
    exit.status = 1;
    exit.note = note;
    exit.notes = e.notes;
    for (std::string& line : DeviceAdvice()) exit.notes.push_back(std::move(line));
    throw exit;
  }
}


}  // namespace

void RunPagerSteps(Session& s, const LineOpener& opener) {
  SerialPort port(s.clock, opener);
  // A trace that fails while the screens are up is told once the terminal is back.
  const std::unique_ptr<SerialTrace> trace =
      StartTrace(s.settings, s.clock, s.sink, [&s](const std::string& text) { s.run.exitNotes.push_back(text); });
  if (trace) trace->MaskImageBytes(PasswordImageBytes(s.map));
  port.trace = trace.get();
  PagerLink link(port, s.clock, s.sink, s.settings, LinkOptionsFrom(s.options));
  // Until a handshake says otherwise the part counts as listed (so -T warns every pass).
  link.partIdListed = true;
  StatusScreens screens(s);
  ProgressBox progress(s.ui, s.clock);
  link.progress = &progress;
  LinkInSession inSession(s, link, screens);

  // An edit-only start works without a port; it is opened when that start is left.
  const bool editOnly = s.options.editFirst && s.run.onLine == 0;
  if (!editOnly && OpenLink(link, s.map.line) == LinkOpenResult::NotOpened) PortUnusable(s, link);
  ChooseModel(s);
  RunPagerLoop(s);
}

void RunPagerSteps(Session& s) { RunPagerSteps(s, DeviceLineOpener(s.settings)); }

void RunPagerLoop(Session& s) {
  PagerLink& link = *s.link;
  RomMap& map = s.map;
  ScreenContext screen;
  bool editFirst = s.options.editFirst;
  for (;;) {
    if (editFirst && s.run.onLine == 0) {
      editFirst = false;
      CloseWindow(s.ui);
      BlankScreen(s.ui);
      MarkValuesInPager(s.run, s.map, s.codec);
      // A port that will not open sends the technician back to the edits, which are
      // kept (to save, or to try again once the device is there).
      for (;;) {
        if (MainScreen(s, screen) == kMainEndProgram) ExitProgram(s);
        if (link.port.open || OpenLink(link, map.line) != LinkOpenResult::NotOpened) break;
        ShowMessageText(s.ui, kMsgOk, kTextPortUnusable);
        ShowMessageText(s.ui, kMsgOk, OpenFailure(link));
        s.run.onLine = 0;
      }
    }

    PrepareConnection(link);
    BlankScreen(s.ui);
    const PagerProfile profile = ProfileFromMap(map, s.run.modelCode);
    Connection c{link, *s.linkScreens, profile};
    if (!s.options.skipConnection) ConnectLoop(c);
    EnablePortInterrupt(link, 0);
    PagerConnected(s.run);

    if (ModelPasswordRefused(map, c)) {
      ShowMessageText(s.ui, kMsgOk, kTextPasswordCheckError);
      ExitProgram(s);
    }
    if (link.partIdListed && ShowMessageText(s.ui, kMsgAbort, kTextProhibitedWrite) == MessageAnswer::Second) ExitProgram(s);

    MarkValuesInPager(s.run, s.map, s.codec);
    if (MainScreen(s, screen) != kMainNextUnit) ExitProgram(s);
  }
}

}  // namespace korv
