// Image backups: their names, their bytes, the retention limit, and the backups the
// confirm dialog keeps around Read and the writes (a failing directory shown, the job
// going on).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/kit/confirm.h"
#include "app/kit/session.h"
#include "app/main/main_screen.h"
#include "model/backups/image_backup.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/link/transfers/map_fixture.h"
#include "tests/support/file_modes.h"
#include "tests/support/pagersim_process.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// 2026-12-24 14:41:05.007 UTC.
constexpr int64_t kChristmasEve = 1798123265007;

std::array<uint8_t, kRomSize> Pattern(uint8_t seed) {
  std::array<uint8_t, kRomSize> image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + seed);
  return image;
}

bool SameBytes(const std::vector<uint8_t>& file, const std::array<uint8_t, kRomSize>& image) {
  return file.size() == image.size() && std::equal(file.begin(), file.end(), image.begin());
}

TEST(BackupFileName, ModelKindAndUtcStamp) {
  const struct {
    const char* model;
    BackupKind kind;
    int64_t ms;
    const char* name;
  } cases[] = {
      {"KP-100", BackupKind::Read, kChristmasEve, "KP-100.read.20261224T144105.007Z.bin"},
      {"KP-100", BackupKind::Written, kChristmasEve + 1000, "KP-100.written.20261224T144106.007Z.bin"},
      {"KP 100/x.y", BackupKind::Written, 0, "KP_100_x_y.written.19700101T000000.000Z.bin"},
      {"", BackupKind::Read, 999, "pager.read.19700101T000000.999Z.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupFileName(c.model, c.kind, c.ms), c.name);
}

// Backups that earlier versions named "before-write-f" and "before-write-all" are still
// backups: listed in time order with the new kinds and removed first when they are oldest.
TEST(WriteBackup, BackupsOfEarlierKindNamesCountForTheLimit) {
  TempDir tmp("korv_backup");
  const BackupPlace place{tmp.path.string(), 3};
  std::ofstream(tmp.path / "KP-100.before-write-all.20261224T144105.007Z.bin") << "old";
  std::ofstream(tmp.path / "KP-100.before-write-f.20261224T144107.007Z.bin") << "old";
  ASSERT_TRUE(WriteBackup(place, "KP-100", BackupKind::Read, Pattern(1), kChristmasEve + 1000).ok);
  EXPECT_EQ(ListBackups(place.dir), (std::vector<std::string>{"KP-100.before-write-all.20261224T144105.007Z.bin",
                                                              "KP-100.read.20261224T144106.007Z.bin",
                                                              "KP-100.before-write-f.20261224T144107.007Z.bin"}));
  ASSERT_TRUE(WriteBackup(place, "KP-100", BackupKind::Written, Pattern(2), kChristmasEve + 3000).ok);
  EXPECT_EQ(ListBackups(place.dir), (std::vector<std::string>{"KP-100.read.20261224T144106.007Z.bin",
                                                              "KP-100.before-write-f.20261224T144107.007Z.bin",
                                                              "KP-100.written.20261224T144108.007Z.bin"}));
}

TEST(WriteBackup, TheFileHoldsTheImageAndMissingDirectoriesAreMade) {
  TempDir tmp("korv_backup");
  const BackupPlace place{(tmp.path / "state" / "korvandel" / "backups").string(), 200};
  const auto image = Pattern(5);
  const BackupResult r = WriteBackup(place, "KP-100", BackupKind::Read, image, kChristmasEve);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, place.dir + "/KP-100.read.20261224T144105.007Z.bin");
  EXPECT_TRUE(SameBytes(FileBytes(r.path), image));
  // Private to the user: the image holds the pager's password.
  struct stat st {};
  ASSERT_EQ(stat(place.dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // A second backup in the same millisecond keeps the first.
  const BackupResult again = WriteBackup(place, "KP-100", BackupKind::Read, Pattern(6), kChristmasEve);
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.path, r.path);
  EXPECT_TRUE(SameBytes(FileBytes(r.path), image));
  EXPECT_TRUE(SameBytes(FileBytes(again.path), Pattern(6)));
  EXPECT_EQ(ListBackups(place.dir).size(), 2u);
}

TEST(WriteBackup, OnlyTheNewestAreKeptAndOtherFilesAreLeftAlone) {
  TempDir tmp("korv_backup");
  const BackupPlace place{tmp.path.string(), 3};
  std::ofstream(tmp.path / "notes.txt") << "mine";
  std::ofstream(tmp.path / "KP-100.read.bin") << "not a backup's name";
  // Written out of time order: the stamps decide, not the order of writing.
  const int64_t times[] = {kChristmasEve + 4000, kChristmasEve, kChristmasEve + 2000, kChristmasEve + 1000,
                           kChristmasEve + 3000};
  for (int64_t t : times) ASSERT_TRUE(WriteBackup(place, "KP-100", BackupKind::Written, Pattern(1), t).ok);
  const std::vector<std::string> left = ListBackups(place.dir);
  EXPECT_EQ(left, (std::vector<std::string>{"KP-100.written.20261224T144107.007Z.bin",
                                            "KP-100.written.20261224T144108.007Z.bin",
                                            "KP-100.written.20261224T144109.007Z.bin"}));
  EXPECT_TRUE(fs::exists(tmp.path / "notes.txt"));
  EXPECT_TRUE(fs::exists(tmp.path / "KP-100.read.bin"));
}

TEST(WriteBackup, AnUnusableDirectoryIsAReasonNotAFile) {
  TempDir tmp("korv_backup");
  std::ofstream(tmp.path / "file") << "x";
  const struct {
    std::string dir;
    const char* reason;
  } cases[] = {
      {(tmp.path / "file").string(), "Not a directory"},
      {(tmp.path / "file" / "below").string(), "Not a directory"},
      {"", "KORVANDEL_BACKUP_DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const BackupResult r = WriteBackup(BackupPlace{c.dir, 200}, "KP-100", BackupKind::Read, Pattern(0), kChristmasEve);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.path.empty());
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
  if (geteuid() != 0) {  // root writes anywhere
    const fs::path locked = tmp.path / "locked";
    fs::create_directory(locked);
    chmod(locked.c_str(), 0500);
    const BackupResult r = WriteBackup(BackupPlace{locked.string(), 200}, "KP-100", BackupKind::Read, Pattern(0), 1);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
    chmod(locked.c_str(), 0700);
  }
}

// What an interrupted write says of each backup it has or has not.
TEST(InterruptedWriteLines, NameTheOldContentToRestoreOrSayThereIsNone) {
  const std::string first = "Write-All was interrupted: the pager may hold partial data.";
  const std::string read = "the pager as it was last read: /b/KP-100.read.1.bin";
  const std::string restore =
      "write that backup to the pager to restore what it held (README: When something goes wrong).";
  const std::string noRead =
      "no backup of what the pager held was kept: its old content cannot be restored (README: When something goes "
      "wrong).";
  const std::string written =
      "the image that was being written: /b/KP-100.written.2.bin (writing it again completes the write instead)";
  const std::string noWritten =
      "no backup of the image being written was kept either; connect the pager again and write the settings again.";
  const struct {
    const char* oldContent;
    const char* sent;
    std::vector<std::string> lines;
  } cases[] = {
      {"/b/KP-100.read.1.bin", "/b/KP-100.written.2.bin", {first, read, restore, written}},
      {"/b/KP-100.read.1.bin", "", {first, read, restore}},
      {"", "/b/KP-100.written.2.bin", {first, noRead, written}},
      {"", "", {first, noRead, noWritten}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.oldContent) + " / " + c.sent);
    EXPECT_EQ(InterruptedWriteLines("Write-All", c.oldContent, c.sent), c.lines);
  }
  EXPECT_EQ(InterruptedWriteLines("Write-Function", "", "")[0],
            "Write-Function was interrupted: the pager may hold partial data.");
}

// A backup holds the pager's password: no one else may read it, whatever the umask, and
// a directory made for it is the user's alone.
TEST(WriteBackup, TheFileAndAMadeDirectoryArePrivateWhateverTheUmask) {
  TempDir tmp("korv_backup");
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const UmaskAs umaskAs(mask);
    const fs::path dir = tmp.path / ("made" + std::to_string(mask)) / "backups";
    const BackupResult r = WriteBackup(BackupPlace{dir.string(), 200}, "KP-100", BackupKind::Read, Pattern(2), 1);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ModeOf(r.path), 0600u);
    EXPECT_EQ(ModeOf(dir), 0700u & ~mask);
    EXPECT_EQ(ModeOf(dir.parent_path()), 0700u & ~mask);
  }
}

// A directory that was there already is used only when it is the user's and nobody
// else may write to it (who could swap or remove the backups); else the reason.
TEST(WriteBackup, ADirectoryThatWasThereMustBeTheUsersAlone) {
  TempDir tmp("korv_backup");
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;         // 0: the user running the test
    const char* reason;  // null: used
  };
  std::vector<Case> cases = {
      {"private", 0700, 0, nullptr},
      {"readable", 0755, 0, nullptr},
      {"group-writable", 0770, 0, "is writable by others"},
      {"world-writable", 0707, 0, "is writable by others"},
      {"sticky-shared", 01777, 0, "is writable by others"},
  };
  if (geteuid() == 0) cases.push_back({"theirs", 0700, 65534, "belongs to another user"});  // root alone can chown
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = tmp.path / c.name;
    ASSERT_TRUE(fs::create_directory(dir));
    ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(chown(dir.c_str(), c.owner, c.owner), 0);
    }
    // Through a link the directory it names decides.
    const fs::path link = tmp.path / (std::string(c.name) + "-link");
    fs::create_directory_symlink(dir, link);
    for (const fs::path& place : {dir, link}) {
      const BackupResult r = WriteBackup(BackupPlace{place.string(), 200}, "KP-100", BackupKind::Read, Pattern(3), 1);
      EXPECT_EQ(r.ok, c.reason == nullptr) << r.error;
      EXPECT_EQ(r.error, c.reason ? place.string() + ": " + c.reason : "");
    }
    EXPECT_EQ(ListBackups(dir.string()).size(), c.reason ? 0u : 2u);
    EXPECT_EQ(ModeOf(dir), c.mode);  // left as it was
  }

  Settings settings;
  settings.backupDir = (tmp.path / "world-writable").string();
  RecordingSink sink;
  RomImage image;
  EXPECT_EQ(KeepBackup(settings, "KP-100", BackupKind::Read, image, sink), "");
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Backup not written: " + settings.backupDir + ": is writable by others"});
}

