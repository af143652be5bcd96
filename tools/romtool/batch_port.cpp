// One port of a batch: the pagers that come to it, one after another.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "model/backups/image_backup.h"
#include "link/transfers/program_pager.h"
#include "link/transfers/transfers.h"
#include "batch.h"
#include "model/datafile/entry_setting.h"
#include "link/line/link.h"
#include "link/line/serial.h"
#include "platform/stop_signals.h"
#include "platform/text.h"

namespace korv::romtool {

namespace {

// While waiting for a pager (and for it to be taken off), an attempt gives up after a
// second without an answer.
constexpr int kWaitReceiveTries = 100;
constexpr uint32_t kTakeOffProbeMs = 1000;
constexpr uint32_t kWaitSliceMs = 10;
// An empty cradle is tried once a second: an STX alone, answered within what is left
// of the second. Only a pager that answers gets the connection step, whose settling
// waits would make each try take two seconds more.
constexpr uint32_t kCradleTryMs = 1000;
// After a try that found no pager, the row is left alone this long, so that a port
// waiting for a row can take it first.
constexpr uint32_t kGiveWayMs = 50;
// A port whose device went away tries to open it again this often.
constexpr uint32_t kReopenTryMs = 1000;

bool SoftStop() { return StopSignals::Count() >= 1; }

// What the link tells a port: kept for the pager's log line, and the transfers' status
// texts turned into the port's phase.
class PortSink : public MessageSink {
 public:
  PortSink(BatchBoard& board, size_t port) : board_(board), port_(port) {}
  MessageAnswer Message(MessageKind, std::string_view text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(text);
    return MessageAnswer::Ok;
  }
  void BeginWait(std::string_view text) override {
    struct WaitPhase {
      std::string_view text;
      PortPhase phase;
    };
    static constexpr WaitPhase kPhases[] = {
        {kTextReading, PortPhase::Reading},
        {kTextProgrammingAll, PortPhase::Writing},
        {kTextProgrammingFunction, PortPhase::Writing},
        {kTextVerifyingAll, PortPhase::Verifying},
        {kTextVerifyingFunction, PortPhase::Verifying},
    };
    for (const WaitPhase& w : kPhases)
      if (w.text == text && row_ >= 0) board_.SetPhase(port_, w.phase, row_);
  }
  void EndWait() override {}

  // A new pager (row 0 while none is taken; -1 keeps the phase as it is).
  void Begin(int row) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    row_ = row;
  }
  std::string Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() ? std::string() : messages_.back();
  }

 private:
  BatchBoard& board_;
  size_t port_;
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  int row_ = -1;
};

// The headless screens, fresh for every pager (the password is typed once per pager),
// with the first failure window's text kept: the log's result.
class PortScreens : public LinkScreens {
 public:
  PortScreens(MessageSink& sink, std::string password) : sink_(sink), password_(std::move(password)) { Reset(); }
  void Reset() {
    inner_.emplace(sink_, password_);
    failure_.clear();
    onConnected_ = nullptr;
  }
  // What to do once the connection step has opened (it clears the screen then).
  void OnConnected(std::function<void()> f) { onConnected_ = std::move(f); }
  const std::string& Failure() const { return failure_; }

  void ShowStatus(StatusScreen screen) override { inner_->ShowStatus(screen); }
  void CloseTop() override { inner_->CloseTop(); }
  void ClearScreen() override {
    if (onConnected_) onConnected_();
    inner_->ClearScreen();
  }
  uint16_t GetKey() override { return inner_->GetKey(); }
  void QuitPrompt() override { inner_->QuitPrompt(); }
  void Notice(std::string_view first, std::string_view second, std::string_view third) override {
    if (failure_.empty()) failure_ = std::string(first);
    inner_->Notice(first, second, third);
  }
  void OpenPasswordField(std::string_view prompt, uint8_t attr) override { inner_->OpenPasswordField(prompt, attr); }
  void PasswordCell(int cell, char shown) override { inner_->PasswordCell(cell, shown); }
  void ColourPasswordField(uint8_t attr) override { inner_->ColourPasswordField(attr); }

 private:
  MessageSink& sink_;
  std::string password_;
  std::optional<HeadlessScreens> inner_;
  std::string failure_;
  std::function<void()> onConnected_;
};

// How far the pager's transfers are, for the port's line.
class PortProgress : public LinkProgress {
 public:
  PortProgress(BatchBoard& board, size_t port) : board_(board), port_(port) {}
  void Begin(const ProgressReport& r) override { Show(r); }
  void Update(const ProgressReport& r) override { Show(r); }
  void End() override {}

 private:
  void Show(const ProgressReport& r) {
    const int percent = r.totalBytes > 0 ? static_cast<int>(std::min<size_t>(100, r.doneBytes * 100 / r.totalBytes)) : -1;
    if (percent != shown_) board_.SetPercent(port_, percent);
    shown_ = percent;
  }
  BatchBoard& board_;
  size_t port_;
  int shown_ = -2;
};

}  // namespace

