// The link's windows without a screen, the pager commands' options, and the pager
// connected through the program's own connection step.
#include "pager_link.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "link/handshake/password.h"
#include "model/image/codec_items.h"
#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/integer_literal.h"
#include "platform/keys.h"
#include "platform/text.h"

namespace korv::romtool {

namespace {

constexpr const char* kNeedPasswordFile =
    "romtool: the pager asks for its password and refused the default; give it with --password-file FILE";
// This one is a format string with its own newline; %s takes the path of the password file, never
// its content. The neighbouring texts are printed through "%s\n" and so carry no newline.
constexpr const char* kPasswordRefused = "romtool: the pager refused the password of %s\n";
constexpr const char* kNotPermittedWrite = "romtool: this pager may not be written";
constexpr const char* kProhibitedPart = "romtool: the pager's part is listed as not to be written";

// Whole numbers of an option, inside its range.
bool NumberIn(std::string_view text, long low, long high, long& value) {
  // The range is tested after parsing, so value may already be changed when the result is false;
  // callers use it only after true.
  return ParseDecimal(text, value) && value >= low && value <= high;
}

// One row describes an option completely, and ParsePagerArgs needs no change for a new one. A
// writeOnly option given to read or verify is reported as unknown.
struct OptionRow {
  std::string_view name;
  bool takesValue;
  bool writeOnly;
  bool (*apply)(std::string_view value, PagerArgs& out);  // false: a bad value
};

constexpr OptionRow kOptions[] = {
    {"--port", true, false, [](std::string_view v, PagerArgs& o) { o.port = v; return !v.empty(); }},
    {"--byte-delay", true, false,
     [](std::string_view v, PagerArgs& o) {
       long ms = 0;
       if (!NumberIn(v, 0, 500, ms)) return false;
       o.link.byteDelayMs = static_cast<uint32_t>(ms);
       return true;
     }},
    {"--timeout", true, false,
     [](std::string_view v, PagerArgs& o) {
       long seconds = 0;  // -R<n>: n x 100 tries of 10 ms
       if (!NumberIn(v, 1, 650, seconds)) return false;
       o.link.receiveTries = static_cast<int>(seconds * 100);
       return true;
     }},
    {"--reader", false, false, [](std::string_view, PagerArgs& o) { return o.link.readerMode = true; }},
    {"--password-file", true, false,
     [](std::string_view v, PagerArgs& o) {
       o.passwordFile = v;
       return !v.empty();
     }},
    {"--function-only", false, true, [](std::string_view, PagerArgs& o) { return o.functionOnly = true; }},
    {"--dry-run", false, true, [](std::string_view, PagerArgs& o) { return o.dryRun = true; }},
    {"--ignore-unknown", false, true, [](std::string_view, PagerArgs& o) { return o.ignoreUnknown = true; }},
    {"--set", true, true,
     [](std::string_view v, PagerArgs& o) {
       const size_t eq = v.find('=');
       if (eq == 0 || eq == std::string_view::npos) return false;
       o.settings.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
       return true;
     }},
    {"--no-read-first", false, true,
     [](std::string_view, PagerArgs& o) {
       o.readFirst = false;
       return true;
     }},
};

// Names must match in full, so "--port=DEV" is not found; the value has to be the next argument.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace

bool ParsePagerOption(const Args& args, size_t& i, bool writeOptions, PagerArgs& out) {
  const std::string& arg = args[i];
  const OptionRow* row = FindOption(arg);
  if (!row || (row->writeOnly && !writeOptions)) {
    std::fprintf(stderr, "romtool: unknown option %s\n", arg.c_str());
    return false;
  }
  std::string_view value;
  if (row->takesValue) {
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "romtool: %s needs a value\n", arg.c_str());
      return false;
    }
    value = args[++i];
  }
  if (!row->apply(value, out)) {
    std::fprintf(stderr, "romtool: bad value for %s: %.*s\n", arg.c_str(), static_cast<int>(value.size()),
                 value.data());
    return false;
  }
  return true;
}

