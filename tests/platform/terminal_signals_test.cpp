// The session's signal handlers are put back only while they are still ours.
#include "platform/terminal_signals.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace korv {
namespace {

// Three handlers that are told apart by their address (different bodies, so that
// the linker cannot fold them into one).
volatile sig_atomic_t gLastHandler = 0;
extern "C" void Ours(int) { gLastHandler = 1; }
extern "C" void Foreign(int) { gLastHandler = 2; }
extern "C" void Before(int) { gLastHandler = 3; }
void NothingToGiveBack() {}

SignalHandler Installed(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

void Set(int sig, SignalHandler handler) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Keeps the test process's own handlers of the signals a test touches.
class SignalTest : public ::testing::Test {
 protected:
  void Keep(int sig) {
    kept_.push_back({sig, {}});
    sigaction(sig, nullptr, &kept_.back().second);
  }
  void TearDown() override {
    for (auto& [sig, sa] : kept_) sigaction(sig, &sa, nullptr);
  }

 private:
  std::vector<std::pair<int, struct sigaction>> kept_;
};

TEST_F(SignalTest, PreviousHandlerComesBackOnlyWhileOursIsInstalled) {
  Keep(SIGUSR1);
  struct Case {
    const char* name;
    SignalHandler replacedBy;  // installed between ours and the restore; null: none
    SignalHandler after;
  };
  for (const Case& c : {Case{"still ours", nullptr, Before}, Case{"replaced", Foreign, Foreign}}) {
    Set(SIGUSR1, Before);
    HandlerSlot slot;
    ASSERT_TRUE(InstallHandler(slot, SIGUSR1, Ours, 0, true)) << c.name;
    EXPECT_EQ(Installed(SIGUSR1), Ours) << c.name;
    if (c.replacedBy) Set(SIGUSR1, c.replacedBy);
    EXPECT_EQ(RestoreHandler(slot), c.replacedBy == nullptr) << c.name;
    EXPECT_EQ(Installed(SIGUSR1), c.after) << c.name;
    // Done with: a second restore changes nothing.
    Set(SIGUSR1, Foreign);
    EXPECT_FALSE(RestoreHandler(slot)) << c.name;
    EXPECT_EQ(Installed(SIGUSR1), Foreign) << c.name;
  }
}

TEST_F(SignalTest, IgnoredSignalStaysIgnoredWhenAsked) {
  Keep(SIGUSR2);
  Set(SIGUSR2, SIG_IGN);
  HandlerSlot kept;
  EXPECT_FALSE(InstallHandler(kept, SIGUSR2, Ours, 0, true));
  EXPECT_EQ(Installed(SIGUSR2), SIG_IGN);
  EXPECT_FALSE(RestoreHandler(kept));
  EXPECT_EQ(Installed(SIGUSR2), SIG_IGN);

  HandlerSlot taken;
  EXPECT_TRUE(InstallHandler(taken, SIGUSR2, Ours, 0, false));
  EXPECT_EQ(Installed(SIGUSR2), Ours);
  EXPECT_TRUE(RestoreHandler(taken));
  EXPECT_EQ(Installed(SIGUSR2), SIG_IGN);
}

// The session's set: every signal gets its handler back, except one that something
// else took over while the session ran.
TEST_F(SignalTest, SessionLeavesAHandlerThatReplacedItsOwn) {
  std::vector<int> all(std::begin(kEndSignals), std::end(kEndSignals));
  all.insert(all.end(), std::begin(kFatalSignals), std::end(kFatalSignals));
  all.push_back(SIGWINCH);
  for (int sig : all) {
    Keep(sig);
    Set(sig, Before);
  }
  TerminalSignals signals;
  signals.Install(NothingToGiveBack);
  for (int sig : all) EXPECT_NE(Installed(sig), Before) << sig;
  Set(SIGTERM, Foreign);
  Set(SIGWINCH, Foreign);
  signals.Remove();
  for (int sig : all) EXPECT_EQ(Installed(sig), sig == SIGTERM || sig == SIGWINCH ? Foreign : Before) << sig;
}

// A headless job's notice handlers: on the end signals while they live (one ignored at
// start, as under nohup, stays ignored), the handlers before them back afterwards.
TEST_F(SignalTest, InterruptNoticeHandlersLiveAsLongAsTheJob) {
  for (int sig : kEndSignals) {
    Keep(sig);
    Set(sig, sig == SIGHUP ? SIG_IGN : Before);
  }
  {
    const InterruptNoticeSignals notice;
    for (int sig : kEndSignals) {
      if (sig == SIGHUP) EXPECT_EQ(Installed(sig), SIG_IGN);
      else EXPECT_NE(Installed(sig), Before) << sig;
    }
  }
  for (int sig : kEndSignals) EXPECT_EQ(Installed(sig), sig == SIGHUP ? SIG_IGN : Before) << sig;
}

}  // namespace
}  // namespace korv
