// romtool batch MAP MODEL --ports DEV[,DEV...] --base IN --plan PLAN.csv --log LOG.csv:
// the plan checked whole, the log taken up where an earlier run left it, then one
// worker per port until every row is done or a stop says so.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "batch.h"
#include "model/datafile/data_file.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/text.h"

namespace korv::romtool {

namespace {

constexpr uint32_t kBoardRedrawMs = 250;

struct PhaseText {
  PortPhase phase;
  std::string_view text;
};
constexpr PhaseText kPhaseTexts[] = {
    {PortPhase::Opening, "opening"},
    {PortPhase::Waiting, "waiting for a pager"},
    {PortPhase::WaitingForRow, "waiting for a row"},
    {PortPhase::Reading, "reading"},
    {PortPhase::Writing, "writing"},
    {PortPhase::Verifying, "verifying"},
    {PortPhase::TakeOff, "take the pager off"},
    {PortPhase::Finished, "finished"},
    {PortPhase::Stopped, "stopped"},
    {PortPhase::Gone, "gone"},
};

struct BatchArgs {
  std::string mapPath, model, ports, base, plan, log;
  PagerArgs link;
};

// The options of batch, then the LINK options as the pager commands take them.
bool ParseBatchArgs(const Args& args, BatchArgs& out) {
  const std::pair<const char*, std::string*> own[] = {
      {"--ports", &out.ports}, {"--base", &out.base}, {"--plan", &out.plan}, {"--log", &out.log}};
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    std::string* value = nullptr;
    for (const auto& [name, into] : own)
      if (arg == name) value = into;
    if (value) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        std::fprintf(stderr, "romtool: %s needs a value\n", arg.c_str());
        return false;
      }
      *value = args[++i];
      continue;
    }
    if (arg == "--ermes-form") {
      if (!ParseErmesFormOption(args, i, &out.link.ermesAddressForm)) return false;
      continue;
    }
    if (arg == "--port") {
      std::fprintf(stderr, "romtool: batch takes --ports DEV[,DEV...]\n");
      return false;
    }
    if (!ParsePagerOption(args, i, false, out.link)) return false;
  }
  for (const auto& [name, into] : own)
    if (into->empty()) {
      std::fprintf(stderr, "romtool: %s is required\n", name);
      return false;
    }
  if (files.size() != 2) {
    std::fprintf(stderr, "romtool: expected FILE.ROM and MODEL\n");
    return false;
  }
  out.mapPath = files[0];
  out.model = files[1];
  return true;
}

std::vector<std::string> SplitPorts(const std::string& text) {
  std::vector<std::string> ports;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    ports.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return ports;
}

// The base over which every row is laid: a data file loaded over the map's defaults as
// F8 LOAD loads it, or an image decoded as a read decodes it. False after the message.
bool LoadBase(const std::string& path, Context& context, LoadedModel& m) {
  const std::optional<std::string> input = ReadInputFile(path);
  if (!input) return false;
  const FileLook look = LookAtFile(*input);
  if (!IsWanted(path, look, Wanted::ImageOrDataFile)) return false;
  if (look.kind == FileKind::DataFile) {
    DataFileModel model{m.map, m.modelName, &m.tables.flex};
    std::string reason;
    if (ReportedDataFile(LoadSettingsFile(model, path, context.sink, &reason), path, reason, context) != DataFileResult::Done)
      return false;
    GroupBscIntoSlots(model);
    return true;
  }
  return ReadImageFile(path, m.image) &&
         DecodeReceivedImage(m.map, m.image, m.tables, context.sink) == DecodeResult::Decoded;
}

int PlanStatusExit(PlanStatus status) { return status == PlanStatus::UnknownName ? kStatusUsage : kStatusFailed; }

