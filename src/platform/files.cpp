#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/terminal_signals.h"
#include "platform/text.h"

namespace korv {

namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

bool LessNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not plain char is
    // signed.
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i])), cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case still get a fixed order, so the sorted list does not depend on
  // the order readdir gives.
  return a < b;
}

// '*' and '?' glob without regard to case.
bool Glob(std::string_view s, std::string_view p) {
  // Only the latest '*' is remembered. On a mismatch it takes one more character and matching
  // resumes just after it: for "abcb" against "a*b" the star first takes nothing, fails at 'c',
  // then grows to "bc" and the last 'b' matches. No recursion is needed.
  size_t si = 0, pi = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || LowerAscii(p[pi]) == LowerAscii(s[si]))) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Name and extension at the last '.' (a leading '.' belongs to the name).
std::pair<std::string_view, std::string_view> NameAndExt(std::string_view s) {
  size_t dot = s.rfind('.');
  // An extension that is empty looks the same as none, so "NAME." and "NAME" split alike.
  if (dot == std::string_view::npos || dot == 0) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

std::optional<DirEntry> Stat(const std::string& dir, const std::string& name) {
  const std::string full = JoinPath(dir, name);
  struct stat st {};
  // stat follows links, so a link to a directory lists as a directory. For a dangling link lstat
  // describes the link itself and keeps it in the list; only if both fail is there no entry.
  if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) return std::nullopt;
  DirEntry e;
  e.name = name;
  e.isDirectory = S_ISDIR(st.st_mode);
  e.size = static_cast<uint64_t>(st.st_size);
  e.stamp = DosStampFromTime(static_cast<int64_t>(st.st_mtime));
  return e;
}

// write may take only part of the data, so the rest is offered again until nothing is left. On
// failure errno is left for the caller to report.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

mode_t SharedFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

constexpr mode_t kPrivateFileMode = 0600;

struct FileKind {
  mode_t type;
  const char* text;
};
constexpr FileKind kFileKinds[] = {
    {S_IFDIR, "a directory"}, {S_IFIFO, "a FIFO"},   {S_IFCHR, "a device"},
    {S_IFBLK, "a device"},    {S_IFSOCK, "a socket"}, {S_IFLNK, "a symbolic link"},
};

// Why something that is not a regular file is not used as one.
std::string NotRegularReason(mode_t mode) {
  const mode_t type = mode & S_IFMT;
  for (const FileKind& k : kFileKinds)
    if (k.type == type) return std::string("is ") + k.text + ", not a regular file";
  return "is not a regular file";
}

void SetReason(std::string* error, const std::string& what, const std::string& reason) {
  if (error) *error = what + ": " + reason;
}

// Why open() refused path: what is there when that says more than the system's word
// (a symbolic link not followed, a FIFO without a reader).
void SetOpenError(std::string* error, const std::string& path, int err, bool follow) {
  struct stat st {};
  const int found = follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (found == 0 && !S_ISREG(st.st_mode)) return SetReason(error, path, NotRegularReason(st.st_mode));
  SetError(error, path, err);
}

class DescriptorFile : public OutputFile {
 public:
  DescriptorFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~DescriptorFile() override { close(fd_); }
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;
  bool Write(std::string_view data, std::string* error) override {
    if (WriteAll(fd_, data)) return true;
    SetError(error, path_, errno);
    return false;
  }

 private:
  int fd_;
  std::string path_;
};

// Removes the temporary files a killed save left in dir: only this user's regular
// files of the temporary name, and only those no save still running can own.
void RemoveSaveLeftovers(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  const time_t now = time(nullptr);
  while (struct dirent* de = readdir(d)) {
    if (!IsSaveTempName(de->d_name)) continue;
    const std::string path = JoinPath(dir, de->d_name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (now - st.st_mtime > kSaveTempLeftoverSeconds) unlink(path.c_str());
  }
  closedir(d);
}

}  // namespace

