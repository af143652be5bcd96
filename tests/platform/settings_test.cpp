/*
 * Checks how settings are read from environment variables and how the backup directory is chosen.
 * A scoped object puts the variables into the process environment, SettingsFromEnvironment then
 * reads them, and the result is compared with literals or with a default-built Settings. That
 * environment is shared by the whole process, so the scoped object must live until the read is
 * done, and KORVANDEL_ variables that a test does not set must be absent from the start.
 * BackupDirFrom takes its three candidates as arguments and needs no such setup.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"

namespace korv {
namespace {

using Vars = std::vector<std::pair<const char*, const char*>>;

// Sets the variables for one test and removes them afterwards.
class Environment {
 public:
  explicit Environment(Vars vars) : vars_(std::move(vars)) {
    // The last argument makes setenv overwrite a value that is already there.
    for (const auto& [name, value] : vars_) setenv(name, value, 1);
  }
  ~Environment() {
    // The variable ends up unset even if it had a value before the test; the earlier value is not
    // kept.
    for (const auto& v : vars_) unsetenv(v.first);
  }

 private:
  // Holds pointers, not copies: the names must outlive the object, because the destructor reads
  // them again. String literals do.
  Vars vars_;
};

TEST(SettingsFromEnvironment, WellFormedValuesReplaceTheDefaults) {
  Environment env({{"KORVANDEL_DEFAULT_PASSWORD", "ab12"},
                   {"KORVANDEL_FLEX3_PASSWORD", "7777"},
                   {"KORVANDEL_DIAL_NUMBER", "987654"},
                   {"KORVANDEL_SCRAMBLE_MASK", "0x3C"},
                   {"KORVANDEL_COM2", "/dev/ttyACM0"},
                   {"KORVANDEL_COM3", "/dev/ttyUSB3"}});
  std::string problems;
  const Settings s = SettingsFromEnvironment(&problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(s.defaultPassword, "ab12");
  EXPECT_EQ(s.flex3Password, "7777");
  EXPECT_EQ(s.dialNumber, "987654");
  EXPECT_EQ(s.scrambleMask, 0x3C);
  // COM2 and COM3 fill indexes 1 and 2, so index 0, for which no variable is set here, must still
  // hold its default.
  EXPECT_EQ(s.ports[0], Settings{}.ports[0]);
  EXPECT_EQ(s.ports[1], "/dev/ttyACM0");
  EXPECT_EQ(s.ports[2], "/dev/ttyUSB3");
}

TEST(SettingsFromEnvironment, MalformedValuesKeepTheDefaultAndAreReported) {
  struct Case {
    const char* name;
    const char* value;
    const char* problem;
  };
  // The whole value has to fit, not just its beginning: "0x5Q" and "12x" start as numbers and "10"
  // starts with an accepted digit, yet each is refused. 256 is one past the top of the mask's
  // range.
  const Case cases[] = {
      {"KORVANDEL_DEFAULT_PASSWORD", "12345", "KORVANDEL_DEFAULT_PASSWORD: must have four characters\n"},
      {"KORVANDEL_FLEX3_PASSWORD", "123", "KORVANDEL_FLEX3_PASSWORD: must have four characters\n"},
      {"KORVANDEL_DIAL_NUMBER", "12345a", "KORVANDEL_DIAL_NUMBER: must be six digits\n"},
      {"KORVANDEL_DIAL_NUMBER", "1234567", "KORVANDEL_DIAL_NUMBER: must be six digits\n"},
      {"KORVANDEL_SCRAMBLE_MASK", "256", "KORVANDEL_SCRAMBLE_MASK: must be a number 0..255\n"},
      {"KORVANDEL_SCRAMBLE_MASK", "0x5Q", "KORVANDEL_SCRAMBLE_MASK: must be a number 0..255\n"},
      {"KORVANDEL_SCRAMBLE_MASK", "-1", "KORVANDEL_SCRAMBLE_MASK: must be a number 0..255\n"},
      {"KORVANDEL_BACKUP_KEEP", "0", "KORVANDEL_BACKUP_KEEP: must be a number 1 or more\n"},
      {"KORVANDEL_BACKUP_KEEP", "12x", "KORVANDEL_BACKUP_KEEP: must be a number 1 or more\n"},
      {"KORVANDEL_READ_BEFORE_WRITE", "yes", "KORVANDEL_READ_BEFORE_WRITE: must be 0 or 1\n"},
      {"KORVANDEL_READ_BEFORE_WRITE", "2", "KORVANDEL_READ_BEFORE_WRITE: must be 0 or 1\n"},
      {"KORVANDEL_READ_BEFORE_WRITE", "10", "KORVANDEL_READ_BEFORE_WRITE: must be 0 or 1\n"},
  };
  for (const Case& c : cases) {
    // Built inside the loop so that one case's variable is gone before the next; otherwise its
    // problem line would show up there too.
    Environment env(Vars{{c.name, c.value}});
    std::string problems;
    const Settings s = SettingsFromEnvironment(&problems);
    EXPECT_EQ(problems, c.problem) << c.name << "=" << c.value;
    const Settings defaults;
    EXPECT_EQ(s.defaultPassword, defaults.defaultPassword) << c.name;
    EXPECT_EQ(s.flex3Password, defaults.flex3Password) << c.name;
    EXPECT_EQ(s.dialNumber, defaults.dialNumber) << c.name;
    EXPECT_EQ(s.scrambleMask, defaults.scrambleMask) << c.name;
    EXPECT_EQ(s.backupKeep, defaults.backupKeep) << c.name;
    EXPECT_EQ(s.readBeforeWrite, defaults.readBeforeWrite) << c.name;
  }
}

// Off unless set to 1; an empty value counts as unset.
TEST(SettingsFromEnvironment, ReadBeforeWrite) {
  EXPECT_FALSE(Settings{}.readBeforeWrite);
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"0", false}, {"", false}};
  for (const auto& c : cases) {
    Environment env(Vars{{"KORVANDEL_READ_BEFORE_WRITE", c.value}});
    std::string problems;
    EXPECT_EQ(SettingsFromEnvironment(&problems).readBeforeWrite, c.on) << c.value;
    // The empty value must also pass without a complaint, unlike "yes" or "2".
    EXPECT_EQ(problems, "") << c.value;
  }
}

TEST(SettingsFromEnvironment, BackupsAndTrace) {
  Environment env({{"KORVANDEL_BACKUP_KEEP", "7"}, {"KORVANDEL_TRACE", "/tmp/line.trace"}});
  const Settings s = SettingsFromEnvironment();
  EXPECT_EQ(s.backupKeep, 7u);
  EXPECT_EQ(s.tracePath, "/tmp/line.trace");
  EXPECT_EQ(Settings{}.backupKeep, 200u);
  EXPECT_EQ(Settings{}.tracePath, "");
}

TEST(BackupDirFrom, OwnVariableThenStateHomeThenHome) {
  // A null pointer stands for an unset variable. In the third row both empty strings are passed
  // over, so the home directory decides. The first choice is used as it stands, while the other
  // two get a subdirectory appended; with no candidate the result is empty.
  const struct {
    const char *own, *state, *home;
    const char* dir;
  } cases[] = {
      {"/srv/pagers", "/x/state", "/home/tech", "/srv/pagers"},
      {nullptr, "/x/state", "/home/tech", "/x/state/korvandel/backups"},
      {"", "", "/home/tech", "/home/tech/.local/state/korvandel/backups"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupDirFrom(c.own, c.state, c.home), c.dir);
}

}  // namespace
}  // namespace korv
