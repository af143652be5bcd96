// The status windows and the progress bar are on the terminal while the job runs: the
// real program in tmux against pagersim, its screen read over and over during the
// connection step, Write-All, Read and Write-Function.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/transfers/kestrel_tool.h"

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

// What the bar's row shows on one screen: the filled cells, the byte count and total
// (-1 without), and the time left in seconds (-1 when no bar is up).
struct BarRow {
  int filled = 0, count = -1, total = -1, secondsLeft = -1;
};
BarRow BarOn(const std::string& screen) {
  static const std::regex kLeft("([0-9]+):([0-9][0-9]) left");
  static const std::regex kCount("([0-9]+) of +([0-9]+) bytes");
  BarRow row;
  std::smatch m;
  if (!std::regex_search(screen, m, kLeft)) return row;
  row.secondsLeft = std::stoi(m[1]) * 60 + std::stoi(m[2]);
  // The row the time is on; its filled cells are the full block (U+2588).
  const size_t begin = screen.rfind('\n', static_cast<size_t>(m.position(0))) + 1;
  const std::string line = screen.substr(begin, screen.find('\n', begin) - begin);
  for (size_t at = line.find("\u2588"); at != std::string::npos; at = line.find("\u2588", at + 1)) ++row.filled;
  if (std::regex_search(line, m, kCount)) {
    row.count = std::stoi(m[1]);
    row.total = std::stoi(m[2]);
  }
  return row;
}

// Over a whole job the bar only grows and the time left only falls; the total stays
// the job's. The rows shown, in order.
std::vector<BarRow> ExpectSteadyJob(const std::vector<std::string>& screens) {
  std::vector<BarRow> rows;
  for (const std::string& s : screens) {
    const BarRow row = BarOn(s);
    if (row.secondsLeft < 0) continue;
    if (!rows.empty()) {
      const BarRow& last = rows.back();
      EXPECT_GE(row.filled, last.filled) << s;
      EXPECT_GE(row.count, last.count) << s;
      EXPECT_LE(row.secondsLeft, last.secondsLeft) << s;
      EXPECT_EQ(row.total, last.total) << s;
    }
    rows.push_back(row);
  }
  return rows;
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
  {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> screens = ScreensUntil(t, "ROM Write completed");
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ExpectVisibleJob(screens, {"Programming all data to Pager", "Verifying the all data written into Pager"});
    const std::vector<BarRow> rows = ExpectSteadyJob(screens);
    ASSERT_GE(rows.size(), 3u);
    // KESTREL's areas: function 0x000..0x0FF, user 0x100..0x17F, preset messages
    // 0x180..0x1FF, in records of 16 bytes; 9600 bit/s 8N1 (10 bits a character); -W2.
    // A send: the command, per record 13 + 32 characters, the end record's 13, each
    // followed by the byte delay; 50 ms per record, 200 after the command's ACK, 1000
    // after the end record. A read-back: the ACK and the same records arriving.
    const double charMs = 10 * 1000.0 / 9600, delayMs = 2;
    auto send = [&](int records) { return (1 + records * 45 + 13) * delayMs + records * 50 + 200 + 1000; };
    auto readBack = [&](int records) { return delayMs + (1 + records * 45 + 13) * charMs; };
    const double expectedMs = send(16) + readBack(16) + send(8) + send(8) + readBack(8);
    const int bytes = (2 + 16 * 45 + 14) + (2 + 16 * 45 + 13) + 2 * (2 + 8 * 45 + 14) + (2 + 8 * 45 + 13);
    EXPECT_EQ(rows.front().total, bytes);
    // The first estimate covers the whole job: it is the sum above (as it runs down
    // while the first screen is read, one second less at most), and the job as it ran
    // took no more than a tenth and two seconds longer than that (the pager's own pace,
    // a loaded machine).
    const int first = rows.front().secondsLeft;
    EXPECT_LE(first, static_cast<int>(std::ceil(expectedMs / 1000)));
    EXPECT_GE(first, static_cast<int>(std::ceil(expectedMs / 1000)) - 1);
    EXPECT_LE(measured, first * 1.1 + 2) << "the job took " << measured << " s";
    EXPECT_GE(measured, first - 1.0) << "the job took " << measured << " s";
  }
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

// A pager that never answers: the connection step's time runs down to the receive's
// time-out (-R4: four seconds), and its bar fills, up to " AUX Time Out Error".
TEST(TransferWindows, ConnectingToASilentPagerCountsDownToTheTimeOut) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  KestrelTool tool;
  ASSERT_TRUE(tool.Start("-W2 -R4", "", {"--fault", "silent@STX"}));
  ASSERT_TRUE(tool.ToConnectScreen());
  const TmuxSession& t = tool.term;
  t.Keys("Enter");
  const std::vector<std::string> screens = ScreensUntil(t, "AUX Time Out Error");
  std::vector<BarRow> rows;
  for (size_t i = 0; i + 1 < screens.size(); ++i)
    if (Shows(screens[i], "Connecting to the pager")) rows.push_back(BarOn(screens[i]));
  ASSERT_GE(rows.size(), 3u);
  // STX goes out after 1.5 s of settling; half a second without an answer and the time
  // left is that of the time-out (4 s from STX): 0:04 when the answer turns late (the
  // handshake's own 7.7 s have then 5.7 s to run), down to 0:01 before the box. From
  // there on it only falls, and the bar only grows.
  size_t late = rows.size();
  for (size_t i = 0; i < rows.size(); ++i)
    if (late == rows.size() && rows[i].secondsLeft == 4 && (i == 0 || rows[i - 1].secondsLeft != 4)) late = i;
  std::string shown;
  for (const BarRow& row : rows) shown += " " + std::to_string(row.secondsLeft) + "s/" + std::to_string(row.filled);
  ASSERT_LT(late, rows.size()) << "the time-out's 0:04 never came; shown:" << shown;
  std::vector<int> seconds;
  for (size_t i = late; i < rows.size(); ++i) {
    if (i > late) {
      EXPECT_LE(rows[i].secondsLeft, rows[i - 1].secondsLeft);
      EXPECT_GE(rows[i].filled, rows[i - 1].filled);
    }
    if (seconds.empty() || seconds.back() != rows[i].secondsLeft) seconds.push_back(rows[i].secondsLeft);
  }
  EXPECT_EQ(seconds, (std::vector<int>{4, 3, 2, 1})) << "the countdown";
  EXPECT_GT(rows.back().filled, rows.front().filled) << "the bar did not move";
  EXPECT_GE(rows.back().filled, 18) << "the bar is not near its end at the time-out";
}

}  // namespace
}  // namespace korv::test