int OpenRegularFile(const std::string& path, FileUse use, std::string* error) {
  const bool create = use == FileUse::ReplaceOwn;
  int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  flags |= create ? O_WRONLY | O_CREAT | O_NOFOLLOW : O_RDONLY;
  const int fd = open(path.c_str(), flags, kPrivateFileMode);
  if (fd < 0) {
    SetOpenError(error, path, errno, !create);
    return -1;
  }
  auto refuse = [&](const std::string& reason) {
    close(fd);
    SetReason(error, path, reason);
    return -1;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse(NotRegularReason(st.st_mode));
  if (create) {
    // Checked before anything is changed: a file of someone else's is left as it is.
    if (st.st_uid != geteuid()) return refuse("belongs to another user");
    if (ftruncate(fd, 0) != 0 || fchmod(fd, kPrivateFileMode) != 0) return refuse(std::strerror(errno));
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return refuse(std::strerror(errno));
  return fd;
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path, std::string* error) {
  const int fd = OpenRegularFile(path, FileUse::ReplaceOwn, error);
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorFile>(fd, path);
}

DosStamp PackDosStamp(int year, int month, int day, int hour, int minute, int second) {
  // The date holds the year since 1980 from bit 9, the month from bit 5 and the day below;
  // 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 0x586F. Seconds are stored halved, so an odd one is
  // rounded down. Nothing is range-checked here.
  return DosStamp{static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day),
                  static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2)};
}

DosStamp DosStampFromTime(int64_t unixSeconds) {
  // Seven bits hold the year, so 2107 is the last. Times outside the range are pinned to its first
  // or last stamp and do not wrap round.
  constexpr int kFirstYear = 1980, kLastYear = 1980 + 127;
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < kFirstYear) return PackDosStamp(kFirstYear, 1, 1, 0, 0, 0);
  if (tm.tm_year + 1900 > kLastYear) return PackDosStamp(kLastYear, 12, 31, 23, 59, 58);
  // A leap second may be reported as 60; it is held to 59 so that the halved value stays within
  // 29.
  return PackDosStamp(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));
}

std::optional<std::vector<DirEntry>> ListDirectory(const std::string& dir, std::string* error) {
  const std::string where = dir.empty() ? "." : dir;
  DIR* d = opendir(where.c_str());
  if (!d) {
    SetError(error, where, errno);
    return std::nullopt;
  }
  const bool root = FullPath(where) == "/";
  std::vector<DirEntry> entries;
  bool parent = false;
  while (struct dirent* de = readdir(d)) {
    const std::string name = de->d_name;
    if (name == ".") continue;
    if (name == "..") {
      // The parent is only noted here, and not at all in the root, where ".." would lead nowhere.
      parent = !root;
      continue;
    }
    // An entry removed since readdir returned it can no longer be examined and is left out without
    // failing the listing.
    if (auto e = Stat(where, name)) entries.push_back(std::move(*e));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return LessNoCase(a.name, b.name); });
  if (parent) {
    // Added after the sort so that ".." comes first, ahead of names starting with characters that
    // sort before a dot.
    if (auto e = Stat(where, "..")) entries.insert(entries.begin(), std::move(*e));
  }
  return entries;
}

std::optional<DirEntry> ParentEntry(const std::string& dir) {
  const std::string full = FullPath(dir.empty() ? "." : dir);
  if (full == "/") return std::nullopt;
  std::optional<DirEntry> e = Stat(FullPath(full + "/.."), ".");
  if (!e) e = DirEntry{{}, true, 0, {}};  // its stamp unknown, but the way out all the same
  e->name = "..";
  return e;
}

bool IsSaveTempName(std::string_view name) {
  constexpr size_t kUnique = 6;  // what mkostemp puts in place of XXXXXX
  const size_t mark = name.rfind(kSaveTempMark);
  // A mark position above 1 requires at least one character of the saved file's name between the
  // leading dot and the mark, and the length check requires exactly six characters after it.
  return !name.empty() && name.front() == '.' && mark != std::string_view::npos && mark > 1 &&
         name.size() == mark + kSaveTempMark.size() + kUnique;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // The whole name is tried first. The second attempt matches name and extension apart, so "*.*"
  // also finds "README", whose empty extension matches "*". A pattern without a dot gets no second
  // attempt.
  if (Glob(name, pattern)) return true;
  if (pattern.find('.') == std::string_view::npos) return false;
  auto [pn, pe] = NameAndExt(pattern);
  auto [nn, ne] = NameAndExt(name);
  return Glob(nn, pn) && Glob(ne, pe);
}