bool ParsePagerArgs(const Args& args, bool writeOptions, PagerArgs& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out.files.push_back(arg);
      continue;
    }
    if (writeOptions && arg == "--ermes-form") {
      if (!ParseErmesFormOption(args, i, &out.ermesAddressForm)) return false;
      continue;
    }
    if (!ParsePagerOption(args, i, writeOptions, out)) return false;
  }
  if (out.port.empty()) {
    std::fprintf(stderr, "romtool: --port DEV is required\n");
    return false;
  }
  if (out.files.size() != 3) {
    std::fprintf(stderr, "romtool: expected FILE.ROM, MODEL and one file\n");
    return false;
  }
  return true;
}

std::optional<std::string> ReadPasswordFile(const std::string& path) {
  std::optional<std::string> bytes = ReadInputFile(path);
  if (!bytes) return std::nullopt;
  std::string password = *bytes;
  // At most one line end is removed, the line feed before the carriage return, so "AB12\r\n" and
  // "AB12\n" both give "AB12". A second line end or a space remains and fails the check below.
  if (password.size() >= 1 && password.back() == '\n') password.pop_back();
  if (password.size() >= 1 && password.back() == '\r') password.pop_back();
  bool good = password.size() == kPasswordLength;
  // The cast is needed because isalnum is undefined for negative values, which a plain char above
  // 0x7F can have.
  for (char c : password) good = good && std::isalnum(static_cast<unsigned char>(c));
  if (!good) {
    // Never the content: it may be a password with a typing error.
    std::fprintf(stderr, "romtool: %s must hold the pager's password: four letters or digits\n", path.c_str());
    return std::nullopt;
  }
  return password;
}

void HeadlessScreens::ShowStatus(StatusScreen screen) {
  // The connect screen asks the technician to connect the pager: here it is already.
  const bool again = lastStatus_ == screen;
  lastStatus_ = screen;
  if (screen == StatusScreen::ConnectPager || again) return;
  sink_.Message(kMsgOk, StatusScreenText(screen));
}

// Plays the technician's keys. Outside the password field each request gets Enter. Inside it,
// "AB12" is answered A, B, 1, 2, Enter and from then on Esc; the extra step of typed_ past the
// length is what makes Enter come only once. An empty password gives Esc at once.
uint16_t HeadlessScreens::GetKey() {
  if (!inField_) return key::Enter;
  if (typed_ < password_.size()) return static_cast<uint8_t>(password_[typed_++]);
  if (!password_.empty() && typed_ == password_.size()) {
    ++typed_;
    return key::Enter;
  }
  return key::Esc;
}

// Nobody can answer the prompt, so the exception leaves the connection step from whatever depth it
// has reached; PagerSession::Connect catches it.
void HeadlessScreens::QuitPrompt() { throw ConnectionEnded{}; }

void HeadlessScreens::Notice(std::string_view first, std::string_view second, std::string_view) {
  // The second line continues the first unless it asks for a key.
  lastStatus_.reset();
  std::string text(first);
  if (second != kTextHitAnyKey) text.append(" ").append(second);
  sink_.Message(kMsgOk, text);
}

// typed_ is not reset: a field opened again after the password was sent gets Esc, not the same
// password a second time.
void HeadlessScreens::OpenPasswordField(std::string_view, uint8_t) {
  inField_ = true;
  passwordAsked_ = true;
}

constexpr uint64_t kProgressRedrawMs = 250;

std::string StderrProgress::Line(const ProgressReport& r) {
  // A total of zero would divide by zero and counts as 0 percent; the cap holds the figure at 100
  // if more bytes than the total are reported. The time is rounded up, so 1 ms left shows as 1 s
  // and 1500 ms as 2 s.
  const size_t percent = r.totalBytes > 0 ? std::min<size_t>(100, r.doneBytes * 100 / r.totalBytes) : 0;
  return FormatText("  %3zu%%  %zu/%zu bytes  %u s left", percent, r.doneBytes, r.totalBytes, (r.msLeft + 999) / 1000);
}

void StderrProgress::Draw(const ProgressReport& report) {
  // The carriage return goes back over the previous line and the escape sequence clears the rest
  // of it, which would otherwise show when the new text is shorter.
  std::fprintf(stderr, "\r%s\033[K", Line(report).c_str());
  std::fflush(stderr);
  shownMs_ = clock_.NowMs();
  drawn_ = true;
}

void StderrProgress::Begin(const ProgressReport& report) {
  drawn_ = false;
  if (report.totalBytes > 0) Draw(report);
}

