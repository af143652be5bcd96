/*
 * Turns a pager image into a named backup file and bounds the number of such files in a directory.
 * KeepBackup takes directory and limit from the settings and calls WriteBackup, which finds a free
 * name with NameOf, writes the bytes, then unlinks the oldest names that ListBackups returns.
 * NameOf puts the stamp at a fixed distance from the end of the name and StampOf reads it there,
 * so the two must change together.
 */
#include "model/backups/image_backup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "model/rommap/reader.h"
#include "platform/files.h"

namespace korv {

namespace {
constexpr char kTextBackupFailed[] = "Backup not written: %s";
constexpr char kTextInterrupted[] = "%s was interrupted: the pager may hold partial data.";
constexpr char kTextOldContent[] = "the pager as it was last read: %s";
constexpr char kTextRestoreOld[] =
    "write that backup to the pager to restore what it held (README: When something goes wrong).";
constexpr char kTextNoOldContent[] =
    "no backup of what the pager held was kept: its old content cannot be restored (README: When something goes "
    "wrong).";
constexpr char kTextWritten[] = "the image that was being written: %s (writing it again completes the write instead)";
constexpr char kTextNoWritten[] =
    "no backup of the image being written was kept either; connect the pager again and write the settings again.";
}  // namespace

namespace {

constexpr std::string_view kExtension = ".bin";

struct KindName {
  BackupKind kind;
  std::string_view name;
};
constexpr KindName kKindNames[] = {
    {BackupKind::Read, "read"},
    {BackupKind::Written, "written"},
};

std::string_view KindText(BackupKind kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "backup";
}

// "YYYYMMDDTHHMMSS.mmmZ" is 20 characters.
constexpr size_t kStampLength = 20;

// Tests the shape alone, not the calendar: separators at 8, 15 and 19 and digits elsewhere, so a
// month 99 passes. The length comes first, which keeps the indexing inside the view.
bool IsStamp(std::string_view s) {
  if (s.size() != kStampLength || s[8] != 'T' || s[15] != '.' || s[19] != 'Z') return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    if (i == 8 || i == 15 || i == 19) continue;
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// The stamp of a backup's file name, or empty when the name is not a backup's.
std::string_view StampOf(std::string_view name) {
  // The least size is 20 + 4 + 2 = 26: stamp, extension, the dot before the stamp and one
  // character ahead of it. Testing it first keeps the subtractions below from wrapping round.
  if (name.size() < kStampLength + kExtension.size() + 2 || name.substr(name.size() - kExtension.size()) != kExtension)
    return {};
  const std::string_view stamp = name.substr(name.size() - kExtension.size() - kStampLength, kStampLength);
  if (!IsStamp(stamp) || name[name.size() - kExtension.size() - kStampLength - 1] != '.') return {};
  return stamp;
}

}  // namespace

namespace {

// The name with a count before the stamp when it is the n-th of its millisecond.
std::string NameOf(std::string_view model, BackupKind kind, int64_t unixMs, int n) {
  std::string name;
  // Dots and slashes become '_', so "A/1.2" gives "A_1_2" and the name cannot lead into another
  // directory.
  for (char c : model) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.empty()) name = "pager";
  name += "." + std::string(KindText(kind));
  // The count joins the kind, as in "read-2", because StampOf needs the stamp directly before the
  // extension.
  if (n > 1) name += "-" + std::to_string(n);
  // 1234 ms splits into second 1 and 234 ms, so the stamp ends in "01.234Z".
  const time_t seconds = static_cast<time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, ".%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMs % 1000));
  return name + stamp + std::string(kExtension);
}

}  // namespace

std::string BackupFileName(std::string_view model, BackupKind kind, int64_t unixMs) {
  return NameOf(model, kind, unixMs, 1);
}

std::vector<std::string> InterruptedWriteLines(std::string_view operation, const std::string& oldContent,
                                               const std::string& written) {
  std::vector<std::string> lines{FormatText(kTextInterrupted, std::string(operation).c_str())};
  if (!oldContent.empty()) {
    lines.push_back(FormatText(kTextOldContent, oldContent.c_str()));
    lines.push_back(kTextRestoreOld);
  } else {
    lines.push_back(kTextNoOldContent);
  }
  // A missing backup of the image is told only when the old content is missing too; otherwise the
  // lines already name a file to write.
  if (!written.empty()) lines.push_back(FormatText(kTextWritten, written.c_str()));
  else if (oldContent.empty()) lines.push_back(kTextNoWritten);
  return lines;
}

std::vector<std::string> ListBackups(const std::string& dir) {
  std::vector<std::string> names;
  const auto entries = ListDirectory(dir);
  if (!entries) return names;
  for (const DirEntry& e : *entries)
    if (!e.isDirectory && !StampOf(e.name).empty()) names.push_back(e.name);
  // Only stamps are compared, since the names begin with model and kind. Their fixed-width digits
  // sort as text in time order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return StampOf(a) < StampOf(b);
  });
  return names;
}

BackupResult WriteBackup(const BackupPlace& place, std::string_view model, BackupKind kind,
                         const std::array<uint8_t, kRomSize>& image, int64_t unixMs) {
  BackupResult r;
  if (place.dir.empty()) {
    r.error = "no backup directory (set KORVANDEL_BACKUP_DIR)";
    return r;
  }
  // Two backups in the same millisecond keep both, also when two threads (the ports of
  // a batch) make them: the folder is made and the name chosen and taken under one lock.
  static std::mutex naming;
  const std::lock_guard<std::mutex> lock(naming);
  if (!UsePrivateDirectory(place.dir, &r.error)) return r;
  // The empty path starts the loop, which ends at the first free name: if the plain name and "-2"
  // exist, n = 3 is taken.
  for (int n = 1; r.path.empty() || PathExists(r.path); ++n) r.path = JoinPath(place.dir, NameOf(model, kind, unixMs, n));
  std::string why;
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (!WriteFileAtomic(r.path, bytes, &why, NewFileMode::Private)) {
    r.error = why;
    // KeepBackup returns this path as it is, so it must be empty when the write failed.
    r.path.clear();
    return r;
  }
  r.ok = true;
  // Pruning follows r.ok and ignores the result of unlink, so an old file that stays does not fail
  // the backup. All models and kinds in the directory count together.
  const std::vector<std::string> all = ListBackups(place.dir);
  // A keep of 0 would delete the new backup as well.
  const size_t keep = std::max<size_t>(place.keep, 1);
  // Adding keep to i avoids an unsigned wrap when there are fewer files than keep. With 203 files
  // and keep 200, indexes 0 to 2 go.
  for (size_t i = 0; i + keep < all.size(); ++i) unlink(JoinPath(place.dir, all[i]).c_str());
  return r;
}

BackupResult WriteBackup(const BackupPlace& place, std::string_view model, BackupKind kind,
                         const std::array<uint8_t, kRomSize>& image) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return WriteBackup(place, model, kind, image, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string KeepBackup(const Settings& settings, std::string_view model, BackupKind kind, const RomImage& image,
                       MessageSink& sink) {
  // No directory in the settings means no backup and no message, whereas WriteBackup would report
  // an error.
  if (settings.backupDir.empty()) return {};
  const BackupResult r = WriteBackup(BackupPlace{settings.backupDir, settings.backupKeep}, model, kind, image.rom);
  if (!r.ok) sink.Message(kMsgOk, FormatText(kTextBackupFailed, r.error.c_str()));
  return r.path;
}

}  // namespace korv
