#pragma once
// The program's explicit state from start-up to exit. Start-up builds one Session and
// passes it (or the piece a callee needs) by reference; nothing of it is global.
//
//   options   what the command line asked for; fixed after start-up
//   run       values filled while the program runs (chosen model, on-line flag, ...)
//   settings  values taken from the environment (passwords, scramble mask, port devices)
//   ui        the window library over the screen and keyboard
//   clock     millisecond waits (virtual in tests)
//   sink      where model, codec and link code report: message and wait boxes on ui
//   mapOptions the ROM map reader's in/out copy of -D and -H (a map may change them)
//   map, image, codec
//             the loaded ROM map, the code-data image and the codec's side tables;
//             owned by the program's entry (or the test) and made before the session,
//             so that each model file loads into the same objects
//   link, linkScreens
//             the pager link and the screens it shows, set once the port is open
//             (null before, and in tests that never open one)
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/line/link.h"
#include "link/line/link_screens.h"
#include "model/codec/decode.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/sink.h"
#include "ui/ui.h"

namespace korv {

// Settings taken from the command line.
struct StartOptions {
  int portIndex = 0;               // -C1..-C4 -> 0..3
  int textMode = 1;                // -J -> 2 (double-byte), -V -> 0 (ask the system), else 1
  bool menuMonochrome = false;     // -M: function-key bar labels in 0x70 instead of 0x30
  bool flexSameFrame = false;      // -F: a new capcode must fall in the reference slot's frame
  bool skipConnection = false;     // -T
  int sendDelayMs = 15;            // -W<n>: pause after each byte sent
  int receivePolls = 1000;         // -R<n> -> n * 100 polls of 10 ms
  int ermesAddressForm = 0;        // -H:STD -> 0, -H:TOKYO -> 1
  bool ermesDRequest = false;      // -D
  bool editFirst = false;          // -E (also starts off line)
  bool modemMode = false;          // -XO: the port leads to an ID-ROM read/writer
  bool operator==(const StartOptions&) const = default;
};

// Values filled and changed while the program runs.
struct RunState {
  bool doubleByteText = false;  // derived from the text-mode selector at screen set-up
  std::string modelName;        // copy of the chosen ModelEntry name
  uint8_t modelCode = 0;        // the chosen ModelEntry code text as an integer literal
  std::string pagingSystem;     // copy of the [SYSTEM] paging-system text (data files)
  int onLine = 1;               // 1 while working with a connected pager
  int incDecMode = 1;           // POCSAG increment mode: MODE1 (1) or MODE2 (2)
  // The handshake's verdicts (WritePermitted, PartIdListed) live in the PagerLink.
  int multiGroup = 0;           // MultiGroupEnabled() of the loaded map
  bool hasExceptionCpu = false; // [EXTRA] holds an entry keyed "EXCEPTION_CPU"
  bool hasReceiptPart = false;  // [EXTRA] holds an entry keyed "RECEIPT_PART"
  std::string romMapPath;       // the ROM map chosen at start-up (Default reloads it)
  std::string startDirectory;   // where the program started; paths inside it are shown relative
  bool exiting = false;         // ExitProgram has begun (a prompt during hang-up cannot recurse)
  std::string readBackup;       // the backup of the last Read of the pager on the line ("" none)
  std::string writeBackup;      // the backup of the image the last write to it sent ("" none)
  bool readSinceConnect = false;  // the pager on the line was read (a Read, or before a write)
  std::vector<std::string> exitNotes;  // lines for standard error after the terminal is restored
  // The settings as the pager last had them (app/kit/unwritten); none before a pager's
  // main screen first runs.
  std::optional<std::string> valuesInPager;
};

struct Session {
  Session(Ui& u, Clock& c, RomMap& m, RomImage& i, CodecTables& k)
      : ui(u), clock(c), sink(u), map(m), image(i), codec(k) {}

  StartOptions options;
  RunState run;
  Settings settings;
  Ui& ui;
  Clock& clock;
  ScreenSink sink;  // messages of model, codec and link code, shown on ui
  RomMapOptions mapOptions;

  RomMap& map;
  RomImage& image;
  CodecTables& codec;
  PagerLink* link = nullptr;
  LinkScreens* linkScreens = nullptr;
};

}  // namespace korv
