// The terminal session's signal handlers.
#include "platform/terminal_signals.h"

#include <csignal>

namespace korv {

bool InstallHandler(HandlerSlot& slot, int sig, SignalHandler handler, int flags, bool keepIgnored) {
  slot = HandlerSlot{};
  slot.sig = sig;
  slot.ours = handler;
  if (sigaction(sig, nullptr, &slot.previous) != 0) return false;
  // A signal the program was started with ignored (nohup, a background job) stays ignored.
  if (keepIgnored && !(slot.previous.sa_flags & SA_SIGINFO) && slot.previous.sa_handler == SIG_IGN) return false;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  slot.installed = sigaction(sig, &sa, nullptr) == 0;
  return slot.installed;
}

bool RestoreHandler(HandlerSlot& slot) {
  if (!slot.installed) return false;
  slot.installed = false;
  struct sigaction now {};
  if (sigaction(slot.sig, nullptr, &now) != 0) return false;
  const bool stillOurs = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == slot.ours;
  return stillOurs && sigaction(slot.sig, &slot.previous, nullptr) == 0;
}

namespace {

// Signal handlers take no arguments; what they call is set before they are installed.
void (*gGiveBack)() = nullptr;
volatile sig_atomic_t gResized = 0;

extern "C" void OnEndSignal(int sig) {
  if (gGiveBack) gGiveBack();
  // The handler was reset to the default on entry; the signal, raised again, is
  // delivered when this returns and ends the program as it would have.
  raise(sig);
}

extern "C" void OnResize(int) { gResized = 1; }

}  // namespace

void TerminalSignals::Install(void (*giveBack)()) {
  gGiveBack = giveBack;
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    InstallHandler(end_[i], kEndSignals[i], OnEndSignal, SA_RESETHAND, true);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    InstallHandler(fatal_[i], kFatalSignals[i], OnEndSignal, SA_RESETHAND, true);
  InstallHandler(winch_, SIGWINCH, OnResize, 0, false);
}

void TerminalSignals::Remove() {
  for (HandlerSlot& s : end_) RestoreHandler(s);
  for (HandlerSlot& s : fatal_) RestoreHandler(s);
  RestoreHandler(winch_);
}

bool ResizePending() { return gResized != 0; }

bool TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

}  // namespace korv
