/*
 * Carries the program from its arguments to its exit status. KorvandelMain settles the command
 * line and settings before it takes over the terminal, builds the session and calls RunProgram,
 * which prepares the screen, shows the title, loads a ROM map, runs the start checks and enters
 * the pager steps. Those steps leave by throwing, so the handlers in KorvandelMain are the normal
 * way out: they collect status and messages, which are printed after the terminal session has
 * ended.
 */
#include "app/control/startup.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "app/control/main_loop.h"
#include "app/control/options.h"
#include "app/files/file_picker.h"
#include "app/kit/exit.h"
#include "app/kit/title.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/terminal.h"

namespace korv {

namespace {

constexpr std::string_view kRomNamePattern = "*";
constexpr std::string_view kRomExtPattern = ".ROM";
constexpr std::string_view kExceptionCpuKey = "EXCEPTION_CPU";
constexpr std::string_view kReceiptPartKey = "RECEIPT_PART";
constexpr uint32_t kTitleMs = 2000;
constexpr std::string_view kTerminalTooSmall =
    "KORVANDEL needs a terminal of at least 80 x 25 characters.\n"
    "Enlarge this window, or press Esc to leave.";

// Modes 1 and 2 fix the answer; any other value, such as the 0 set by -V and -TV, asks the locale.
bool DoubleByteFromSelector(int textMode) {
  switch (textMode) {
    case 1: return false;
    case 2: return true;
    default: return LocaleIsJapanese();
  }
}

}  // namespace

// Must run before a map is loaded, because it sets screenDoubleByte in the options that
// LoadModelFile hands to the reader.
void PrepareScreen(Session& s, int cols, int rows) {
  Ui& ui = s.ui;
  CheckVideoMode(ui, cols, rows);
  HideCursor(ui);
  ClearArea(ui, 0, 0, kScreenCols, kScreenRows, attr::Black);
  s.run.doubleByteText = DoubleByteFromSelector(s.options.textMode);
  SetDoubleByte(ui, s.run.doubleByteText);
  s.mapOptions.screenDoubleByte = s.run.doubleByteText;
}

MapLoad LoadModelFile(Session& s, const std::string& path) {
  return LoadRomMap(path, s.mapOptions, s.sink, s.map);
}

// Returns only with a loaded map. A cancelled picker and a failed load both lead to the quit
// prompt, and if that returns the picker opens again. romMapPath is set only on success.
void RunModelFileLoop(Session& s) {
  const std::string& base = s.run.startDirectory;
  for (;;) {
    std::string file;
    if (FilePicker(s.ui, file, base, kRomNamePattern, kRomExtPattern, base)) {
      ShowWaitText(s.ui, kTextWait);
      const MapLoad loaded = LoadModelFile(s, file);
      // Closed before the result is looked at, so the wait window is gone in the failure case too,
      // before the quit prompt appears.
      CloseWindow(s.ui);
      if (loaded == MapLoad::Loaded) {
        s.run.romMapPath = file;
        return;
      }
    }
    QuitPrompt(s);
  }
}

void RunStartChecks(Session& s) {
  RomMap& map = s.map;
  // The three flags are set before the protocol checks, which take multiGroup as an argument.
  s.run.multiGroup = MultiGroupEnabled(map);
  s.run.hasExceptionCpu = HasExtraEntry(map, kExceptionCpuKey);
  s.run.hasReceiptPart = HasExtraEntry(map, kReceiptPartKey);
  if (RunProtocolStartChecks(map, s.image, s.codec, s.run.multiGroup, s.sink) == StartCheckResult::Exit)
    ExitProgram(s);
}

void RunProgram(Session& s, int cols, int rows) {
  // Run flags and the values filled later start from their defaults in the session.
  PrepareScreen(s, cols, rows);
  SetCursor(s.ui, 0, 0);
  ShowTitle(s.ui);
  Present(s.ui);
  // Present comes before this wait so that the title is on the terminal while the two seconds
  // pass.
  s.clock.WaitMs(kTitleMs);
  RunModelFileLoop(s);
  RunStartChecks(s);
  RunPagerSteps(s);
}

int KorvandelMain(int argc, const char* const* argv) {
  StartOptions options;
  RunState run;
  // Parsed before the terminal session exists, so help, listings and errors go to the ordinary
  // output streams.
  CommandLine cl = ParseCommandLine(argc, argv, options, run);
  if (cl.action == CommandLine::ListPorts) {
    const SerialPortListing listing = ListSerialPorts();
    cl.text = listing.text;
    cl.status = listing.any ? 0 : 1;
  }
  if (cl.action != CommandLine::Run) {
    std::fputs(cl.text.c_str(), stdout);
    // Flushed before the hint is written, which keeps the two in order when both streams lead to
    // the same place.
    std::fflush(stdout);
    std::fputs(cl.hint.c_str(), stderr);
    return cl.status;
  }
  std::string problems;
  const Settings settings = SettingsFromEnvironment(&problems);
  // Written now, while standard error still goes to an ordinary terminal; the start goes on
  // despite such problems.
  if (!problems.empty()) std::fputs(problems.c_str(), stderr);

  RealClock clock;
  CellScreen screen;
  std::unique_ptr<TerminalSession> terminal;
  try {
    terminal = std::make_unique<TerminalSession>(clock, &screen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvandel: %s\n", e.what());
    return 1;
  }

  Ui ui(screen, terminal->keys(), &terminal->presenter());
  auto map = std::make_unique<RomMap>();
  auto image = std::make_unique<RomImage>();
  auto codec = std::make_unique<CodecTables>();
  Session s(ui, clock, *map, *image, *codec);
  s.options = options;
  s.run = run;
  s.settings = settings;
  s.mapOptions = RomMapOptionsFrom(options, settings);
  // Set after the run state was assigned above, which would overwrite it.
  s.run.startDirectory = CurrentDirectory();

  int status = 0;
  std::string text;
  std::vector<std::string> notes;
  try {
    TerminalSize size = terminal->Size();
    if (!size.Holds(kScreenCols, kScreenRows)) {
      terminal->WaitForSize(kScreenCols, kScreenRows, kTerminalTooSmall);
      size = terminal->Size();
    }
    RunProgram(s, size.cols, size.rows);
  } catch (const PortOpenExit& e) {
    // PortOpenExit derives from ProgramExit, so its handler has to come first; in the other order
    // the general handler would take it and the note would be lost.
    status = e.status;
    notes = e.notes;
    // The device and reason go ahead of the other notes, so the cause is read before the list of
    // devices.
    notes.insert(notes.begin(), e.note);
  } catch (const ProgramExit& e) {
    status = e.status;
    notes = e.notes;
  } catch (const FatalExit& e) {
    status = e.status;
    text = e.text;
  } catch (const std::exception& e) {
    status = 1;
    text = std::string("korvandel: ") + e.what() + "\n";
  } catch (...) {
    status = 1;
    text = "korvandel: unexpected error\n";
  }
  // Has to precede the output below, so that the messages land on the restored screen.
  terminal->End();
  if (!text.empty()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  for (const std::string& line : notes) std::fprintf(stderr, "korvandel: %s\n", line.c_str());
  return status;
}

}  // namespace korv
