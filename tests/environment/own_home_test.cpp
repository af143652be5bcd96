// The suite's programs as the tests run them: each test has an empty HOME and a backup
// folder of its own, and the backups the programs keep land there (or, from the demo,
// in the demo's work directory), never in a HOME where the user's own would be.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

extern char** environ;

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Everything under dir, as paths relative to it.
std::vector<std::string> Contents(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    found.push_back(fs::relative(it->path(), dir).string());
  return found;
}

// The names in dir (not below it) that begin with prefix.
std::vector<std::string> Named(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

bool Inside(const fs::path& path, const fs::path& dir) {
  const std::string p = fs::weakly_canonical(path).string(), d = fs::weakly_canonical(dir).string();
  return p.size() > d.size() && p.compare(0, d.size(), d) == 0 && p[d.size()] == '/';
}

TEST(OwnHome, EachTestHasAnEmptyHomeAndABackupFolderOfItsOwn) {
  const fs::path home = Env("HOME"), backups = Env("KORVANDEL_BACKUP_DIR");
  ASSERT_FALSE(home.empty());
  ASSERT_FALSE(backups.empty());
  ASSERT_TRUE(fs::is_directory(home)) << home;
  EXPECT_EQ(Contents(home), std::vector<std::string>{}) << home;
  if (const passwd* account = getpwuid(getuid())) {
    EXPECT_NE(fs::weakly_canonical(home), fs::weakly_canonical(account->pw_dir));
  }
  // Whatever a program keeps by default stays in that HOME, where it would be seen.
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    SCOPED_TRACE(xdg);
    EXPECT_TRUE(Inside(Env(xdg), home)) << Env(xdg);
  }
  ASSERT_TRUE(fs::is_directory(backups)) << backups;
  EXPECT_FALSE(Inside(backups, home));
  EXPECT_EQ(Contents(backups), std::vector<std::string>{});
  // None of the user's KORVANDEL_* settings came along.
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("KORVANDEL_", 0) == 0) {
      EXPECT_EQ(var.rfind("KORVANDEL_BACKUP_DIR=", 0), 0u) << var;
    }
  }
}

// The launcher itself: the test's status comes through, a test that leaves anything
// in its HOME fails (and that HOME is kept to look at), and the user's KORVANDEL_*
// settings are not passed on.
TEST(OwnHome, ATestThatLeavesFilesInItsHomeFails) {
  TempDir homes("korv_own_homes");
  ASSERT_FALSE(homes.path.empty());
  const std::string launcher = std::string(KORV_BINARY_DIR) + "/own_home.sh";
  const struct {
    const char* script;
    int status;
    bool left;
  } cases[] = {
      {"true", 0, false},
      {"exit 3", 3, false},
      {"touch \"$KORVANDEL_BACKUP_DIR/KP-100.read.bin\"", 0, false},
      {"touch \"$HOME/.korvrc\"", 1, true},
      {"mkdir -p \"$XDG_STATE_HOME/korvandel/backups\"; exit 2", 2, true},
      {"test -z \"${KORVANDEL_TRACE+set}${KORVANDEL_COM1+set}\" && test -n \"$KORVANDEL_BACKUP_DIR\"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string out =
        CommandOutput("KORV_TEST_HOMES=" + ShellQuote(homes.path.string()) +
                      " KORVANDEL_TRACE=/tmp/users-trace KORVANDEL_COM1=/dev/users-tty " + ShellQuote(launcher) +
                      " bash -c " + ShellQuote(c.script) + " 2>&1; echo status=$?");
    EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("own_home: the test left files in its HOME") != std::string::npos, c.left) << out;
    // Only a HOME with something left in it stays, for a look.
    EXPECT_EQ(Contents(homes.path).empty(), !c.left) << out;
    fs::remove_all(homes.path);
    fs::create_directory(homes.path);
  }
}

