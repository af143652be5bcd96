#pragma once
// What romtool read, write and verify share: their options, the link's windows
// without a screen, and a pager connected over the device named on the command line
// through the program's own connection step.
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "commands.h"
#include "link/handshake/handshake.h"
#include "link/line/link.h"
#include "link/line/link_screens.h"
#include "link/line/progress.h"
#include "link/line/serial.h"
#include "link/line/serial_trace.h"
#include "link/transfers/program_pager.h"
#include "platform/clock.h"

namespace korv::romtool {

// Exit statuses of the commands that talk to a pager.
enum PagerStatus : int {
  kStatusDone = 0,
  kStatusFailed = 1,  // refused by the pager or the map, a failed transfer, a file that cannot be used
  kStatusUsage = kUsageStatus,
  kStatusPort = 3,    // the port cannot be opened or set up
};

// The command line of a pager command.
struct PagerArgs {
  std::vector<std::string> files;  // FILE.ROM, MODEL and the image or data file
  std::string port;                // --port DEV
  std::string passwordFile;        // --password-file FILE
  LinkOptions link;                // --byte-delay, --timeout, --reader
  bool functionOnly = false;       // write: Write-Function instead of Write-All
  bool dryRun = false;             // write: list what would change, write nothing
  bool ignoreUnknown = false;      // write: skip data-file lines the model does not hold
  bool readFirst = true;           // write: keep what the pager holds before sending (--no-read-first)
  uint16_t ermesAddressForm = 0;   // write, batch: --ermes-form, how ERMES addresses are typed and shown
  // write: --set NAME=VALUE in the order given, applied after the file is loaded
  std::vector<std::pair<std::string, std::string>> settings;
};

// Parses args; `writeOptions` admits the options of write. False after a line on
// standard error saying what is wrong (the caller then prints the usage).
bool ParsePagerArgs(const Args& args, bool writeOptions, PagerArgs& out);
// The option at args[i] (i moved past its value); false after the same lines.
bool ParsePagerOption(const Args& args, size_t& i, bool writeOptions, PagerArgs& out);

// The password in a password file: four letters or digits, one line end allowed after
// them. None after a message on standard error.
std::optional<std::string> ReadPasswordFile(const std::string& path);

// The link's windows without a screen. Each status screen and notice goes to the sink
// as one message in its own words (not the key prompts, there is nobody to press
// one); every key asked for is "go on", and the password field is typed from the
// password, once. After that (or without a password) the next key is Esc on an empty
// field, which leads to the quit prompt and so out of the connection.
class HeadlessScreens : public LinkScreens {
 public:
  HeadlessScreens(MessageSink& sink, std::string password) : sink_(sink), password_(std::move(password)) {}

  void ShowStatus(StatusScreen screen) override;
  void CloseTop() override {}
  void ClearScreen() override {}
  uint16_t GetKey() override;
  void QuitPrompt() override;
  void Notice(std::string_view first, std::string_view second, std::string_view third) override;
  void OpenPasswordField(std::string_view prompt, uint8_t fieldAttr) override;
  void PasswordCell(int, char) override {}
  void ColourPasswordField(uint8_t) override {}

  bool PasswordAsked() const { return passwordAsked_; }

 private:
  MessageSink& sink_;
  std::string password_;
  // The status screen told last: the link shows the read/writer's screen again when it
  // ends the attempt, which says nothing new.
  std::optional<StatusScreen> lastStatus_;
  bool inField_ = false;
  bool passwordAsked_ = false;
  size_t typed_ = 0;  // keys handed to the password field: its characters, then Enter
};

// How far a long step of the link is, on standard error (only made when that is a
// terminal): one line redrawn in place at most every few tenths of a second.
class StderrProgress : public LinkProgress {
 public:
  explicit StderrProgress(Clock& clock) : clock_(clock) {}
  void Begin(const ProgressReport& report) override;
  void Update(const ProgressReport& report) override;
  void End() override;

  // The line for a report: "  NN%  done/total bytes  N s left".
  static std::string Line(const ProgressReport& report);

 private:
  void Draw(const ProgressReport& report);
  Clock& clock_;
  uint64_t shownMs_ = 0;
  bool drawn_ = false;
};

// One pager over --port: the link with the map's line settings, the connection step
// and, in read/writer mode, the hang-up when done. The port is closed with the object.
class PagerSession {
 public:
  PagerSession(Context& context, const PagerArgs& args, std::string password)
      : PagerSession(context.settings, context.sink, args, std::move(password)) {}
  // Messages to `sink`, waits on `clock` (the session's own real clock when null): a
  // batch gives each port its own of both.
  PagerSession(const Settings& settings, MessageSink& sink, const PagerArgs& args, std::string password,
               Clock* clock = nullptr);
  ~PagerSession();
  PagerSession(const PagerSession&) = delete;
  PagerSession& operator=(const PagerSession&) = delete;

  // kStatusDone, or kStatusPort after the message and the device's reason.
  PagerStatus Open(const RomMap& map);
  // The connection step for the model: kStatusDone once the pager is connected (and,
  // for a write, may be written), else kStatusFailed after the texts that say why.
  PagerStatus Connect(RomMap& map, const std::string& modelName, bool forWrite);
  // What romtool adds on standard error when a write job ends with `result` before
  // anything was sent (a password to give, a pager that may not be written).
  void SayWhyNotWritten(ProgramResult result) const;

  PagerLink& link() { return link_; }
  LinkScreens& screens() { return *screensInUse_; }
  // Screens of the caller's own in place of the headless ones (a batch port records
  // what they say); they must outlive the session.
  void UseScreens(LinkScreens& screens) { screensInUse_ = &screens; }

 private:
  MessageSink& sink_;
  Settings settings_;
  RealClock ownClock_;
  Clock& clock_;
  std::unique_ptr<SerialTrace> trace_;
  std::unique_ptr<StderrProgress> progress_;
  SerialPort port_;
  PagerLink link_;
  HeadlessScreens screens_;
  LinkScreens* screensInUse_ = &screens_;
  std::string passwordFile_;
  bool dialled_ = false;
};

// pager_commands.cpp: the pager on a.port connected and its whole image read into
// m.image as romtool read does it, the backup of what it held kept (its path in
// *backup). kStatusDone, or the status to end with after the messages.
PagerStatus ReadPagerImage(Context& context, const PagerArgs& a, LoadedModel& m, std::string* backup);

}  // namespace korv::romtool
