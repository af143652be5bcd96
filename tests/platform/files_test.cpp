/*
 * Checks the file layer against a real file system: DOS time stamps and name patterns, directory
 * listings, path handling, whole-file reading, and the two ways of writing, by atomic replacement
 * or into a newly opened output file. Tests of pure functions run through tables of cases, while
 * those that need files use a fixture with a scratch directory. Several tests change state of the
 * whole process, such as the time zone, the current directory, a resource limit or a signal
 * handler, and set it again before they end, because later tests share the process. Refusals are
 * checked by their exact message and by what is left on disk.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <fcntl.h>
#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/fifo_bound.h"
#include "tests/support/file_modes.h"
#include "tests/support/pagersim_process.h"

namespace korv {
using test::ModeOf;
using test::UmaskAs;
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so files made by one test do not show up
// in the listings of another.
class TempDir : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with paths built
  // on an empty directory name, which would point into the root.
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "no scratch directory"; }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Touch(const std::string& name, const std::string& data = "") const {
    // The stream is a temporary that closes at the end of this statement, so the data can be read
    // as soon as Touch returns. Existing contents are replaced.
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  void Mkdir(const std::string& name) const { fs::create_directories(Path(name)); }
  // Marks directories with a trailing slash, so one comparison of string lists checks names, order
  // and kind together.
  std::vector<std::string> Names(const std::vector<DirEntry>& entries) const {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    return names;
  }

  // Must stay declared before `dir`: members are initialized in order of declaration, and `dir` is
  // copied from the path of this one.
  test::TempDir tmp{"korv_files"};
  std::string dir = tmp.path.string();
};

using Strings = std::vector<std::string>;

TEST(DosStamp, PacksLocalTimeAndClampsTheDosRange) {
  // The stamp holds local time, so the expected hours hold only in a known zone; tzset makes the C
  // library take up the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  DosStamp s = DosStampFromTime(1700000000);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(s.Year(), 2023);
  EXPECT_EQ(s.Month(), 11);
  EXPECT_EQ(s.Day(), 14);
  EXPECT_EQ(s.Hour(), 22);
  EXPECT_EQ(s.Minute(), 13);
  EXPECT_EQ(s.Second(), 20);
  // Seconds are stored halved, so 21 packs to the same stamp as 20.
  EXPECT_EQ(s, PackDosStamp(2023, 11, 14, 22, 13, 21));  // two-second resolution
  // Time 0 lies in 1970, before the first DOS year, and becomes the start of 1980. 5000000000 lies
  // in 2128 and becomes the last stamp there is, whose seconds end at 58 because only even ones
  // exist.
  EXPECT_EQ(DosStampFromTime(0), PackDosStamp(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(DosStampFromTime(int64_t{5000000000}), PackDosStamp(2107, 12, 31, 23, 59, 58));
  unsetenv("TZ");
  tzset();
}

TEST(MatchesPattern, DosStyleNamesAndExtensions) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // A name without a dot counts as having an empty extension: "*.*" and "DATA.*" accept it, and
  // "*." accepts nothing else. The extension starts at the last dot, so model.rom.bak is no
  // "*.ROM", and '?' stands for exactly one character.
  for (auto c : {Case{"MODEL.ROM", "*.ROM", true}, Case{"model.rom", "*.ROM", true}, Case{"model.Rom", "*.rom", true},
                 Case{"model", "*.ROM", false}, Case{"model.rom.bak", "*.ROM", false}, Case{"a.b.rom", "*.ROM", true},
                 Case{"model", "*.*", true}, Case{"model.dat", "*.*", true}, Case{".hidden", "*.*", true},
                 Case{"DATA", "DATA.*", true}, Case{"data.txt", "DATA.*", true}, Case{"data1.txt", "DATA.*", false},
                 Case{"anything", "*", true}, Case{"A1.DAT", "A?.DAT", true}, Case{"A12.DAT", "A?.DAT", false},
                 Case{"x.dat", "*.", false}, Case{"x", "*.", true}, Case{"MODEL.ROM", "MODEL.ROM", true}}) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
}

TEST_F(TempDir, ListsEveryEntryWithParentFirstAndNamesWithoutRegardToCase) {
  Touch("b.rom", "12345");
  Touch("A.ROM");
  Touch("c.txt");
  Mkdir("Sub");
  Mkdir("alpha");
  auto entries = ListDirectory(dir);
  ASSERT_TRUE(entries);
  // This listing mixes directories with files in one order that ignores case, unlike FindEntries,
  // which puts directories first.
  EXPECT_EQ(Names(*entries), (Strings{"../", "A.ROM", "alpha/", "b.rom", "c.txt", "Sub/"}));
  EXPECT_EQ((*entries)[3].size, 5u);
}

TEST_F(TempDir, RootHasNoParentEntryAndAMissingDirectoryIsAnError) {
  auto root = ListDirectory("/");
  ASSERT_TRUE(root);
  // The root is the one place without a way up, so ".." must not be offered there.
  for (const auto& e : *root) EXPECT_NE(e.name, "..");
  std::string error;
  EXPECT_FALSE(ListDirectory(Path("missing"), &error));
  // The message has to name the path that failed.
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST_F(TempDir, EntryCarriesTheModificationStamp) {
  Touch("f.rom");
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0, so 2 is March. The -1 for tm_isdst leaves
  // it to mktime to work out daylight saving time. Both mktime and the stamp use local time, so
  // the test holds in whatever zone it runs.
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 9;
  tm.tm_hour = 13;
  tm.tm_min = 5;
  // An even second, since an odd one would not survive the two-second resolution.
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  struct utimbuf times {};
  times.actime = times.modtime = mktime(&tm);
  ASSERT_EQ(utime(Path("f.rom").c_str(), &times), 0);
  auto entries = ListDirectory(dir);
  ASSERT_TRUE(entries);
  // The parent entry comes first, so with two entries back() is the file.
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(entries->back().stamp, PackDosStamp(2024, 3, 9, 13, 5, 30));
}

TEST_F(TempDir, FindEntriesListsDirectoriesFirstThenMatchingFiles) {
  Touch("z.rom");
  Touch("a.ROM");
  Touch("notes.txt");
  Mkdir("maps.rom");  // a directory is listed whatever its name
  Mkdir("old");
  // Starts as true to prove that the call clears the flag when everything fits.
  bool overflow = true;
  auto entries = FindEntries(dir, "*.ROM", 100, &overflow);
  ASSERT_TRUE(entries);
  // The pattern applies to files only; each of the two groups is sorted without regard to case.
  EXPECT_EQ(Names(*entries), (Strings{"../", "maps.rom/", "old/", "a.ROM", "z.rom"}));
  EXPECT_FALSE(overflow);
}

TEST_F(TempDir, FindEntriesLeavesHiddenNamesOutUnlessAskedFor) {
  Touch(".secret.rom");
  Touch("shown.rom");
  Mkdir(".cache");
  auto entries = FindEntries(dir, "*.ROM", 100);
  ASSERT_TRUE(entries);
  // The hidden directory is left out too, although directories otherwise ignore the pattern. A
  // pattern that itself starts with a dot, as below, brings hidden names in.
  EXPECT_EQ(Names(*entries), (Strings{"../", "shown.rom"}));
  entries = FindEntries(dir, ".*", 100);
  ASSERT_TRUE(entries);
  EXPECT_EQ(Names(*entries), (Strings{"../", ".cache/", ".secret.rom"}));
}

// What a save killed outright leaves beside its target is never offered, not even
// among the hidden names; names that only look alike are.
TEST_F(TempDir, FindEntriesNeverOffersALeftoverTemporaryFile) {
  // A temporary name is a dot, the target's name, ".korvtmp-" and exactly six characters. In
  // "..korvtmp-x1Y2z3" nothing is left between the first dot and the marker, so it has no target
  // name and stays visible.
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".A.DAT.korvtmp-x1Y2z3", true},  {".PAGER.korvtmp-AAAAAA", true},
      {"A.DAT.korvtmp-x1Y2z3", false},  // not hidden: not one of ours
      {".A.DAT.korvtmp-x1Y2z", false},  // five characters
      {".A.DAT.korvtmp-x1Y2z3a", false}, {".korvtmp-x1Y2z3", false},  // no target name
      {"..korvtmp-x1Y2z3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSaveTempName(c.name), c.temporary);
    Touch(c.name);
    // The pattern fits the name in every case, so a missing entry can only come from the rule for
    // temporary files.
    auto entries = FindEntries(dir, c.name[0] == '.' ? ".*" : "*", 100);  // hidden names asked for
    ASSERT_TRUE(entries);
    const Strings names = Names(*entries);
    EXPECT_EQ(std::count(names.begin(), names.end(), c.name), c.temporary ? 0 : 1);
    fs::remove(Path(c.name));
  }
}

TEST_F(TempDir, FindEntriesStopsAtTheLimitAndSaysSo) {
  for (int i = 0; i < 5; ++i) Touch("f" + std::to_string(i) + ".rom");
  bool overflow = false;
  // The parent entry counts against the limit: six places hold ".." and five files, exactly full
  // and not yet an overflow.
  auto entries = FindEntries(dir, "*.rom", 6, &overflow);  // "..", five files: fits
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 6u);
  EXPECT_FALSE(overflow);
  entries = FindEntries(dir, "*.rom", 4, &overflow);
  // Four places leave room for three files, and they must be the first by name. A directory is
  // read in no promised order, so cutting the list before sorting it would give an arbitrary
  // choice.
  EXPECT_EQ(Names(*entries), (Strings{"../", "f0.rom", "f1.rom", "f2.rom"}));
  EXPECT_TRUE(overflow);
}

TEST(SplitPath, PartsJoinBackToThePath) {
  struct Case {
    const char* path;
    PathParts parts;
  };
  // The directory part keeps its slash and the extension its dot, so joining is plain
  // concatenation. A dot at the start of the name begins no extension, which keeps ".profile" and
  // ".." whole.
  for (const auto& c : {Case{"/home/u/MODEL.ROM", {"/home/u/", "MODEL", ".ROM"}}, Case{"MODEL.ROM", {"", "MODEL", ".ROM"}},
                        Case{"dir/", {"dir/", "", ""}}, Case{"/a.b/c", {"/a.b/", "c", ""}},
                        Case{"x.tar.gz", {"", "x.tar", ".gz"}}, Case{".profile", {"", ".profile", ""}},
                        Case{"../..", {"../", "..", ""}}, Case{"*.ROM", {"", "*", ".ROM"}}, Case{"", {"", "", ""}}}) {
    EXPECT_EQ(SplitPath(c.path), c.parts) << c.path;
    EXPECT_EQ(MergePath(SplitPath(c.path)), c.path);
  }
}

TEST(FullPath, FoldsDotsAndSlashes) {
  struct Case {
    const char* path;
    const char* full;
  };
  // Relative paths start from "/w". Climbing past the root stays at the root, so "../../.." gives
  // "/", and an empty path is the base itself.
  for (auto c : {Case{"a/b", "/w/a/b"}, Case{"./a//b/", "/w/a/b"}, Case{"../x", "/x"}, Case{"../../..", "/"},
                 Case{"/etc/./x/../y", "/etc/y"}, Case{"", "/w"}}) {
    EXPECT_EQ(FullPath(c.path, "/w"), c.full) << c.path;
  }
  // An empty base stands for the current directory.
  EXPECT_EQ(FullPath(".", ""), CurrentDirectory());
}

TEST(DisplayPath, RelativeInsideTheStartDirectoryElseFull) {
  struct Case {
    const char* path;
    const char* shown;
  };
  // The start directory has to match as a whole component: "/startx/a" begins with the same
  // letters but lies elsewhere and is shown in full. A relative path is taken from the start
  // directory and folded first.
  for (auto c : {Case{"/start/MODEL.ROM", "MODEL.ROM"}, Case{"/start/sub/X.DAT", "sub/X.DAT"}, Case{"/start", ""},
                 Case{"/startx/a", "/startx/a"}, Case{"/other/a", "/other/a"}, Case{"sub/../A.ROM", "A.ROM"}}) {
    EXPECT_EQ(DisplayPath(c.path, "/start"), c.shown) << c.path;
  }
  // A start directory of "/" already ends in the separator, so no further slash may be expected
  // after it.
  EXPECT_EQ(DisplayPath("/etc/x", "/"), "etc/x");
}

TEST_F(TempDir, ResolvesTypedNamesExactFirstThenUniqueCaseInsensitive) {
  Mkdir("Maps");
  Touch("Maps/model.rom");
  Touch("both.dat");
  // Needs a file system that tells case apart; elsewhere both names would be one file and the
  // exact match would prove nothing.
  Touch("BOTH.DAT");
  Touch("Twin.txt");
  Touch("twin.TXT");
  // Each part of the path is looked up in the directory found so far, so a directory typed in the
  // wrong case is put right even when the last part is new or a pattern.
  EXPECT_EQ(ResolvePathCase(Path("MAPS/MODEL.ROM")), Path("Maps/model.rom"));
  EXPECT_EQ(ResolvePathCase(Path("BOTH.DAT")), Path("BOTH.DAT"));       // exact match wins
  EXPECT_EQ(ResolvePathCase(Path("TWIN.TXT")), Path("TWIN.TXT"));       // two candidates: as typed
  EXPECT_EQ(ResolvePathCase(Path("MAPS/NEW.DAT")), Path("Maps/NEW.DAT"));  // a new file in a found directory
  EXPECT_EQ(ResolvePathCase(Path("NONE/MODEL.ROM")), Path("NONE/MODEL.ROM"));
  EXPECT_EQ(ResolvePathCase(Path("MAPS/*.ROM")), Path("Maps/*.ROM"));
}

TEST_F(TempDir, ResolvesRelativeToTheCurrentDirectory) {
  Touch("model.rom");
  // The current directory belongs to the whole process, so it is remembered here and set back
  // below.
  std::string old = CurrentDirectory();
  ASSERT_TRUE(ChangeDirectory(dir));
  EXPECT_EQ(ResolvePathCase("MODEL.ROM"), "model.rom");
  // Only the case is corrected: a typed "./" stays, and the result is not made absolute.
  EXPECT_EQ(ResolvePathCase("./MODEL.ROM"), "./model.rom");
  ASSERT_TRUE(ChangeDirectory(old));
  std::string error;
  EXPECT_FALSE(ChangeDirectory(Path("missing"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(SplitLines, KeepsBytesAndDropsLineEnds) {
  struct Case {
    std::string data;
    Strings lines;
  };
  // Only LF ends a line, and a CR goes only when it stands right before it, so the one inside
  // "x\ry" stays. A last line without an end still counts, while empty data has no lines. Zero
  // bytes are kept.
  for (const auto& c : {Case{"a\r\nb\n", {"a", "b"}}, Case{"a\nb", {"a", "b"}}, Case{"\n\n", {"", ""}},
                        Case{"", {}}, Case{"x\ry\r\n", {"x\ry"}}, Case{std::string("\0\xff\n", 3), {std::string("\0\xff", 2)}}}) {
    EXPECT_EQ(SplitLines(c.data), c.lines);
  }
}

TEST_F(TempDir, ReadsWholeFilesAndLinesInBinary) {
  // The length is given as 13: eight for the header, CR LF, two bytes and LF. The 0x1A is the old
  // DOS end-of-file mark, which must not stop the reading.
  Touch("m.rom", std::string("[SYSTEM]\r\n\x1a\xff\n", 13));
  auto data = ReadWholeFile(Path("m.rom"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 13u);
  auto lines = ReadLines(Path("m.rom"));
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (Strings{"[SYSTEM]", "\x1a\xff"}));
  std::string error;
  EXPECT_FALSE(ReadWholeFile(Path("none"), &error));
  EXPECT_NE(error.find("none"), std::string::npos);
}

TEST_F(TempDir, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  Touch("d.dat", "old");
  // 0640 is not what a new file gets under the common umask of 022, so finding it again shows that
  // the mode was taken over from the old file.
  ASSERT_EQ(chmod(Path("d.dat").c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomic(Path("d.dat"), "new contents"));
  EXPECT_EQ(*ReadWholeFile(Path("d.dat")), "new contents");
  struct stat st {};
  ASSERT_EQ(stat(Path("d.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ListDirectory(dir)->size(), 2u);  // "..", d.dat

  ASSERT_TRUE(WriteFileAtomic(Path("fresh.dat"), std::string("a\0b", 3)));
  EXPECT_EQ(*ReadWholeFile(Path("fresh.dat")), std::string("a\0b", 3));
}

TEST_F(TempDir, AtomicWriteThroughALinkReplacesItsTarget) {
  Touch("real.dat", "old");
  // The link text is relative and so counts from the link's own directory, not from the current
  // one. Renaming the new file onto the link itself would replace the link and leave real.dat old.
  ASSERT_EQ(symlink("real.dat", Path("link.dat").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(Path("link.dat"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
  EXPECT_EQ(*ReadWholeFile(Path("real.dat")), "new");
}

TEST_F(TempDir, FailedAtomicWriteLeavesTheOldFileAndNoTemporary) {
  Touch("d.dat", "old");
  // A file size limit makes the write fail part way, whoever runs the test.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
  // an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // one again. Four bytes are far below the 100 to be written.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteFileAtomic(Path("d.dat"), std::string(100, 'n'), &error);
  // Limit and handler go back before the first check, because the limit would also hit a report
  // that the test run writes to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(*ReadWholeFile(Path("d.dat")), "old");
  EXPECT_EQ(Names(*ListDirectory(dir)), (Strings{"../", "d.dat"}));
}

// SIGTERM while the temporary file is being written: the program still ends on it,
// but only once the file is in place and no temporary file is left.
TEST_F(TempDir, EndSignalDuringAnAtomicWriteLeavesNoTemporary) {
  // The watch is in place before the fork, so the child cannot create its file unseen.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
  const std::string data(32 << 20, 'd');  // long enough to be caught in the middle
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child might have inherited an ignored SIGTERM, which would never end it.
    signal(SIGTERM, SIG_DFL);
    // _exit skips the destructors, so the child does not run the fixture's cleanup while the
    // parent still uses the directory.
    _exit(WriteFileAtomic(Path("big.dat"), data) ? 0 : 3);
  }
  // The first file made in the directory is the temporary one: end the writer now.
  alignas(inotify_event) char buf[sizeof(inotify_event) + NAME_MAX + 1];
  // Blocks until the child creates its first file. The buffer is aligned for the event structure
  // and has room for one event with the longest possible name and its final zero.
  const ssize_t n = read(watch, buf, sizeof buf);
  kill(child, SIGTERM);
  close(watch);
  int status = 0;
  // The child is collected before the result of the read is judged, so a failure there leaves no
  // process behind.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_GT(n, 0);
  const auto* created = reinterpret_cast<const inotify_event*>(buf);
  EXPECT_TRUE(IsSaveTempName(created->name)) << created->name;
  // The child must have died of the signal, not have exited by itself. Together with the full size
  // below this shows that the signal was held back until the file was in place, not dropped.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Names(*ListDirectory(dir)), (Strings{"../", "big.dat"}));
  EXPECT_EQ(fs::file_size(Path("big.dat")), data.size());
}

TEST_F(TempDir, AtomicWriteRefusesWhatCannotBeAFile) {
  std::string error;
  // The save does not create missing directories.
  EXPECT_FALSE(WriteFileAtomic(Path("missing/d.dat"), "x", &error));
  EXPECT_FALSE(error.empty());
  Mkdir("sub");
  EXPECT_FALSE(WriteFileAtomic(Path("sub"), "x", &error));  // a directory is not replaced
  EXPECT_TRUE(fs::is_directory(Path("sub")));
}

// Only a regular file is read: a FIFO would block the reader until someone wrote to it,
// a device is no file of the user's; a link to a file is read as the file.
TEST_F(TempDir, OnlyRegularFilesAreReadAndTheReasonIsSaid) {
  Touch("plain", "abc");
  Mkdir("sub");
  const test::Fifo fifo(Path("pipe"));
  ASSERT_TRUE(fifo.made);
  // Both links are relative, so they are followed from the scratch directory.
  ASSERT_EQ(symlink("plain", Path("to-plain").c_str()), 0);
  ASSERT_EQ(symlink("pipe", Path("to-pipe").c_str()), 0);
  const struct {
    std::string path;
    const char* reason;  // null: read
  } cases[] = {
      {Path("plain"), nullptr},
      {Path("to-plain"), nullptr},
      {Path("pipe"), "is a FIFO, not a regular file"},
      {Path("to-pipe"), "is a FIFO, not a regular file"},
      {Path("sub"), "is a directory, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {Path("missing"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    // There are two optionals here: the outer one comes from WithinBound, the inner one from
    // ReadWholeFile. That is why the contents are reached with **read.
    const auto read = test::WithinBound(fifo, [&] { return ReadWholeFile(c.path, &error); });
    ASSERT_TRUE(read.has_value());
    if (!c.reason) {
      ASSERT_TRUE(read->has_value()) << error;
      EXPECT_EQ(**read, "abc");
      continue;
    }
    EXPECT_FALSE(read->has_value());
    // The message carries the path as it was given, so a link to a FIFO is reported under the
    // link's name with the reason of its target.
    EXPECT_EQ(error, c.path + ": " + c.reason);
  }
}

// A file the programs make for writing (the serial trace): 0600 whatever the umask,
// never made or written through a symbolic link, and an existing one only when it is
// a regular file of this user's (then emptied and made private).
TEST_F(TempDir, AFileCreatedForWritingIsPrivateAndNeverReachedThroughALink) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const UmaskAs umaskAs(mask);
    // The mask appears in decimal (022 gives new18.trace), so each pass has a name of its own and
    // really creates its file.
    const std::string path = Path("new" + std::to_string(mask) + ".trace");
    std::string error;
    auto out = CreateOutputFile(path, &error);
    ASSERT_TRUE(out) << error;
    EXPECT_TRUE(out->Write("line\n", &error)) << error;
    // Destroys the output object before mode and contents are looked at.
    out.reset();
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(*ReadWholeFile(path), "line\n");
  }

  // Longer than what is written next, so a file that was not emptied would show the old tail after
  // "new".
  Touch("old.trace", "old contents that are longer");
  ASSERT_EQ(chmod(Path("old.trace").c_str(), 0644), 0);
  std::string error;
  auto out = CreateOutputFile(Path("old.trace"), &error);
  ASSERT_TRUE(out) << error;
  EXPECT_TRUE(out->Write("new", &error));
  out.reset();
  EXPECT_EQ(*ReadWholeFile(Path("old.trace")), "new");
  EXPECT_EQ(ModeOf(Path("old.trace")), 0600u);
}

TEST_F(TempDir, AFileCreatedForWritingRefusesWhatIsNoRegularFileOfTheUsers) {
  Touch("victim", "precious");
  ASSERT_EQ(chmod(Path("victim").c_str(), 0644), 0);
  ASSERT_EQ(symlink("victim", Path("link.trace").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("dangling.trace").c_str()), 0);
  Mkdir("sub");
  // The system itself refuses a non-blocking open for writing on a FIFO without a reader. With a
  // reader waiting that open would succeed, so the second FIFO shows that the refusal comes from
  // the kind of file.
  const test::Fifo fifo(Path("pipe")), readFifo(Path("read-pipe"));
  ASSERT_TRUE(fifo.made && readFifo.made);
  // One FIFO with a reader waiting on it: even then nothing is written into it.
  const int reader = open(readFifo.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {Path("link.trace"), "is a symbolic link, not a regular file"},
      {Path("dangling.trace"), "is a symbolic link, not a regular file"},
      {fifo.path, "is a FIFO, not a regular file"},
      {readFifo.path, "is a FIFO, not a regular file"},
      {Path("sub"), "is a directory, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {"/dev/full", "is a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    // The comparison happens inside the call, so an output object made by mistake is gone at once
    // and only a bool comes back.
    const auto out = test::WithinBound(fifo, [&] { return CreateOutputFile(c.path, &error) != nullptr; });
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(*out);
    EXPECT_EQ(error, c.path + ": " + c.reason);
  }
  char byte;
  // 0 means that no writer is there and -1 that nothing is waiting; a result of 1 would mean that
  // a byte got into the FIFO.
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
  EXPECT_EQ(*ReadWholeFile(Path("victim")), "precious");
  EXPECT_EQ(ModeOf(Path("victim")), 0644u);
  // Creating through the dangling link would have made its target.
  EXPECT_FALSE(PathExists(Path("nowhere")));

  // A file of another user's, which only root can both make and open for writing here.
  if (geteuid() == 0) {
    Touch("theirs.trace", "their trace");
    // 65534 only has to differ from root's own id. Root may open the file regardless of its mode,
    // so the refusal below must come from comparing owners.
    ASSERT_EQ(chown(Path("theirs.trace").c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(CreateOutputFile(Path("theirs.trace"), &error));
    EXPECT_EQ(error, Path("theirs.trace") + ": belongs to another user");
    EXPECT_EQ(*ReadWholeFile(Path("theirs.trace")), "their trace");
  }
}

// A write the system does not take (a full disk; here a file size limit) is told with
// the system's reason.
TEST_F(TempDir, AFailedWriteSaysWhy) {
  std::string error;
  auto out = CreateOutputFile(Path("full.trace"), &error);
  ASSERT_TRUE(out) << error;
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The first four bytes fit under the limit of eight, and the next five would make nine.
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool first = out->Write("1234", &error);
  // The failure has to show in this very call, so Write must not hold the bytes back until the
  // file is closed. The results are kept and checked only once the limit is lifted.
  const bool second = out->Write("56789", &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(error, Path("full.trace") + ": " + std::strerror(EFBIG));
}

// A new file of an atomic write: private when asked for, whatever the umask, else 0666
// less the umask; a replaced file keeps its mode either way.
TEST_F(TempDir, AtomicWriteMakesPrivateFilesWhenAskedWhateverTheUmask) {
  // For shared files the masks give 0666, 0644 and 0600. With 077 both modes end at 0600, so it is
  // the other two masks that tell private from shared.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    const UmaskAs umaskAs(mask);
    for (const NewFileMode mode : {NewFileMode::Shared, NewFileMode::Private}) {
      const bool secret = mode == NewFileMode::Private;
      SCOPED_TRACE(std::to_string(mask) + (secret ? " private" : " shared"));
      const std::string path = Path(std::to_string(mask) + (secret ? ".bin" : ".dat"));
      ASSERT_TRUE(WriteFileAtomic(path, "image", nullptr, mode));
      EXPECT_EQ(ModeOf(path), secret ? 0600u : (0666u & ~mask));
      // The second save finds a file with mode 0640 and must keep it, even when Private was asked
      // for: the mode argument counts only for new files.
      ASSERT_EQ(chmod(path.c_str(), 0640), 0);
      ASSERT_TRUE(WriteFileAtomic(path, "again", nullptr, mode));
      EXPECT_EQ(ModeOf(path), 0640u);
    }
  }
}

TEST_F(TempDir, AtomicWriteRefusesAFifoWithItsReason) {
  const test::Fifo fifo(Path("pipe.dat"));
  ASSERT_TRUE(fifo.made);
  std::string error;
  const auto written = test::WithinBound(fifo, [&] { return WriteFileAtomic(fifo.path, "x", &error); });
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(*written);
  EXPECT_EQ(error, fifo.path + ": is a FIFO, not a regular file");
  struct stat st {};
  // lstat looks at the name itself: the FIFO must still be there, not replaced by a regular file.
  ASSERT_EQ(lstat(fifo.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The temporary file of a save that was killed outright stays behind; the next save in
// that directory removes those of this user's that are over a minute old. A younger one
// may be another save still running, and anything else is left as it is.
TEST_F(TempDir, ASaveRemovesTheLeftoversOfKilledSaves) {
  // Sets access and modification time the given number of seconds back. It has to run after Touch,
  // since writing a file makes its modification time current.
  auto aged = [&](const std::string& name, int seconds) {
    const std::string path = Path(name);
    const struct timeval then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), then), 0) << name;
  };
  const struct {
    // The ages of 70 and 50 seconds lie ten seconds either side of the one-minute limit, so a slow
    // run does not push the younger file over it.
    std::string name;
    int age;
    bool kept;
  } leftovers[] = {
      {".d.dat.korvtmp-a1B2c3", 70, false},    // a killed save of this file
      {".other.rom.korvtmp-ZZZZZZ", 3600, false},  // of another file in the directory
      {".d.dat.korvtmp-young1", 50, true},     // perhaps still being written
      {".d.dat.korvtmp-abc", 3600, true},      // not a temporary file's name
      {"d.dat.korvtmp-abcdef", 3600, true},    // nor this (no leading dot)
  };
  for (const auto& l : leftovers) {
    Touch(l.name);
    aged(l.name, l.age);
  }
  Mkdir(".dir.dat.korvtmp-qwerty");  // a directory of that name is no leftover
  aged(".dir.dat.korvtmp-qwerty", 3600);
  if (geteuid() == 0) {  // someone else's leftover is theirs to remove
    Touch(".theirs.dat.korvtmp-xyzxyz");
    ASSERT_EQ(chown(Path(".theirs.dat.korvtmp-xyzxyz").c_str(), 65534, 65534), 0);
    aged(".theirs.dat.korvtmp-xyzxyz", 3600);
  }
  // One save clears the whole directory, so leftovers of other targets must go as well.
  ASSERT_TRUE(WriteFileAtomic(Path("d.dat"), "saved"));
  for (const auto& l : leftovers) {
    EXPECT_EQ(PathExists(Path(l.name)), l.kept) << l.name;
  }
  EXPECT_TRUE(IsDirectory(Path(".dir.dat.korvtmp-qwerty")));
  if (geteuid() == 0) {
    EXPECT_TRUE(PathExists(Path(".theirs.dat.korvtmp-xyzxyz")));
  }
  EXPECT_EQ(*ReadWholeFile(Path("d.dat")), "saved");
}

TEST(LocaleIsJapanese, FirstSetVariableDecides) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool japanese;
  };
  // The order is LC_ALL, LC_CTYPE, LANG. An empty value counts as not set and passes the choice
  // on, while "C" is a real setting: in the fourth case it decides against Japanese although both
  // others say ja_JP.
  for (auto c : {Case{nullptr, nullptr, "ja_JP.UTF-8", true}, Case{nullptr, nullptr, "en_US.UTF-8", false},
                 Case{"", "ja_JP.eucJP", "C", true}, Case{"C", "ja_JP", "ja_JP", false},
                 Case{nullptr, "", "ja", true}, Case{nullptr, nullptr, nullptr, false}, Case{"", "", "", false}}) {
    EXPECT_EQ(LocaleIsJapanese(c.all, c.ctype, c.lang), c.japanese)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace korv