// A read by romtool and a Read in korvandel under tmux (whose server is started from
// this test, and so carries its environment), run as the other tests run them: the
// backups are in the test's folder and the HOME is still empty.
TEST(OwnHome, TheProgramsKeepTheirBackupsInTheTestsFolder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path home = Env("HOME"), backups = Env("KORVANDEL_BACKUP_DIR");
  ASSERT_FALSE(home.empty());
  ASSERT_FALSE(backups.empty());
  TempDir dir("korv_own_home");
  ASSERT_FALSE(dir.path.empty());
  const fs::path map = dir.path / "KESTREL.ROM";
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", map);

  {
    PagersimProcess sim;
    ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", "KP-100"}));
    const std::string out = CommandOutput(ShellQuote(KORV_ROMTOOL) + " read " + ShellQuote(map.string()) +
                                          " KP-100 --port " + ShellQuote(sim.Terminal()) + " " +
                                          ShellQuote((dir.path / "read.bin").string()) + " --byte-delay 0 2>&1");
    EXPECT_NE(out.find("; backup " + backups.string() + "/KP-100.read."), std::string::npos) << out;
  }
  EXPECT_EQ(Named(backups, "KP-100.read.").size(), 1u);
  EXPECT_EQ(Contents(home), std::vector<std::string>{});

  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", "KP-100"}));
  TmuxSession term("korv_own_home");
  ASSERT_TRUE(term.Start(RestoreReport("TERM=xterm KORVANDEL_COM1=" + ShellQuote(sim.Terminal()) + " " +
                                       ShellQuote(KORV_KORVANDEL) + " -W1"),
                         dir.path.string()));
  std::string screen;
  ASSERT_TRUE(term.WaitFor("KESTREL.ROM    ", &screen)) << screen;
  ASSERT_TRUE(Play(term, {
      {TermStep::Keys, "Down Enter", "KP-100"},
      {TermStep::Keys, "Enter", "HIT ANY KEY"},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F1", " Read "},
      {TermStep::Keys, "Enter", "Successful", 60s},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F10", " Quit "},
      {TermStep::Keys, "Enter", ""},
  }));
  ExpectTerminalRestored(term, 0, "[POCSAG MODE]");
  EXPECT_EQ(Named(backups, "KP-100.read.").size(), 2u);
  EXPECT_EQ(Contents(home), std::vector<std::string>{});
}

// scripts/demo.sh, on this build's programs: its backups stay in its work directory,
// even where the environment names a backup folder.
TEST(OwnHome, TheDemoKeepsItsBackupsInItsWorkDirectory) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path home = Env("HOME"), backups = Env("KORVANDEL_BACKUP_DIR");
  TempDir tmp("korv_own_home_demo");
  ASSERT_FALSE(tmp.path.empty());
  TmuxSession term("korv_own_home_demo");
  ASSERT_TRUE(term.Start(RestoreReport("TERM=xterm TMPDIR=" + ShellQuote(tmp.path.string()) +
                                       " KORVANDEL_DEMO_BUILD=" + ShellQuote(KORV_BINARY_DIR) + " bash " +
                                       ShellQuote(std::string(KORV_SOURCE_DIR) + "/scripts/demo.sh") + " -W1"),
                         tmp.path.string()));
  // The picker lists every sample map, by name, after "..".
  std::string toKestrel = "Down";
  for (const auto& e : fs::directory_iterator(fs::path(KORV_SOURCE_DIR) / "examples")) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".ROM" && name < "KESTREL.ROM") toKestrel += " Down";
  }
  std::string screen;
  ASSERT_TRUE(term.WaitFor("KESTREL.ROM    ", &screen, 60s)) << screen;
  ASSERT_TRUE(Play(term, {
      {TermStep::Keys, toKestrel + " Enter", "KP-100"},
      {TermStep::Keys, "Enter", "HIT ANY KEY"},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F1", " Read "},
      {TermStep::Keys, "Enter", "Successful", 60s},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F10", " Quit "},
      {TermStep::Keys, "Enter", "Pager memory at the end"},
  }));
  const std::vector<std::string> works = Named(tmp.path, "korvandel-demo.");
  ASSERT_EQ(works.size(), 1u);
  const fs::path work = tmp.path / works[0];
  EXPECT_EQ(Named(work / "backups", "KP-100.read.").size(), 1u);
  if (!backups.empty()) {
    EXPECT_EQ(Contents(backups), std::vector<std::string>{});
  }
  EXPECT_EQ(Contents(home), std::vector<std::string>{});
}

}  // namespace
}  // namespace korv::test