// ---- the backups the dialog keeps ----------------------------------------------------

struct BackupRig {
  BackupRig() : ui(screen, keys), session(ui, clock, map, image, codec) {
    ok = LoadTestMap(map, mapSink);
    std::string why;
    ok = ok && ConfigFromMap(map, "\"TESTPAGER\"", &config, &why);
    config.scrambleMask = 0x3C;
    for (size_t i = 0; i < config.memory.size(); ++i) config.memory[i] = static_cast<uint8_t>(i * 7 + 3);
    session.run.modelName = "TESTPAGER";
    session.settings.backupDir = (tmp.path / "backups").string();
  }
  bool Connect() {
    link = std::make_unique<LinkRig>(config);
    if (!link->Open() || !link->Connect(TestProfile())) return false;
    EnablePortInterrupt(*link->link, 0);
    session.link = link->link.get();
    session.linkScreens = &link->screens;
    return true;
  }
  std::vector<std::string> Backups() const { return ListBackups(session.settings.backupDir); }
  std::vector<uint8_t> Backup(const std::string& name) const {
    return FileBytes(fs::path(session.settings.backupDir) / name);
  }

  TempDir tmp{"korv_backup"};
  CellScreen screen;
  SnapshotKeys keys{screen};
  VirtualClock clock;
  Ui ui;
  RomMap map;
  RomImage image;
  CodecTables codec;
  Session session;
  RecordingSink mapSink;
  PagerSimConfig config;
  std::unique_ptr<LinkRig> link;
  bool ok = false;
};