void StoppableClock::WaitMs(uint32_t ms) {
  // Slices up to one deadline, so that their overruns do not add up; never shorter than asked.
  using Steady = std::chrono::steady_clock;
  const Steady::time_point end = Steady::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (armed_ && StopSignals::Count() >= 2) throw PagerCutOff{};
    const Steady::time_point now = Steady::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Steady::duration>(end - now, std::chrono::milliseconds(kWaitSliceMs)));
  }
}

struct PortWorker::Impl {
  Impl(BatchJob& j, size_t i, std::string dev)
      : job(j),
        index(i),
        device(std::move(dev)),
        model(*j.model),
        sink(*j.board, i),
        screens(sink, j.password),
        progress(*j.board, i) {
    PagerArgs args = job.link;
    args.port = device;
    Settings settings = *job.settings;
    // Each port its own trace file beside the one asked for.
    if (!settings.tracePath.empty()) settings.tracePath += "." + std::to_string(index + 1);
    session = std::make_unique<PagerSession>(settings, sink, args, "", &clock);
    session->UseScreens(screens);
    session->link().progress = &progress;
  }
  ~Impl() {
    clock.Disarm();
    session.reset();
  }

  // Whether a pager answers the start of a connection within `tries` receive tries.
  bool PagerAnswers(int tries = kWaitReceiveTries) {
    PagerLink& link = session->link();
    sink.Begin(-1);  // an empty cradle's time-outs are no pager's
    EnablePortInterrupt(link, 1);
    FlushReceive(link);
    SendByte(link, kStx);
    const int kept = link.options.receiveTries;
    link.options.receiveTries = tries;
    const bool answered = ReceiveByte(link).has_value();
    link.options.receiveTries = kept;
    EnablePortInterrupt(link, 0);
    return answered;
  }

  // One try of the cradle, holding `row`: true when a pager answers. Otherwise the row
  // is given back and the next try may begin a second after this one began.
  bool CradleTry(int row) {
    const uint64_t began = clock.NowMs();
    const uint64_t answerBy = began + kCradleTryMs - kGiveWayMs;
    // The STX goes out first; what is left of the try is for its answer.
    const uint64_t afterStx = began + session->link().options.byteDelayMs;
    const int tries = std::max(1, static_cast<int>((answerBy > afterStx ? answerBy - afterStx : 0) / kReceiveTryMs));
    if (PagerAnswers(tries)) return true;
    job.book->Return(row);
    if (Lost()) return false;  // no second to wait out: the device is gone
    const uint64_t now = clock.NowMs();
    const uint64_t next = began + kCradleTryMs;
    clock.WaitMs(std::max<uint32_t>(kGiveWayMs, now < next ? static_cast<uint32_t>(next - now) : 0));
    return false;
  }

  bool Lost() const { return PortLost(session->link().port); }
  // Lost, looked at without waiting, while the port talks to no pager.
  bool LineGone() {
    WaitForInput(session->link().port, 0);
    return Lost();
  }

  // The device has gone away: said once, then it is opened again about once a second
  // as at the start, quietly, until it is back (true), the plan is done or a stop says
  // so. The port holds no row meanwhile.
  bool Regain() {
    PagerLink& link = session->link();
    job.board->SetPhase(index, PortPhase::Gone, 0, link.port.lost);
    job.board->Say(FormatText(kTextPortGone, PortGone(link).c_str()) + "; plug it back in to go on");
    while (!SoftStop() && !job.book->Finished()) {
      clock.WaitMs(kReopenTryMs);
      sink.Begin(-1);  // a failed open's messages are no news
      if (session->Open(model.map) == kStatusDone) {
        job.board->SetPhase(index, PortPhase::Waiting);  // the line under "back" no longer says gone
        job.board->Event(index, "back");
        return true;
      }
    }
    return false;
  }

  void WaitTakenOff() {
    job.board->SetPhase(index, PortPhase::TakeOff);
    while (!SoftStop() && PagerAnswers()) clock.WaitMs(kTakeOffProbeMs);
  }

  void Log(BatchLogEntry& e) {
    e.unixMs = static_cast<int64_t>(SystemMs());
    e.port = device;
    std::string why;
    if (!job.log->Append(BatchLogLine(e), &why)) {
      job.logFailed = true;
      job.board->Say("romtool: the log cannot be written: " + why);
    }
  }

