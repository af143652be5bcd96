#pragma once
// Backups of the pager's code data: the image after every Read (what the pager held)
// and before every write (what is about to go to it), each a plain 512-byte file that
// `romtool decode` reads and `pagersim --image` serves. Written atomically into one
// directory, the oldest removed beyond a limit. No screens here: the program shows
// the outcome, romtool and tests use it as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RWROM/image.h"
#include "platform/settings.h"
#include "platform/sink.h"

namespace korv {

enum class BackupKind : uint8_t { Read, BeforeWriteFunction, BeforeWriteAll };

struct BackupPlace {
  std::string dir;     // made (private to the user) when missing; else used only when it is the
                       // user's and no one else may write to it. Backups are 0600 (the password).
  size_t keep = 200;   // backups kept in dir; older ones are removed
};

struct BackupResult {
  bool ok = false;
  std::string path;    // the file written
  std::string error;   // why it was not (the system's reason)
};

// The file name for a backup: "<model>.<kind>.<UTC stamp>.bin", the model's name with
// every character other than letters, digits, '-' and '_' as '_'; the stamp
// "YYYYMMDDTHHMMSS.mmmZ" sorts as the time does.
std::string BackupFileName(std::string_view model, BackupKind kind, int64_t unixMs);

// Writes the image as a new backup and removes the oldest backups beyond place.keep.
BackupResult WriteBackup(const BackupPlace& place, std::string_view model, BackupKind kind,
                         const std::array<uint8_t, kRomSize>& image, int64_t unixMs);
// The same at the system's time now.
BackupResult WriteBackup(const BackupPlace& place, std::string_view model, BackupKind kind,
                         const std::array<uint8_t, kRomSize>& image);

// A backup where the settings put them (KORVANDEL_BACKUP_DIR, KORVANDEL_BACKUP_KEEP):
// one that cannot be written is told through the sink and the job goes on. The path
// written, or empty (also when the settings name no directory).
std::string KeepBackup(const Settings& settings, std::string_view model, BackupKind kind, const RomImage& image,
                       MessageSink& sink);

// The backups in dir (names as BackupFileName makes them), oldest first.
std::vector<std::string> ListBackups(const std::string& dir);

}  // namespace korv
