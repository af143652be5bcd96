#pragma once
// Files and directories for the file picker, the ROM map reader and the data
// files. Paths are POSIX paths ('/' separates). Failures come back as false or
// an empty result with the system's reason in *error when asked for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// A date and time packed as a DOS directory record holds them:
// date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 | minute << 5 | second / 2.
struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
  int Year() const { return 1980 + (date >> 9); }
  int Month() const { return (date >> 5) & 0x0F; }
  int Day() const { return date & 0x1F; }
  int Hour() const { return time >> 11; }
  int Minute() const { return (time >> 5) & 0x3F; }
  int Second() const { return (time & 0x1F) * 2; }
  bool operator==(const DosStamp&) const = default;
};
DosStamp PackDosStamp(int year, int month, int day, int hour, int minute, int second);
// The local time t as a DOS stamp; times before 1980 become 1980-01-01 00:00:00,
// times after 2107 the last day of 2107.
DosStamp DosStampFromTime(int64_t unixSeconds);

struct DirEntry {
  std::string name;       // as stored, no directory part
  bool isDirectory = false;  // symbolic links count as what they point to
  uint64_t size = 0;
  DosStamp stamp;         // from the modification time
};

// The entries of dir, "." left out, ".." kept except at the root; ".." first, the
// rest ordered by name without regard to case (ties by exact bytes). nullopt
// when dir cannot be read.
std::optional<std::vector<DirEntry>> ListDirectory(const std::string& dir, std::string* error = nullptr);

// The ".." entry of a directory that cannot be read, found through the path of its
// parent instead; nullopt at the root.
std::optional<DirEntry> ParentEntry(const std::string& dir);

// A name pattern with '*' and '?', compared without regard to case. A pattern
// with a '.' matches name part and extension (after the last '.') separately, and
// an extension pattern "*" also matches a name without one: "*.*" matches every
// name, "*.ROM" matches "model.rom" but not "model".
bool MatchesPattern(std::string_view name, std::string_view pattern);
bool HasWildcard(std::string_view text);

// What the picker lists for a directory and a name pattern: the subdirectories
// first (every name), then the files matching the pattern, each group in the
// order of ListDirectory; at most `limit` entries. *overflow is set when more
// would have followed. Hidden entries (names starting with '.', except "..") are
// left out unless the pattern starts with '.'; the temporary files of a save that
// was killed (IsSaveTempName) always.
std::optional<std::vector<DirEntry>> FindEntries(const std::string& dir, std::string_view pattern, size_t limit,
                                                 bool* overflow = nullptr, std::string* error = nullptr);

// The current working directory ("" when it cannot be found) and changing it.
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& dir, std::string* error = nullptr);

// A path's parts: dir keeps its trailing '/' ("" for none), ext its leading '.'
// ("" for none; a name starting with '.' has no extension). dir + name + ext is the path.
struct PathParts {
  std::string dir, name, ext;
  bool operator==(const PathParts&) const = default;
};
PathParts SplitPath(std::string_view path);
std::string MergePath(const PathParts& parts);
// base and path joined with one '/' (path as it is when absolute or base empty).
std::string JoinPath(std::string_view base, std::string_view path);
// path made absolute against cwd (the current directory when empty), with "." and
// ".." and repeated '/' folded away; symbolic links are not followed.
std::string FullPath(std::string_view path, std::string_view cwd = {});
// path relative to base when it lies inside base ("" when it is base itself),
// else the full path.
std::string DisplayPath(std::string_view path, std::string_view base);

// A typed path matched to the names on disk, component by component: a component
// that exists exactly is kept; otherwise the one entry of its directory whose name
// equals it without regard to case is taken; a component with no match, more than
// one, or wildcards is kept as typed (and so are the components after it).
std::string ResolvePathCase(std::string_view path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// What OpenRegularFile opens a path for.
enum class FileUse : uint8_t {
  Read,        // an existing file, read from its start
  ReplaceOwn,  // written from its start: made 0600 when missing, never through a symbolic
               // link; an existing file must be this user's, and is emptied and made 0600
};
// Every file the programs read or write (other than the serial device) is opened here:
// without waiting (a FIFO is refused at once instead of blocking until a writer comes),
// and only when it is a regular file. The descriptor (blocking, close-on-exec), or -1
// with "<path>: <reason>" in *error.
int OpenRegularFile(const std::string& path, FileUse use, std::string* error = nullptr);

// A file written piece by piece, each piece whole or not at all (the serial trace).
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // False with "<path>: <reason>" in *error when the system did not take all of data.
  virtual bool Write(std::string_view data, std::string* error) = 0;
};
// path opened with FileUse::ReplaceOwn; null with the reason.
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, std::string* error = nullptr);

// The reason of an error these functions give ("<path>: <reason>"), without the path.
std::string ReasonWithoutPath(const std::string& error, const std::string& path);

// The whole file, bytes as they are.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);
// Lines of data split at LF; a CR before the LF is removed, a last line without LF
// is kept, nothing else changes (bytes pass unchanged).
std::vector<std::string> SplitLines(std::string_view data);
std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string* error = nullptr);

// The mode a file gets when WriteFileAtomic makes it.
enum class NewFileMode : uint8_t {
  Shared,   // 0666 less the umask
  Private,  // 0600 whatever the umask: a pager image holds the pager's password
};
// Replaces path with data as one step: writes a temporary file beside it, flushes
// it to disk and renames it over path. On failure the file that was there is
// unchanged and no temporary file is left; an end signal meanwhile waits until the
// temporary file is gone. A new file gets `mode`, a replaced one keeps its mode; a
// symbolic link is followed to the file it names; anything there but a regular file
// is refused. Temporary files of earlier saves into that directory that were left by a
// killed program (this user's, older than kSaveTempLeftoverSeconds) are removed first.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr,
                     NewFileMode mode = NewFileMode::Shared);
// The temporary file of path P is ".<name of P>.korvtmp-" and six characters; only a
// program killed outright leaves one behind.
inline constexpr std::string_view kSaveTempMark = ".korvtmp-";
bool IsSaveTempName(std::string_view name);
// A younger temporary file may be a save still running in another instance.
inline constexpr int64_t kSaveTempLeftoverSeconds = 60;

// Makes every missing directory of path (0700, private to the user). A directory that
// was there already is used only when it is this user's and no one else may write
// to it, so that nobody else can replace or remove what is kept in it. False with
// "<dir>: <reason>" in *error.
bool UsePrivateDirectory(const std::string& path, std::string* error);

// Whether the locale asks for Japanese text (option -V): the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty begins with "ja".
bool LocaleIsJapanese();
bool LocaleIsJapanese(const char* lcAll, const char* lcCtype, const char* lang);

// Whether standard error leads to a terminal (progress is shown only there).
bool StandardErrorIsTerminal();

}  // namespace korv