// Limits redrawing to one in kProgressRedrawMs, measured from the last drawing. Begin draws
// without this wait.
void StderrProgress::Update(const ProgressReport& report) {
  if (report.totalBytes > 0 && clock_.NowMs() - shownMs_ >= kProgressRedrawMs) Draw(report);
}

void StderrProgress::End() {
  // The progress line has no newline of its own; this one lets the next message start on a fresh
  // line. Nothing is written if no line was drawn.
  if (drawn_) std::fputc('\n', stderr);
  drawn_ = false;
}

PagerSession::PagerSession(const Settings& settings, MessageSink& sink, const PagerArgs& args, std::string password,
                           Clock* clock)
    : sink_(sink),
      settings_(settings),
      clock_(clock ? *clock : ownClock_),
      trace_(StartTrace(settings, clock_, sink, [&sink](const std::string& text) { sink.Message(kMsgOk, text); })),
      progress_(StandardErrorIsTerminal() && !clock ? std::make_unique<StderrProgress>(clock_) : nullptr),
      port_(clock_, nullptr),
      link_(port_, clock_, sink, settings_, args.link),
      screens_(sink, std::move(password)),
      passwordFile_(args.passwordFile) {
  settings_.ports[0] = args.port;
  link_.options.slot = 0;
  port_.opener = DeviceLineOpener(settings_);
  port_.trace = trace_.get();
  link_.progress = progress_.get();
}

PagerSession::~PagerSession() {
  if (dialled_) {
    EnablePortInterrupt(link_, 1);
    (void)ModemHangUp(link_, screens());  // a failure has shown its own screen
  }
  CloseLink(link_);
}

PagerStatus PagerSession::Open(const RomMap& map) {
  if (trace_) trace_->MaskImageBytes(PasswordImageBytes(map));
  if (OpenLink(link_, map.line) == LinkOpenResult::Opened) return kStatusDone;
  sink_.Message(kMsgOk, kTextPortUnusable);
  sink_.Message(kMsgOk, "romtool: " + OpenFailure(link_));
  return kStatusPort;
}

PagerStatus PagerSession::Connect(RomMap& map, const std::string& modelName, bool forWrite) {
  const PagerProfile profile = ProfileOfModel(map, modelName);
  Connection c{link_, screens(), profile};

  PrepareConnection(link_);
  HandshakeResult r = HandshakeResult::Refused;
  try {
    r = ConnectOnce(c);
  } catch (const ConnectionEnded&) {
    // Only the password field leads here: the pager is still waiting for a password.
    r = HandshakeResult::PasswordWanted;
  }
  EnablePortInterrupt(link_, 0);
  dialled_ = link_.options.readerMode && r != HandshakeResult::ReaderFailed;

  if (r == HandshakeResult::PasswordWanted) {
    SayWhyNotWritten(ProgramResult::PasswordRefused);
    return kStatusFailed;
  }
  if (r != HandshakeResult::Open) return kStatusFailed;

  ConnectionOpened(c);
  if (ModelPasswordRefused(map, c)) {
    sink_.Message(kMsgOk, kTextPasswordCheckError);
    return kStatusFailed;
  }
  if (link_.partIdListed) {
    sink_.Message(kMsgOk, kTextProhibitedWrite);
    if (forWrite) {
      SayWhyNotWritten(ProgramResult::ProhibitedPart);
      return kStatusFailed;
    }
  }
  if (forWrite && link_.writePermitted == 0) {
    SayWhyNotWritten(ProgramResult::NotPermitted);
    return kStatusFailed;
  }
  return kStatusDone;
}

void PagerSession::SayWhyNotWritten(ProgramResult result) const {
  switch (result) {
    case ProgramResult::PasswordRefused:
      if (passwordFile_.empty()) std::fprintf(stderr, "%s\n", kNeedPasswordFile);
      else std::fprintf(stderr, kPasswordRefused, passwordFile_.c_str());
      return;
    case ProgramResult::ProhibitedPart: std::fprintf(stderr, "%s\n", kProhibitedPart); return;
    case ProgramResult::NotPermitted: std::fprintf(stderr, "%s\n", kNotPermittedWrite); return;
    default: return;
  }
}

}  // namespace korv::romtool