// The log opened, and the rows it holds as done taken off the plan; each of them must
// still be what the plan gives that row. None after the message.
std::unique_ptr<AppendFile> OpenLog(const std::string& path, const std::vector<PlannedPager>& pagers,
                                    std::vector<int>* left) {
  std::string why;
  std::unique_ptr<AppendFile> log = AppendFile::Open(path, &why);
  std::optional<std::string> text = log && log->Lock(&why) ? log->Content(&why) : std::nullopt;
  if (!text) {
    std::fprintf(stderr, "romtool: %s\n", why.c_str());
    return nullptr;
  }
  const BatchLogState state = ReadBatchLog(*text);
  if (!state.problem.empty()) {
    std::fprintf(stderr, "romtool: %s is not a batch log (%s)\n", path.c_str(), state.problem.c_str());
    return nullptr;
  }
  if (state.endsInsideLine) {
    std::fprintf(stderr, "romtool: the last line of %s is cut off (the run that wrote it was stopped meanwhile); "
                 "remove that line and run again\n", path.c_str());
    return nullptr;
  }
  std::vector<bool> done(pagers.size(), false);
  for (const BatchLogEntry& e : state.done) {
    const size_t row = static_cast<size_t>(e.row);
    const std::string planned = row <= pagers.size() ? JoinSettings(pagers[row - 1].values) : std::string();
    if (row > pagers.size() || e.newValues != planned) {
      std::fprintf(stderr, "romtool: %s: row %d was done with \"%s\", which the plan %s; "
                   "a plan that has changed needs a log of its own\n", path.c_str(), e.row, e.newValues.c_str(),
                   row > pagers.size() ? "does not hold" : ("now gives as \"" + planned + "\"").c_str());
      return nullptr;
    }
    done[row - 1] = true;
  }
  for (size_t r = 0; r < pagers.size(); ++r)
    if (!done[r]) left->push_back(static_cast<int>(r + 1));
  if (state.empty && !log->Append(BatchLogHeader(), &why)) {
    std::fprintf(stderr, "romtool: %s\n", why.c_str());
    return nullptr;
  }
  return log;
}

}  // namespace

std::string_view PortPhaseText(PortPhase phase) {
  for (const PhaseText& p : kPhaseTexts)
    if (p.phase == phase) return p.text;
  return "?";
}

BatchBoard::BatchBoard(std::vector<std::string> devices, bool terminal, Clock& clock)
    : terminal_(terminal), clock_(clock) {
  for (std::string& d : devices) {
    Port p;
    p.device = std::move(d);
    p.startMs = clock_.NowMs();
    ports_.push_back(std::move(p));
  }
}

std::string BatchBoard::PhaseShown(const Port& p) {
  std::string phase(PortPhaseText(p.phase));
  if (p.percent >= 0 && (p.phase == PortPhase::Reading || p.phase == PortPhase::Writing || p.phase == PortPhase::Verifying))
    phase += FormatText(" %d%%", p.percent);
  if (p.phase == PortPhase::Gone && !p.why.empty()) phase += ": " + p.why;
  return phase;
}

std::string BatchBoard::LineLocked(size_t port) const {
  const Port& p = ports_[port];
  const std::string phase = PhaseShown(p);
  const std::string row = p.row > 0 ? FormatText("row %d", p.row) : std::string();
  const double hours = static_cast<double>(clock_.NowMs() - p.startMs) / 3600000.0;
  const std::string rate = p.done > 0 && hours > 0 ? FormatText("%.0f/h", p.done / hours) : std::string("-");
  return FormatText("%-20s %-24s %-8s done %-4d failed %-3d %s", p.device.c_str(), phase.c_str(), row.c_str(),
                    p.done, p.failed, rate.c_str());
}

std::string BatchBoard::Line(size_t port) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return LineLocked(port);
}

void BatchBoard::Erase() {
  if (!drawn_) return;
  std::fprintf(stderr, "\033[%zuA\r\033[J", ports_.size());
  drawn_ = false;
}

void BatchBoard::DrawLocked() {
  if (!terminal_) return;
  Erase();
  for (size_t i = 0; i < ports_.size(); ++i) std::fprintf(stderr, "%s\033[K\n", LineLocked(i).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void BatchBoard::SetPhase(size_t port, PortPhase phase, int row, std::string_view why) {
  std::lock_guard<std::mutex> lock(mutex_);
  Port& p = ports_[port];
  const bool changed = p.phase != phase || p.row != row || p.why != why;
  // A row that goes from port to port while no pager answers is no news on a log.
  const auto waiting = [](PortPhase x) { return x == PortPhase::Waiting || x == PortPhase::WaitingForRow; };
  const bool news = changed && !(waiting(p.phase) && waiting(phase));
  p.phase = phase;
  p.why = why;
  p.row = row;
  if (changed) p.percent = -1;
  if (news && !terminal_) {
    const std::string rowText = row > 0 ? FormatText(" row %d", row) : std::string();
    std::fprintf(stderr, "%s: %s%s\n", p.device.c_str(), PhaseShown(p).c_str(), rowText.c_str());
    std::fflush(stderr);
  }
}

void BatchBoard::SetPercent(size_t port, int percent) {
  std::lock_guard<std::mutex> lock(mutex_);
  ports_[port].percent = percent;
}

void BatchBoard::Counted(size_t port, bool done) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++(done ? ports_[port].done : ports_[port].failed);
}

void BatchBoard::Event(size_t port, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Erase();
  std::fprintf(stderr, "%s: %s\n", ports_[port].device.c_str(), text.c_str());
  DrawLocked();
  std::fflush(stderr);
}

void BatchBoard::Say(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Erase();
  std::fprintf(stderr, "%s\n", text.c_str());
  DrawLocked();
  std::fflush(stderr);
}

void BatchBoard::Draw() {
  std::lock_guard<std::mutex> lock(mutex_);
  DrawLocked();
}

void BatchBoard::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  DrawLocked();
  drawn_ = false;
}

