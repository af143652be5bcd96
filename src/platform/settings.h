#pragma once
// Values the tool and the pager simulator must agree on, taken from the environment
// once at start and passed explicitly. Secrets here are never logged or shown.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korv {

struct Settings {
  std::string defaultPassword = "0000";  // KORVANDEL_DEFAULT_PASSWORD, four characters
  std::string flex3Password = "9999";    // KORVANDEL_FLEX3_PASSWORD, four bytes
  std::string dialNumber = "123456";     // KORVANDEL_DIAL_NUMBER, six digits
  uint8_t scrambleMask = 0x5A;           // KORVANDEL_SCRAMBLE_MASK, an integer literal 0..255
  // Device paths of the three port slots (-C1, -C2, -C3).
  std::array<std::string, 3> ports = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};  // KORVANDEL_COM1..3
  // Where image backups go: KORVANDEL_BACKUP_DIR, else $XDG_STATE_HOME/korvandel/backups,
  // else ~/.local/state/korvandel/backups ("" when none of them is known: no backups).
  std::string backupDir;
  size_t backupKeep = 200;               // KORVANDEL_BACKUP_KEEP, a number 1 or more
  std::string tracePath;                 // KORVANDEL_TRACE: the serial trace file ("" off)
  // KORVANDEL_READ_BEFORE_WRITE=1: the screens read the pager before a write when it
  // was not read since it was connected, so that what it held is kept (0 or unset: off).
  bool readBeforeWrite = false;
};

// The backup directory the variables name (the rule above).
std::string BackupDirFrom(const char* backupDir, const char* xdgStateHome, const char* home);

// Reads the variables above; a variable that is set but malformed keeps the default
// and adds a line to *problems (when given).
Settings SettingsFromEnvironment(std::string* problems = nullptr);

}  // namespace korv
