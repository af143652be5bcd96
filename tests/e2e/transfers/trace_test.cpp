// The serial trace of a short session (connection with a password, Read, a write
// whose read-back times out), written by the program and by pagersim at once: every
// byte one side sent is a byte the other received, in order, password bytes masked on
// both, the time-out and the port's events marked.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/pty_program.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

struct TraceLine {
  unsigned long ms = 0;
  std::string kind;  // "TX", "RX" or "--"
  std::string rest;  // "3A :", "** *" or the event
};

// Every line of a trace; a line of any other form fails the test.
std::vector<TraceLine> ReadTrace(const fs::path& file) {
  static const std::regex kByte(R"(^ *([0-9]+) (TX|RX) ([0-9A-F]{2} [\x20-\x7E]|\*\* \*)$)");
  static const std::regex kEvent(R"(^ *([0-9]+) (--) (.+)$)");
  std::vector<TraceLine> lines;
  const auto text = ReadLines(file.string());
  EXPECT_TRUE(text.has_value()) << file;
  if (!text) return lines;
  for (const std::string& l : *text) {
    std::smatch m;
    if (std::regex_match(l, m, kByte) || std::regex_match(l, m, kEvent)) {
      lines.push_back({std::stoul(m[1]), m[2], m[3]});
    } else {
      ADD_FAILURE() << "not a trace line: [" << l << "]";
    }
  }
  return lines;
}

std::vector<std::string> Bytes(const std::vector<TraceLine>& lines, const std::string& kind) {
  std::vector<std::string> out;
  for (const TraceLine& l : lines)
    if (l.kind == kind) out.push_back(l.rest);
  return out;
}

bool HasEvent(const std::vector<TraceLine>& lines, const std::string& start) {
  for (const TraceLine& l : lines)
    if (l.kind == "--" && l.rest.rfind(start, 0) == 0) return true;
  return false;
}

// Where `want` (byte texts) runs in `bytes`, or npos.
size_t Find(const std::vector<std::string>& bytes, const std::vector<std::string>& want, size_t from = 0) {
  for (size_t i = from; i + want.size() <= bytes.size(); ++i)
    if (std::equal(want.begin(), want.end(), bytes.begin() + static_cast<long>(i))) return i;
  return std::string::npos;
}

TEST(SerialTrace, BothEndsAgreeLineByLineWithThePasswordMasked) {
  PtyRun run(KORV_KORVANDEL, KORV_PAGERSIM);
  ASSERT_TRUE(run.Ready());
  const fs::path toolTrace = run.dir / "tool.trace", simTrace = run.dir / "pager.trace";
  // pagersim's "default" password is the tool's, from the same variable.
  setenv("KORVANDEL_DEFAULT_PASSWORD", "4321", 1);
  const std::string peer =
      run.StartPager({"--password", "default", "--fault", "silent@F", "--trace", simTrace.string()});
  unsetenv("KORVANDEL_DEFAULT_PASSWORD");
  ASSERT_FALSE(peer.empty());
  run.environment = {"KORVANDEL_TRACE=" + toolTrace.string(), "KORVANDEL_DEFAULT_PASSWORD=4321",
                     "KORVANDEL_BACKUP_DIR=" + (run.dir / "backups").string()};
  ASSERT_TRUE(run.StartTool(peer, {"-W0", "-R1"}));
  Screen& screen = *run.screen;
  ASSERT_TRUE(run.ToMainScreen()) << screen.Tail();
  screen.Send(kF1);
  ASSERT_TRUE(run.Step(" Read ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Successful", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF2)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Write-Function data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("AUX Time Out Error", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Return to ID set screen", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(run.tool.Wait(20), 0) << screen.Tail();
  EXPECT_EQ(run.sim.Stop(), 0);

  const std::vector<TraceLine> tool = ReadTrace(toolTrace), sim = ReadTrace(simTrace);
  ASSERT_FALSE(tool.empty());
  ASSERT_FALSE(sim.empty());
  for (const auto* trace : {&tool, &sim})
    for (size_t i = 1; i < trace->size(); ++i) EXPECT_LE((*trace)[i - 1].ms, (*trace)[i].ms) << "line " << i;

  // What the tool sent is what the pager received, byte for byte, masks included.
  const std::vector<std::string> sent = Bytes(tool, "TX"), received = Bytes(sim, "RX");
  EXPECT_EQ(sent, received);
  // What the pager sent the tool received, in order (the tool may close before the
  // last answer has come).
  const std::vector<std::string> answered = Bytes(sim, "TX"), taken = Bytes(tool, "RX");
  ASSERT_LE(taken.size(), answered.size());
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), answered.begin()));
  EXPECT_GT(taken.size(), 1000u);  // the Read's records

  // The connection: STX answered by ACK, the password asked for ('J') and sent as STX,
  // four masked bytes, ETX. "4321" appears nowhere.
  EXPECT_EQ(sent.front(), "02 .");
  EXPECT_EQ(answered.front(), "06 .");
  EXPECT_NE(Find(answered, {"4A J"}), std::string::npos);
  const size_t frame = Find(sent, {"02 .", "** *", "** *", "** *", "** *", "03 ."});
  EXPECT_NE(frame, std::string::npos);
  EXPECT_EQ(Find(sent, {"34 4", "33 3", "32 2", "31 1"}), std::string::npos);
  // The Read: 'D' acknowledged, and the end record closing the pager's records.
  const size_t read = Find(sent, {"44 D"});
  ASSERT_NE(read, std::string::npos);
  EXPECT_GT(read, frame);
  EXPECT_NE(Find(answered, {"3A :", "30 0", "30 0", "30 0", "30 0", "30 0", "30 0", "30 0", "31 1", "46 F", "46 F",
                            "0D .", "0A ."}),
            std::string::npos);
  // The password item (KESTREL's PWD, 0x03C..0x03F) in the records both ways: the
  // record of 0x030 shows its first 12 bytes, then 8 masked digits and a masked
  // checksum before CR LF, in the pager's Read records and in the write's.
  const std::vector<std::string> record030 = {"3A :", "31 1", "30 0", "30 0", "30 0", "33 3", "30 0", "30 0", "30 0"};
  for (const auto* bytes : {&taken, &sent}) {
    const size_t at = Find(*bytes, record030);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(bytes->size(), at + 9 + 32 + 2 + 2);
    for (size_t i = at + 9; i < at + 9 + 24; ++i) EXPECT_NE((*bytes)[i], "** *") << i - at;
    for (size_t i = at + 9 + 24; i < at + 9 + 34; ++i) EXPECT_EQ((*bytes)[i], "** *") << i - at;
    EXPECT_EQ((*bytes)[at + 43], "0D .");
    EXPECT_EQ((*bytes)[at + 44], "0A .");
  }
  // The write: 'E' out, then 'F' met by silence, marked as a time-out of -R1's 100 tries.
  EXPECT_NE(Find(sent, {"45 E"}), std::string::npos);
  EXPECT_NE(Find(sent, {"46 F"}), std::string::npos);
  EXPECT_TRUE(HasEvent(tool, "time-out after 100 tries of 10 ms"));
  // The port's own events.
  EXPECT_TRUE(HasEvent(tool, "open " + peer));
  EXPECT_TRUE(HasEvent(tool, "receive on"));
  EXPECT_TRUE(HasEvent(tool, "receive off"));
  EXPECT_TRUE(HasEvent(tool, "flush"));
  EXPECT_TRUE(HasEvent(tool, "close"));
  EXPECT_TRUE(HasEvent(sim, "pager on " + peer));
}

}  // namespace
}  // namespace korv::test
