#include "link/line/link.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/rommap/rommap.h"

namespace korv {

namespace {

// Long waits are cut into slices this long so a watcher can show they run.
constexpr uint32_t kWaitSliceMs = 100;
// A pager answers within a few characters' time; an answer that has not come after
// this long is late, and the time until its receive gives up is what is left.
constexpr uint32_t kLateAnswerMs = 500;

ProgressReport Report(PagerLink& link) {
  const PagerLink::Meter& m = link.meter;
  const uint64_t spent = link.clock.NowMs() - m.startMs;
  ProgressReport r;
  r.doneBytes = std::min(m.done, m.total);
  r.totalBytes = m.total;
  r.msLeft = spent >= m.prescribedMs ? 0 : static_cast<uint32_t>(m.prescribedMs - spent);
  // Late, the job ends when the receive gives up unless the answer still comes.
  if (m.answerWaitedMs >= kLateAnswerMs) r.msLeft = m.answerLeftMs;
  r.msSpent = static_cast<uint32_t>(std::min<uint64_t>(spent, UINT32_MAX));
  return r;
}

void Tell(PagerLink& link) {
  if (link.meter.active && link.meter.shown) link.progress->Update(Report(link));
}

// A byte of the metered job crossed the line.
void Count(PagerLink& link) {
  if (!link.meter.active) return;
  ++link.meter.done;
  Tell(link);
}

void StartMeter(PagerLink& link, size_t totalBytes, uint32_t prescribedMs) {
  link.meter = PagerLink::Meter{};
  link.meter.active = true;
  link.meter.total = totalBytes;
  link.meter.startMs = link.clock.NowMs();
  link.meter.prescribedMs = prescribedMs;
}

}  // namespace

ProgressJob::ProgressJob(PagerLink& link, const ProgressCost& whole) : link_(link) {
  if (!link.progress || link.meter.active) return;
  owner_ = true;
  StartMeter(link, whole.bytes, static_cast<uint32_t>(std::lround(whole.ms)));
}

ProgressJob::~ProgressJob() {
  if (owner_) link_.meter.active = false;
}

ProgressScope::ProgressScope(PagerLink& link, size_t totalBytes, uint32_t prescribedMs) : link_(link) {
  if (!link.progress) return;
  if (!link.meter.active) {
    ownsJob_ = true;
    StartMeter(link, totalBytes, prescribedMs);
  }
  if (link.meter.shown) return;
  shows_ = true;
  link.meter.shown = true;
  link.progress->Begin(Report(link));
}

ProgressScope::~ProgressScope() {
  if (shows_) {
    link_.meter.shown = false;
    link_.progress->End();
  }
  if (ownsJob_) link_.meter.active = false;
}

void LinkWait(PagerLink& link, uint32_t ms) {
  // Pacing a line that is gone only keeps the technician waiting.
  if (PortLost(link.port)) return;
  if (!link.meter.active) {
    link.clock.WaitMs(ms);
    return;
  }
  // Slices up to a deadline: the wait as a whole stays exactly as long.
  const uint64_t end = link.clock.NowMs() + ms;
  for (uint64_t now = link.clock.NowMs(); now < end; now = link.clock.NowMs()) {
    link.clock.WaitMs(static_cast<uint32_t>(std::min<uint64_t>(end - now, kWaitSliceMs)));
    Tell(link);
  }
}

double CharacterMs(const PortSettings& s) {
  const bool parity = s.parity == kParityOdd || s.parity == kParityEven;
  const int bits = 1 + EffectiveDataBits(s.dataBits) + (parity ? 1 : 0) + (s.stopBits == 2 ? 2 : 1);
  return bits * 1000.0 / static_cast<double>(s.bitRate > 0 ? s.bitRate : 9600);
}

PortSettings PortSettingsFrom(const LineSettings& line) {
  PortSettings s;
  s.bitRate = line.bitRate;
  s.stopBits = line.stopBits;
  s.parity = line.parity;
  s.dataBits = line.dataBits;
  return s;
}

LinkOpenResult OpenLink(PagerLink& link, const PortSettings& settings) {
  const int slot = link.options.slot;
  const bool named = slot >= 0 && slot < kPortSlots && static_cast<size_t>(slot) < link.settings.ports.size();
  link.port.device = named ? link.settings.ports[static_cast<size_t>(slot)] : "-C" + std::to_string(slot + 1);
  const PortOpenResult r = OpenPort(link.port, slot, kReceiveBufferSize);
  if (r == PortOpenResult::NoSuchSlot) link.port.error = "no such serial port";
  if (r != PortOpenResult::Opened) return LinkOpenResult::NotOpened;
  return ConfigurePort(link.port, settings) == PortConfigureResult::Configured ? LinkOpenResult::Opened : LinkOpenResult::NotConfigured;
}

LinkOpenResult OpenLink(PagerLink& link, const LineSettings& line) { return OpenLink(link, PortSettingsFrom(line)); }

std::string OpenFailure(const PagerLink& link) { return link.port.device + ": " + link.port.error; }

void CloseLink(PagerLink& link) {
  EnablePortInterrupt(link.port, 0);
  ClosePort(link.port);
}

void SendByte(PagerLink& link, uint8_t byte) {
  PagerLink::SendRun& run = link.sendRun;
  const uint64_t now = link.clock.NowMs();
  // Time spent by the caller in between (a receive that waited, a record delay) starts
  // a new run, so the pause after every byte is still the whole delay but for less
  // than one clock step.
  if (!run.active || now != run.lastDoneMs) {
    run.startMs = now;
    run.bytes = 0;
  }
  PutByte(link.port, byte);
  ++run.bytes;
  Count(link);  // inside the pause, which is measured from the run's start
  if (PortLost(link.port)) return;
  const uint64_t due = run.startMs + run.bytes * link.options.byteDelayMs;
  const uint64_t after = link.clock.NowMs();
  if (due > after) link.clock.WaitMs(static_cast<uint32_t>(due - after));
  run.lastDoneMs = link.clock.NowMs();
  run.active = true;
}

void SendBytes(PagerLink& link, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) SendByte(link, b);
}

