#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace korv {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by every port's thread: a lock-free atomic, which a handler may also touch.
std::atomic<int> gStops{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  if (gStops.load() < 1000) gStops.fetch_add(1);
}

struct Saved {
  struct sigaction old {};
  bool installed = false;
};
Saved gSaved[std::size(kStopSignals)];

}  // namespace

StopSignals::StopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    struct sigaction now {};
    if (sigaction(kStopSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction mine {};
    mine.sa_handler = OnStopSignal;
    sigemptyset(&mine.sa_mask);
    gSaved[i].installed = sigaction(kStopSignals[i], &mine, &gSaved[i].old) == 0;
  }
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    if (gSaved[i].installed) sigaction(kStopSignals[i], &gSaved[i].old, nullptr);
}

int StopSignals::Count() { return gStops.load(); }

}  // namespace korv
