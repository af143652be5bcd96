// A write cut off by SIGTERM: once the terminal is given back, standard error says that
// the pager may hold partial data and names the backups to restore from; pagersim can
// serve such a backup again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/transfers/kestrel_tool.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program the pane's shell started (its only child).
pid_t ProgramPid(const TmuxSession& t) {
  const std::string shell = t.Format("#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  pid_t pid = -1;
  children >> pid;
  return pid;
}

TEST(InterruptedWrite, SigtermDuringWriteAllNamesTheBackupsAfterTheTerminalIsBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  KestrelTool tool;
  // The byte pause as it is by default: Write-All takes half a minute.
  ASSERT_TRUE(tool.Start(""));
  ASSERT_TRUE(tool.ToConnectScreen());
  const TmuxSession& t = tool.term;
  ASSERT_TRUE(Play(t, {
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F1", " Read "},
      {TermStep::Keys, "Enter", "Successful", 90s},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F3", " Write-All data "},
      {TermStep::Keys, "Enter", "Programming all data to Pager"},
      {TermStep::Keys, "", " of "},  // bytes are going out
  }));

  const pid_t program = ProgramPid(t);
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  ExpectTerminalRestored(t, 128 + SIGTERM, "[POCSAG MODE]");
  const std::string out = t.Tmux("capture-pane -p -J -t k");  // long lines joined

  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("korvandel: Write-All was interrupted: the pager may hold partial data.")))
      << out;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("korvandel: the pager as it was last read: (\\S+)"))) << out;
  const fs::path read = m[1].str();
  EXPECT_NE(out.find("korvandel: write that backup to the pager to restore what it held"), std::string::npos) << out;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("korvandel: the image that was being written: (\\S+) \\(writing it "
                                                   "again completes the write instead\\)")))
      << out;
  const fs::path written = m[1].str();
  EXPECT_EQ(written.parent_path(), tool.backups);
  EXPECT_NE(written.filename().string().find("KP-100.written."), std::string::npos) << written;
  EXPECT_NE(read.filename().string().find("KP-100.read."), std::string::npos) << read;
  EXPECT_EQ(FileBytes(written).size(), 512u);

  // The pager as it was read, served again and saved back unchanged.
  const std::vector<uint8_t> held = FileBytes(read);
  ASSERT_EQ(held.size(), 512u);
  PagersimProcess again;
  ASSERT_TRUE(again.Start(KORV_PAGERSIM, {"--map", tool.map.string(), "--model", "KP-100", "--image", read.string(),
                                          "--save", (tool.tmp.path / "served.bin").string()}));
  ASSERT_EQ(again.Stop(), 0);
  EXPECT_EQ(FileBytes(tool.tmp.path / "served.bin"), held);
}

}  // namespace
}  // namespace korv::test