TEST(TransferBackups, ReadKeepsWhatThePagerHeldAndEachWriteWhatItSends) {
  BackupRig r;
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.Connect());
  r.keys.script.Push(key::Enter);
  (void)ConfirmOperation(r.session, kOpRead, ScreenState::PocsagMain);
  ASSERT_EQ(r.Backups().size(), 1u);
  const std::string read = r.Backups()[0];
  EXPECT_NE(read.find("TESTPAGER.read."), std::string::npos) << read;
  // What the pager sent for ROM_AREA 0x00..0x7F; the rest of the image is the fill value.
  const std::vector<uint8_t> held = r.Backup(read);
  ASSERT_EQ(held.size(), kRomSize);
  for (size_t a = 0; a <= 0x7F; ++a) EXPECT_EQ(held[a], r.config.memory[a]) << a;
  EXPECT_EQ(r.session.run.readBackup, r.session.settings.backupDir + "/" + read);

  for (ConfirmOp op : {kOpWriteFunction, kOpWriteAll}) {
    SCOPED_TRACE(op);
    r.clock.Advance(1000);  // the backups' stamps come from the system clock; names stay apart anyway
    r.keys.script.Push(key::Enter);
    const std::vector<std::string> before = r.Backups();
    (void)ConfirmOperation(r.session, op, ScreenState::PocsagMain);
    CloseAllWindows(r.ui);
    const std::vector<std::string> now = r.Backups();
    ASSERT_EQ(now.size(), before.size() + 1);
    // The one new file, named for what it holds.
    const auto it = std::find_if(now.begin(), now.end(), [&](const std::string& n) {
      return std::find(before.begin(), before.end(), n) == before.end();
    });
    ASSERT_NE(it, now.end());
    // (A second backup in the same millisecond is "written-2".)
    EXPECT_EQ(it->rfind("TESTPAGER.written", 0), 0u) << *it;
    // Exactly the image that was sent, checksum byte included: what the pager now holds there.
    const std::vector<uint8_t> sent = r.Backup(*it);
    ASSERT_EQ(sent.size(), kRomSize);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), r.image.rom.begin()));
    for (size_t a = 0x20; a <= 0x2F; ++a) EXPECT_EQ(sent[a], r.link->sim.Memory()[a]) << a;
    EXPECT_EQ(r.session.run.writeBackup, r.session.settings.backupDir + "/" + *it);
  }
  EXPECT_EQ(r.link->sim.Stored(), (std::vector<char>{'E', 'E', 'N', 'G'}));
}