int RunBatch(const Args& args, Context& context) {
  BatchArgs a;
  if (!ParseBatchArgs(args, a)) return kStatusUsage;
  // The plan's addresses are read, and the log's written, in this form.
  context.ermesAddressForm = a.link.ermesAddressForm;
  LoadedModel m;
  if (!LoadCheckedModel(a.mapPath, a.model, context, m) || !LoadBase(a.base, context, m)) return kStatusFailed;

  // The whole plan before any pager.
  const std::optional<std::string> planText = ReadInputFile(a.plan);
  if (!planText) return kStatusFailed;
  BatchPlan plan;
  PlanCheck check = ReadPlan(*planText, m.map, &plan);
  std::vector<PlannedPager> pagers;
  if (check.status == PlanStatus::Ok) check = CheckPlan(plan, PlanBase{m.map, m.image, m.tables}, &pagers);
  if (check.status != PlanStatus::Ok) {
    std::fprintf(stderr, "romtool: %s: %s; nothing sent\n", a.plan.c_str(), check.problem.c_str());
    return PlanStatusExit(check.status);
  }

  std::vector<int> left;
  std::unique_ptr<AppendFile> log = OpenLog(a.log, pagers, &left);
  if (!log) return kStatusFailed;
  if (left.empty()) {
    std::printf("batch %s: all %zu rows of %s are done already (%s)\n", m.modelName.c_str(), pagers.size(),
                a.plan.c_str(), a.log.c_str());
    return kStatusDone;
  }
  if (context.settings.backupKeep < 2 * left.size())
    std::fprintf(stderr, "romtool: KORVANDEL_BACKUP_KEEP keeps %zu backups, fewer than the %zu this batch makes: "
                 "the oldest pagers' backups will be removed\n", context.settings.backupKeep, 2 * left.size());

  BatchJob job;
  job.link = a.link;
  if (!a.link.passwordFile.empty()) {
    std::optional<std::string> p = ReadPasswordFile(a.link.passwordFile);
    if (!p) return kStatusFailed;
    job.password = *p;
  }
  RowBook book(left);
  RealClock clock;
  const std::vector<std::string> devices = SplitPorts(a.ports);
  BatchBoard board(devices, StandardErrorIsTerminal(), clock);
  job.settings = &context.settings;
  job.model = &m;
  job.pagers = &pagers;
  job.book = &book;
  job.log = log.get();
  job.board = &board;

  // Each port is opened in its own thread (opening holds the line still for a moment),
  // and serves pagers from then on.
  std::vector<std::unique_ptr<PortWorker>> workers;
  for (size_t i = 0; i < devices.size(); ++i) workers.push_back(std::make_unique<PortWorker>(job, i, devices[i]));
  const StopSignals stops;
  std::atomic<size_t> opened{0};
  std::vector<std::thread> threads;
  threads.reserve(workers.size());
  for (size_t i = 0; i < workers.size(); ++i)
    threads.emplace_back([&, i] {
      std::string why;
      if (workers[i]->Serve(&why)) {
        ++opened;
        return;
      }
      board.SetPhase(i, PortPhase::Stopped);
      board.Say("romtool: " + devices[i] + ": " + why);
    });
  int stopsSeen = 0;
  for (size_t running = threads.size(); running > 0;) {
    clock.WaitMs(kBoardRedrawMs);
    for (const int signals = std::min(StopSignals::Count(), 2); stopsSeen < signals;)
      board.Say(++stopsSeen == 1 ? "stopping: each port ends after the pager it is writing (Ctrl-C again stops at once)"
                                 : "stopping at once");
    board.Draw();
    running = 0;
    for (auto& w : workers) running += !w->Finished();
  }
  for (std::thread& t : threads) t.join();
  if (opened == 0) {
    std::fprintf(stderr, "romtool: no port could be opened; nothing sent\n");
    return kStatusPort;
  }
  board.Finish();

  const size_t done = pagers.size() - book.Waiting() - book.Held();
  const bool planDone = book.Finished() && !job.logFailed;
  std::printf("batch %s: %zu of %zu rows done%s, %d pager%s failed; log %s\n", m.modelName.c_str(), done,
              pagers.size(), planDone ? "" : FormatText(", %zu left", pagers.size() - done).c_str(),
              job.failedPagers.load(), job.failedPagers == 1 ? "" : "s", a.log.c_str());
  return planDone ? kStatusDone : kStatusFailed;
}

}  // namespace korv::romtool
