// The status windows and the progress bar are on the terminal while the job runs: the
// real program in tmux against pagersim, its screen read over and over during the
// connection step, Write-All, Read and Write-Function.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_transfers/kestrel_tool.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every different screen shown from now until one shows `last` (that one included); a
// failure when none does in time.
std::vector<std::string> ScreensUntil(const TmuxSession& t, const std::string& last,
                                      std::chrono::seconds limit = 120s) {
  std::vector<std::string> seen;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::string s = t.Screen();
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    if (s.find(last) != std::string::npos) break;
    if (std::chrono::steady_clock::now() >= end) {
      ADD_FAILURE() << "never on the terminal: " << last << "\nthe screen shows:\n" << s;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  return seen;
}

bool Shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// Whether a screen before the one that ended the job showed `text`.
bool ShownBeforeTheEnd(const std::vector<std::string>& screens, const std::string& text) {
  for (size_t i = 0; i + 1 < screens.size(); ++i)
    if (Shows(screens[i], text)) return true;
  return false;
}

// The bar's byte counts ("N of M bytes") as shown, step by step: a step ends where
// the total changes or the count starts again.
struct BarStep {
  int total = 0;
  std::vector<int> counts;  // distinct, in the order shown
};
std::vector<BarStep> BarSteps(const std::vector<std::string>& screens) {
  static const std::regex kCount("([0-9]+) of +([0-9]+) bytes");
  std::vector<BarStep> steps;
  for (const std::string& s : screens) {
    std::smatch m;
    if (!std::regex_search(s, m, kCount)) continue;
    const int n = std::stoi(m[1]), total = std::stoi(m[2]);
    if (steps.empty() || steps.back().total != total || n < steps.back().counts.back()) steps.push_back({total, {}});
    if (steps.back().counts.empty() || steps.back().counts.back() != n) steps.back().counts.push_back(n);
  }
  return steps;
}

// The distinct "m:ss left" times shown, in order.
std::vector<std::string> TimesLeft(const std::vector<std::string>& screens) {
  static const std::regex kLeft("([0-9]+:[0-9][0-9]) left");
  std::vector<std::string> times;
  for (const std::string& s : screens) {
    std::smatch m;
    if (std::regex_search(s, m, kLeft) && (times.empty() || times.back() != m[1])) times.push_back(m[1]);
  }
  return times;
}

// A step whose status windows must be seen while it runs, and whose bar must move.
void ExpectVisibleJob(const std::vector<std::string>& screens, std::initializer_list<const char*> windows) {
  ASSERT_FALSE(screens.empty());
  for (const char* w : windows) EXPECT_TRUE(ShownBeforeTheEnd(screens, w)) << "never on the terminal: " << w;
  size_t longest = 0;
  for (const BarStep& step : BarSteps(screens)) {
    longest = std::max(longest, step.counts.size());
    for (int c : step.counts) EXPECT_LE(c, step.total);
  }
  EXPECT_GE(longest, 3u) << "the bar did not move";
}

TEST(TransferWindows, ConnectionWriteAllReadAndWriteFunctionShowTheirWindowsAndAMovingBar) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  KestrelTool tool;
  ASSERT_TRUE(tool.Start("-W2"));
  ASSERT_TRUE(tool.ToConnectScreen());
  const TmuxSession& t = tool.term;
  std::string screen;

  // The connection step: the connect screen stays, and under it the time left runs down.
  t.Keys("Enter");
  {
    const std::vector<std::string> screens = ScreensUntil(t, "F1  Read");
    EXPECT_TRUE(ShownBeforeTheEnd(screens, "Connecting to the pager"));
    EXPECT_TRUE(ShownBeforeTheEnd(screens, "Connect your pager"));
    EXPECT_GE(TimesLeft(screens).size(), 3u) << "the time left did not run";
  }

  t.Keys("F3");
  ASSERT_TRUE(t.WaitFor(" Write-All data ", &screen)) << screen;
  t.Keys("Enter");
  ExpectVisibleJob(ScreensUntil(t, "ROM Write completed"),
                   {"Programming all data to Pager", "Verifying the all data written into Pager"});
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  t.Keys("F1");
  ASSERT_TRUE(t.WaitFor(" Read ", &screen)) << screen;
  t.Keys("Enter");
  ExpectVisibleJob(ScreensUntil(t, "Successful"), {"Reading all data from Pager."});
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  t.Keys("F2");
  ASSERT_TRUE(t.WaitFor(" Write-Function data ", &screen)) << screen;
  t.Keys("Enter");
  ExpectVisibleJob(ScreensUntil(t, "ROM Write completed"),
                   {"Programming the function data to Pager", "Verifying the function data written into Pager"});
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("F1  Read", &screen)) << screen;

  t.Keys("F10");
  ASSERT_TRUE(t.WaitFor(" Quit ", &screen)) << screen;
  t.Keys("Enter");
  ExpectTerminalRestored(t, 0, "[POCSAG MODE]");
}

}  // namespace
}  // namespace korv::test