std::optional<std::vector<DirEntry>> FindEntries(const std::string& dir, std::string_view pattern, size_t limit,
                                                 bool* overflow, std::string* error) {
  auto all = ListDirectory(dir, error);
  if (overflow) *overflow = false;
  if (!all) return std::nullopt;
  std::vector<DirEntry> out;
  auto take = [&](const DirEntry& e) {
    // Overflow is reported only when one more entry would have been taken; a result that exactly
    // fills the limit is complete.
    if (out.size() == limit) {
      if (overflow) *overflow = true;
      return false;
    }
    out.push_back(e);
    return true;
  };
  // Dot names are the hidden entries of this system; a pattern that starts with a
  // dot asks for them.
  const bool showHidden = !pattern.empty() && pattern.front() == '.';
  // A killed save's temporary file is never offered, even among the hidden names.
  auto hidden = [&](const DirEntry& e) {
    return IsSaveTempName(e.name) || (!showHidden && e.name.front() == '.' && e.name != "..");
  };
  // Directories come first and ignore the pattern, so the user can still move about while a narrow
  // one is set. They also use up the limit before files do.
  for (const auto& e : *all)
    if (e.isDirectory && !hidden(e) && !take(e)) return out;
  for (const auto& e : *all)
    if (!e.isDirectory && !hidden(e) && MatchesPattern(e.name, pattern) && !take(e)) return out;
  return out;
}

std::string CurrentDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (!getcwd(buf.data(), buf.size())) return {};
  // Cuts the buffer to the path's length; otherwise the string would carry the padding nulls
  // along.
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool ChangeDirectory(const std::string& dir, std::string* error) {
  if (chdir(dir.c_str()) == 0) return true;
  SetError(error, dir, errno);
  return false;
}

PathParts SplitPath(std::string_view path) {
  PathParts p;
  size_t slash = path.rfind('/');
  std::string_view rest = path;
  if (slash != std::string_view::npos) {
    // The directory keeps its final slash and the extension its dot, so MergePath restores the
    // path by simply joining the parts.
    p.dir = std::string(path.substr(0, slash + 1));
    rest = path.substr(slash + 1);
  }
  size_t dot = rest.rfind('.');
  // The last dot of ".." is not at position 0, so it needs its own test to avoid being split into
  // a name and an extension.
  if (dot == std::string_view::npos || dot == 0 || rest == "..") {
    p.name = std::string(rest);
  } else {
    p.name = std::string(rest.substr(0, dot));
    p.ext = std::string(rest.substr(dot));
  }
  return p;
}

std::string MergePath(const PathParts& parts) { return parts.dir + parts.name + parts.ext; }

std::string JoinPath(std::string_view base, std::string_view path) {
  // An absolute path overrides the base, as it would when given to the system.
  if (base.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string out(base);
  if (out.back() != '/') out.push_back('/');
  out += path;
  return out;
}

// Works on the text alone: nothing has to exist, and ".." drops the previous part without regard
// to symbolic links. "../c/./d" from "/a/b" becomes "/a/c/d".
std::string FullPath(std::string_view path, std::string_view cwd) {
  std::string base = cwd.empty() ? CurrentDirectory() : std::string(cwd);
  std::string joined = JoinPath(base.empty() ? "/" : base, path);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so further ".." parts have no effect.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto part : parts) {
    out.push_back('/');
    out += part;
  }
  return out.empty() ? "/" : out;
}

std::string DisplayPath(std::string_view path, std::string_view base) {
  std::string full = FullPath(path, base);
  const std::string b = FullPath(base, base);
  if (full == b) return {};
  // The root is the one full path that ends in a slash, so the boundary test below would not fit
  // it.
  if (b == "/") return full.substr(1);
  // The slash after the prefix shows that a whole directory name matched: with base "/home/u", the
  // path "/home/user/x" is not shortened.
  if (full.size() > b.size() && full.compare(0, b.size(), b) == 0 && full[b.size()] == '/')
    return full.substr(b.size() + 1);
  return full;
}