// KORVANDEL_READ_BEFORE_WRITE=1: a write to a pager not read since it was connected
// reads it first (the Read's 'D' before the write's 'E') and keeps what it held; off,
// or after a Read, the write goes as it always has.
TEST(TransferBackups, ReadBeforeWriteKeepsWhatAnUnreadPagerHeld) {
  const struct {
    const char* name;
    bool setting;
    bool readFirst;  // F1 Read before the writes
    std::vector<std::string> commands;
  } cases[] = {
      {"off", false, false, {"E", "END", "F", "N", "END", "G", "END", "H", "E", "END", "F"}},
      {"on", true, false, {"D", "H", "E", "END", "F", "N", "END", "G", "END", "H", "E", "END", "F"}},
      {"on after a Read", true, true, {"D", "H", "E", "END", "F", "N", "END", "G", "END", "H", "E", "END", "F"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackupRig r;
    ASSERT_TRUE(r.ok);
    r.session.settings.readBeforeWrite = c.setting;
    ASSERT_TRUE(r.Connect());
    const size_t handshake = r.link->sim.Commands().size();
    if (c.readFirst) {
      r.keys.script.Push(key::Enter);
      (void)ConfirmOperation(r.session, kOpRead, ScreenState::PocsagMain);
    }
    const std::string read = r.session.run.readBackup;
    // Write-All, then Write-F: the second write of the same pager reads nothing.
    for (ConfirmOp op : {kOpWriteAll, kOpWriteFunction}) {
      r.keys.script.Push(key::Enter);
      (void)ConfirmOperation(r.session, op, ScreenState::PocsagMain);
      CloseAllWindows(r.ui);
    }
    const std::vector<std::string>& all = r.link->sim.Commands();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(handshake), all.end()), c.commands);
    EXPECT_EQ(std::count(r.link->sink.messages.begin(), r.link->sink.messages.end(), "ROM Write completed"), 2);
    const std::vector<std::string> names = r.Backups();
    const auto reads = std::count_if(names.begin(), names.end(), [](const std::string& n) {
      return n.rfind("TESTPAGER.read.", 0) == 0;
    });
    EXPECT_EQ(reads, c.setting || c.readFirst ? 1 : 0);
    if (!c.setting && !c.readFirst) {
      EXPECT_EQ(r.session.run.readBackup, "");
      continue;
    }
    if (c.readFirst) {
      EXPECT_EQ(r.session.run.readBackup, read);
    }
    // What the pager held over ROM_AREA 0x00..0x7F before the first write.
    const std::vector<uint8_t> held = FileBytes(r.session.run.readBackup);
    ASSERT_EQ(held.size(), kRomSize);
    for (size_t a = 0; a <= 0x7F; ++a) EXPECT_EQ(held[a], r.config.memory[a]) << a;
  }
}