void SendBytes(PagerLink& link, std::string_view text) {
  for (char c : text) SendByte(link, static_cast<uint8_t>(c));
}

namespace {

void TellGone(PagerLink& link) {
  char text[160];
  std::snprintf(text, sizeof text, kTextPortGone, PortGone(link).c_str());
  link.sink.Message(kMsgOk, text);
}

}  // namespace

std::string PortGone(const PagerLink& link) {
  return PortLost(link.port) ? link.port.device + ": " + link.port.lost : std::string();
}

std::optional<uint8_t> ReceiveByte(PagerLink& link) {
  PagerLink::Meter& m = link.meter;
  for (int tries = 0; tries < link.options.receiveTries; ++tries) {
    if (ReceiveCount(link.port) != 0) {
      const std::optional<uint8_t> b = GetByte(link.port);
      if (b) {
        m.answerWaitedMs = 0;
        Count(link);
        return b;
      }
    }
    // What arrived before the line went away is still taken.
    if (PortLost(link.port)) {
      m.answerWaitedMs = 0;
      TellGone(link);
      return std::nullopt;
    }
    WaitForInput(link.port, kReceiveTryMs);
    m.answerWaitedMs = static_cast<uint32_t>(tries + 1) * kReceiveTryMs;
    m.answerLeftMs = static_cast<uint32_t>(link.options.receiveTries - tries - 1) * kReceiveTryMs;
    Tell(link);
  }
  m.answerWaitedMs = 0;
  TraceEvent(link.port, "time-out after " + std::to_string(link.options.receiveTries) + " tries of " +
                            std::to_string(kReceiveTryMs) + " ms");
  link.sink.Message(kMsgOk, kTextAuxTimeOut);
  return std::nullopt;
}

ReceiveResult ReceiveBytes(PagerLink& link, uint8_t* buffer, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const std::optional<uint8_t> b = ReceiveByte(link);
    if (!b) return ReceiveResult::TimedOut;
    buffer[i] = *b;
  }
  return ReceiveResult::Received;
}

void FlushReceive(PagerLink& link) { FlushBuffer(link.port); }

void EnablePortInterrupt(PagerLink& link, int flag) { EnablePortInterrupt(link.port, flag); }

std::array<uint8_t, kPasswordFrameLength> PasswordFrame(std::span<const uint8_t, kPasswordLength> password) {
  std::array<uint8_t, kPasswordFrameLength> frame{};
  frame[0] = kStx;
  for (size_t i = 0; i < kPasswordLength; ++i) frame[i + 1] = password[i];
  frame[kPasswordFrameLength - 1] = kEtx;
  return frame;
}

void SendPassword(PagerLink& link) {
  const auto frame = PasswordFrame(link.password);
  // The four password bytes never reach a trace in the clear.
  SendByte(link, frame.front());
  link.port.secret = true;
  SendBytes(link, std::span<const uint8_t>(frame.data() + 1, kPasswordLength));
  link.port.secret = false;
  SendByte(link, frame.back());
}

}  // namespace korv