  static uint64_t SystemMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  }

  enum class Turn { NoPager, Programmed, CutOff };

  // One connection step with `row` to write: the pager read and kept, written and
  // verified, logged. NoPager when none answered (nothing logged, the row goes back).
  Turn Attempt(int row) {
    const uint64_t startMs = clock.NowMs();
    sink.Begin(row);
    screens.Reset();
    const PlannedPager& planned = (*job.pagers)[static_cast<size_t>(row - 1)];
    RomImage image = planned.image;
    PagerLink& link = session->link();
    // An empty cradle is found out in a second; once a pager has answered, the
    // transfers wait as long as the LINK options say.
    const int tries = link.options.receiveTries;
    link.options.receiveTries = std::min(tries, kWaitReceiveTries);
    screens.OnConnected([&link, tries] { link.options.receiveTries = tries; });
    PagerJob pager{link, screens, model.map, image, model.tables, model.modelName, *job.settings};
    pager.encode = false;  // the plan's image, built and checked before the first pager
    ProgramOutcome outcome;
    BatchLogEntry e;
    e.row = row;
    e.newValues = JoinSettings(planned.values);
    bool cut = false;
    try {
      const ProgramResult r = ProgramPager(pager, &outcome);
      link.options.receiveTries = tries;
      if (r == ProgramResult::NoAnswer || r == ProgramResult::ReaderFailed) return Turn::NoPager;
      e.result = r == ProgramResult::Done ? std::string(kResultDone) : std::string(ProgramResultText(r));
    } catch (const PagerCutOff&) {
      link.options.receiveTries = tries;
      EnablePortInterrupt(link, 0);
      cut = true;
      e.result = std::string(kResultInterrupted);
    }
    e.seconds = static_cast<double>(clock.NowMs() - startMs) / 1000.0;
    e.backup = outcome.heldBackup;
    if (outcome.read) e.oldAddresses = OldAddresses(outcome.held);
    Log(e);
    const bool done = e.result == kResultDone;
    if (done) {
      job.book->Done(row);
    } else {
      job.book->Return(row);
      ++job.failedPagers;
    }
    job.board->Counted(index, done);
    std::string text = FormatText("row %d %s in %.1f s", row, done ? "done" : e.result.c_str(), e.seconds);
    if (!e.backup.empty()) text += "; backup " + e.backup;
    job.board->Event(index, text);
    if (cut && outcome.sending)
      for (const std::string& line : InterruptedWriteLines("Write-All", outcome.heldBackup, outcome.sentBackup))
        job.board->Say(line);
    return cut ? Turn::CutOff : Turn::Programmed;
  }

  // What the pager held, by address: "ID1=1234560; ID2=1234568 B" ("" when its bytes
  // do not decode).
  std::string OldAddresses(const RomImage& held) {
    LoadedModel m = *job.model;
    RecordingSink quiet;
    if (DecodeReceivedImage(m.map, held, m.tables, quiet) != DecodeResult::Decoded) return {};
    std::vector<std::pair<std::string, std::string>> addresses;
    for (const SettingName& n : SetNames(m.map))
      if (n.entry.slot == kSlotAddress) addresses.emplace_back(n.key, SettingText(m.map, m.tables, n.entry));
    return JoinSettings(addresses);
  }

  void Run() {
    for (;;) {
      if (SoftStop() || job.book->Finished()) break;
      try {
        if (Lost() && !Regain()) break;
      } catch (const PagerCutOff&) {
        break;
      }
      std::optional<int> row = job.book->Claim();
      if (!row) {
        job.board->SetPhase(index, PortPhase::WaitingForRow);
        row = job.book->ClaimWait([this] { return SoftStop() || LineGone(); });
      }
      if (!row) {
        if (Lost()) continue;  // told at the top
        break;
      }
      job.board->SetPhase(index, PortPhase::Waiting);
      Turn turn = Turn::CutOff;
      try {
        if (!CradleTry(*row)) continue;
        turn = Attempt(*row);
        if (turn == Turn::NoPager) {
          // The row goes back while nobody answers; a port that has a pager may take it.
          job.book->Return(*row);
          clock.WaitMs(kGiveWayMs);
          continue;
        }
        if (turn == Turn::CutOff || SoftStop()) break;
        if (!Lost()) WaitTakenOff();
      } catch (const PagerCutOff&) {
        break;
      }
    }
    job.board->SetPhase(index, job.book->Finished() ? PortPhase::Finished : PortPhase::Stopped);
  }

  BatchJob& job;
  size_t index;
  std::string device;
  LoadedModel model;  // the port's own copy: the link notes on its map
  StoppableClock clock;
  PortSink sink;
  PortScreens screens;
  PortProgress progress;
  std::unique_ptr<PagerSession> session;
};

PortWorker::PortWorker(BatchJob& job, size_t index, std::string device)
    : impl_(std::make_unique<Impl>(job, index, std::move(device))) {}

PortWorker::~PortWorker() = default;

bool PortWorker::Serve(std::string* why) {
  impl_->sink.Begin(-1);
  const bool opened = impl_->session->Open(impl_->model.map) == kStatusDone;
  if (opened) {
    impl_->Run();
  } else {
    *why = impl_->sink.Last();
    if (why->rfind("romtool: ", 0) == 0) why->erase(0, 9);
  }
  finished_ = true;
  return opened;
}

}  // namespace korv::romtool
