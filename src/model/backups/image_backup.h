#pragma once
// Backups of the pager's code data: what the pager held (after every Read, and the read
// a write may take first) and what a write sends to it, each a plain 512-byte file that
// `romtool decode` reads and `pagersim --image` serves. Written atomically into one
// directory, the oldest removed beyond a limit. No screens here: the program shows
// the outcome, romtool and tests use it as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/image/image.h"
#include "platform/settings.h"
#include "platform/sink.h"

namespace korv {

enum class BackupKind : uint8_t {
  Read,     // "read": the image as the pager sent it
  Written,  // "written": the image exactly as a write sends it
};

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

// What a write cut off in the middle leaves, as lines for standard error. `operation`
// names the write; `oldContent` is the backup of what the pager held before it and
// `written` the backup of the image being written ("" for none kept).
std::vector<std::string> InterruptedWriteLines(std::string_view operation, const std::string& oldContent,
                                               const std::string& written);

// The backups in dir, oldest first: every name of the form "<model>.<kind>.<stamp>.bin",
// so the kinds of earlier versions ("before-write-f", "before-write-all") count for
// the retention limit as well.
std::vector<std::string> ListBackups(const std::string& dir);

}  // namespace korv
