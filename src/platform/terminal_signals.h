#pragma once
// Signal handlers that the terminal session installs for its run and puts back at
// its end. A handler is put back only while the one installed is still ours: a
// handler that something else installed meanwhile stays where it is.
#include <pthread.h>
#include <signal.h>

#include <iterator>

namespace korv {

using SignalHandler = void (*)(int);

// One signal's handler of ours and what it replaced.
struct HandlerSlot {
  int sig = 0;
  SignalHandler ours = nullptr;
  struct sigaction previous {};
  bool installed = false;
};

// Installs `handler` (with sa_flags `flags`) for `sig`, keeping the handler it
// replaces in `slot`. With keepIgnored a signal that is ignored stays ignored and
// nothing is installed. False when nothing was installed.
bool InstallHandler(HandlerSlot& slot, int sig, SignalHandler handler, int flags, bool keepIgnored);
// Puts the replaced handler back if ours is still the one installed; the slot is
// done with either way. True when it put the previous handler back.
bool RestoreHandler(HandlerSlot& slot);

// Signals that end the program, and crash signals: both give the terminal back and
// then take their default action.
inline constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
inline constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// While it lives the end signals wait; one that came meanwhile arrives when it ends
// (for a step that must not be cut in the middle).
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// The session's handlers: the end and crash signals call `giveBack` (which must be
// async-signal-safe) and then take their default action; a signal ignored at start
// stays ignored. SIGWINCH marks a resize.
class TerminalSignals {
 public:
  void Install(void (*giveBack)());
  void Remove();

 private:
  HandlerSlot end_[std::size(kEndSignals)];
  HandlerSlot fatal_[std::size(kFatalSignals)];
  HandlerSlot winch_;
};

// Whether a resize was noticed and not yet taken.
bool ResizePending();
// Takes the noticed resize: true when there was one.
bool TakeResize();

}  // namespace korv