std::string ResolvePathCase(std::string_view path) {
  std::string out;
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') {
    out = "/";
    rest.remove_prefix(1);
  }
  // Cleared at the first part that has no single match. From there on the path is copied as typed,
  // since there is no known directory to search.
  bool resolving = true;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    const std::string dir = out.empty() ? "." : out;
    // An exact name wins over one that differs in case, and a part with wildcards is kept for the
    // pattern search.
    if (resolving && !part.empty() && part != "." && part != ".." && !HasWildcard(part) &&
        !PathExists(JoinPath(dir, part))) {
      std::string found;
      int matches = 0;
      if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* de = readdir(d)) {
          if (EqualNoCase(de->d_name, part)) {
            found = de->d_name;
            ++matches;
          }
        }
        closedir(d);
      }
      // Two names that differ only in case leave the choice open, so the typed spelling stays.
      if (matches == 1) {
        part = found;
      } else {
        resolving = false;
      }
    }
    out += part;
    if (slash != std::string_view::npos) out.push_back('/');
  }
  return out;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool UsePrivateDirectory(const std::string& path, std::string* error) {
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = path.find('/', at);
    const std::string partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
    at = slash == std::string::npos ? path.size() + 1 : slash + 1;
    if (partial.empty() || IsDirectory(partial)) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      SetError(error, partial, errno);
      return false;
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    SetError(error, path, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, path, ENOTDIR);
    return false;
  }
  // One made here is so already; one that was there may be anybody's.
  if (st.st_uid != geteuid()) {
    SetReason(error, path, "belongs to another user");
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    SetReason(error, path, "is writable by others");
    return false;
  }
  return true;
}

std::string ReasonWithoutPath(const std::string& error, const std::string& path) {
  const std::string prefix = path + ": ";
  return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  const int fd = OpenRegularFile(path, FileUse::Read, error);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, path, errno);
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  while (!data.empty()) {
    size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    // A carriage return is dropped only as part of a CR LF ending; one at the end of a last line
    // without a line feed is kept. "a\r\nb\n" gives two lines, with no empty third.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    data.remove_prefix(lf + 1);
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string* error) {
  auto data = ReadWholeFile(path, error);
  if (!data) return std::nullopt;
  return SplitLines(*data);
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error, NewFileMode newMode) {
  // Replace the file a link names, not the link.
  std::string target = path;
  struct stat lst {};
  if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  struct stat st {};
  const bool existed = stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) {
    SetReason(error, path, NotRegularReason(st.st_mode));
    return false;
  }
  mode_t mode = newMode == NewFileMode::Private ? kPrivateFileMode : SharedFileMode();
  if (existed) mode = st.st_mode & 07777;

  const PathParts parts = SplitPath(target);
  RemoveSaveLeftovers(parts.dir);
  // From the temporary file's making to its rename or removal an end signal waits, so
  // no way out of the program leaves it behind; only a kill that cannot be caught can.
  const EndSignalsHeld held;
  std::string tmp = parts.dir + "." + parts.name + parts.ext + std::string(kSaveTempMark) + "XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, path, errno);
    return false;
  }
  auto fail = [&](int err) {
    if (fd >= 0) close(fd);
    unlink(tmp.c_str());
    SetError(error, path, err);
    return false;
  };
  if (!WriteAll(fd, data)) return fail(errno);
  if (fchmod(fd, mode) != 0) return fail(errno);
  if (fsync(fd) != 0) return fail(errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  // The rename itself reaches the disk with the directory.
  int dfd = open(parts.dir.empty() ? "." : parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

bool LocaleIsJapanese(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* v : {lcAll, lcCtype, lang})
    if (v && *v) return std::strncmp(v, "ja", 2) == 0;
  return false;
}

bool LocaleIsJapanese() { return LocaleIsJapanese(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")); }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace korv