// The read before the write fails: its failure window, then why nothing was sent.
TEST(TransferBackups, ReadBeforeWriteThatFailsWritesNothing) {
  BackupRig r;
  ASSERT_TRUE(r.ok);
  r.session.settings.readBeforeWrite = true;
  AddFault(r.config, "nak@D");
  ASSERT_TRUE(r.Connect());
  r.keys.script.Push(key::Enter);        // OK in the dialog
  r.link->screens.keys.Push(key::Enter);  // the failure window
  (void)ConfirmOperation(r.session, kOpWriteAll, ScreenState::PocsagMain);
  CloseAllWindows(r.ui);
  ASSERT_FALSE(r.link->screens.notices.empty());
  EXPECT_EQ(r.link->screens.notices[0][0], "FAILED !! Reading data error");
  ASSERT_FALSE(r.link->sink.messages.empty());
  EXPECT_EQ(r.link->sink.messages.back(), "Nothing written: the pager could not be read first.");
  EXPECT_TRUE(r.link->sim.Stored().empty());
  EXPECT_TRUE(r.Backups().empty());
  EXPECT_EQ(r.session.run.writeBackup, "");
  EXPECT_FALSE(r.session.run.readSinceConnect);
}

TEST(TransferBackups, AFailingDirectoryIsShownAndTheWriteGoesOn) {
  BackupRig r;
  ASSERT_TRUE(r.ok);
  std::ofstream(r.tmp.path / "backups") << "a file where the directory should be";
  ASSERT_TRUE(r.Connect());
  r.keys.script.Push(key::Enter);  // OK in the dialog
  r.keys.script.Push(key::Enter);  // the backup's message
  (void)ConfirmOperation(r.session, kOpWriteAll, ScreenState::PocsagMain);
  // The message was on the screen when its key was asked for.
  ASSERT_GE(r.keys.snaps.size(), 2u);
  EXPECT_NE(r.keys.snaps[1].Row(11).find("Backup not written:"), std::string::npos) << r.keys.snaps[1].Row(11);
  EXPECT_EQ(r.link->sim.Stored(), (std::vector<char>{'E', 'N', 'G'}));
  EXPECT_EQ(r.link->sink.messages.back(), "ROM Write completed");
  EXPECT_EQ(r.session.run.writeBackup, "");
}

}  // namespace
}  // namespace korv::test
