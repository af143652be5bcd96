#include "app/files/save_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/kit/session.h"
#include "platform/clock.h"
#include "tests/model/datafile/datafile_test_support.h"
#include "tests/support/fifo_bound.h"
#include "tests/ui/ui_test_support.h"

namespace korv {
namespace {

struct SaveDialog : test::UiFixture, ::testing::Test {
  VirtualClock clock;
  RomMap map = test::PocsagModel();
  RomImage image;
  CodecTables codec;
  Session session{ui, clock, map, image, codec};
  test::ScratchDir dir;
  std::string oldCwd;

  SaveDialog() {
    session.run.modelName = "PG-100 (A)";
    char buf[4096];
    oldCwd = getcwd(buf, sizeof buf) ? buf : "";
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
  }
  ~SaveDialog() override { EXPECT_EQ(chdir(oldCwd.c_str()), 0); }
};

TEST_F(SaveDialog, OffersTheCurrentDirectoryAndSavesTheTypedName) {
  keys.script.PushText("x.dat");
  Keys({key::Enter, key::Enter});  // the field, then the "Successful" box
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), DataFileResult::Done);
  const CellScreen& s = keys.snaps.front();
  EXPECT_EQ(s.Row(4, 22, 15), "Enter file name");
  EXPECT_EQ(s.Row(5, 22, 37), "Including pathname in input parameter");
  EXPECT_EQ(s.At(20, 3).attr, attr::Popup);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "X.DAT"));  // the field upper-cases what is typed
  EXPECT_EQ(test::PlainOf(test::ScratchDir::Read(dir.File("X.DAT"))).substr(0, 8), "[SYSTEM]");
  EXPECT_EQ(WindowCount(ui), 0);
}

TEST_F(SaveDialog, UpperCasedPathFindsItsLowerCaseDirectory) {
  std::filesystem::create_directory(dir.path / "sub");
  keys.script.PushText("sub/y.dat");  // shown and kept as SUB/Y.DAT
  Keys({key::Enter, key::Enter});
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), DataFileResult::Done);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sub" / "Y.DAT"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "SUB"));
}

// A working directory far longer than the 34-cell field: the field scrolls over the
// whole path, every typed character is kept, and the file lands in that directory.
TEST_F(SaveDialog, LongWorkingDirectoryKeepsEveryCharacter) {
  std::filesystem::path deep = dir.path;
  while (deep.string().size() + 1 + 40 < 200) deep /= std::string(40, 'd');
  deep /= std::string(200 - deep.string().size() - 1, 'e');
  ASSERT_EQ(deep.string().size(), 200u);
  std::filesystem::create_directories(deep);
  ASSERT_EQ(chdir(deep.c_str()), 0);
  keys.script.PushText("pager-one.dat");
  Keys({key::Enter, key::Enter});
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), DataFileResult::Done);
  EXPECT_TRUE(std::filesystem::exists(deep / "PAGER-ONE.DAT"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(deep), {}), 1);
  // While typing, the field shows the end of the path with the cursor after it.
  const size_t afterTyping = 1 + std::string("pager-one.dat").size();  // snaps: the first key, then one per key
  ASSERT_GT(keys.snaps.size(), afterTyping);
  const CellScreen& s = keys.snaps[afterTyping - 1];
  const std::string full = deep.string() + "/PAGER-ONE.DAT";
  EXPECT_EQ(s.Row(6, 22, 33), full.substr(full.size() - 33));
  EXPECT_EQ(s.cursorX, 22 + 33);
}

// A file that cannot be made or read: "Cannot open input file." and "HIT ANY KEY !" in
// the window at column 20, row 19, 40 wide, 5 high (the load's 4 and a line for the
// system's reason), until a key; no message box.
TEST_F(SaveDialog, CannotOpenInputFileWindow) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "load");
    keys.snaps.clear();
    DataFileResult r = DataFileResult::CannotOpen;
    if (save) {
      keys.script.PushText("nodir/x.dat");
      Keys({key::Enter, 'q'});
      r = SaveDataFileDialog(session, nullptr);
    } else {
      Keys({'q'});
      r = LoadDataFileDialog(session, dir.File("missing.dat"), nullptr);
    }
    EXPECT_EQ(r, DataFileResult::Stopped);
    const CellScreen& s = keys.snaps.back();  // while the window waits for its key
    const int height = 5;
    EXPECT_EQ(s.Row(20, 22, 23), "Cannot open input file.");
    EXPECT_EQ(s.Row(21, 22, 13), "HIT ANY KEY !");
    EXPECT_EQ(s.At(20, 19).attr, attr::Popup);
    EXPECT_EQ(s.At(59, 19 + height - 1).attr, attr::Popup);
    EXPECT_NE(s.At(20, 19 + height).attr, attr::Popup) << "no taller than " << height;
    EXPECT_NE(s.At(60, 19).attr, attr::Popup) << "no wider than 40";
    for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(s.Row(row).find("O.K."), std::string::npos) << row;
    EXPECT_TRUE(keys.script.Empty());
    EXPECT_EQ(WindowCount(ui), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// Under "Cannot open input file.", the save's window says what the system said: a
// missing directory, a file in its way, a directory the user may not write.
TEST_F(SaveDialog, AFailedSaveShowsTheSystemsReasonOnItsThirdLine) {
  std::ofstream(dir.File("plain")) << "x";
  std::filesystem::create_directory(dir.File("locked"));
  chmod(dir.File("locked").c_str(), 0500);
  struct Case {
    const char* typed;
    const char* reason;
  };
  std::vector<Case> cases = {{"nodir/x.dat", "No such file or directory"}, {"plain/x.dat", "Not a directory"}};
  if (geteuid() != 0) cases.push_back({"locked/x.dat", "Permission denied"});  // root writes anywhere
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    keys.snaps.clear();
    keys.script.PushText(c.typed);
    Keys({key::Enter, 'q'});
    EXPECT_EQ(SaveDataFileDialog(session, nullptr), DataFileResult::Stopped);
    const CellScreen& s = keys.snaps.back();
    EXPECT_EQ(s.Row(20, 22, 23), "Cannot open input file.");
    EXPECT_EQ(s.Row(21, 22, 13), "HIT ANY KEY !");
    EXPECT_EQ(s.Row(22, 22, static_cast<int>(std::strlen(c.reason))), c.reason);
    EXPECT_EQ(s.At(22, 22).attr, attr::Popup);
    EXPECT_EQ(WindowCount(ui), 0);
  }
  chmod(dir.File("locked").c_str(), 0700);
}

// Under "Cannot open input file.", the load's window says why, for a file that is not
// there and for what is no regular file: a FIFO (which would keep the load waiting for
// a writer forever), a directory, a device.
TEST_F(SaveDialog, AFailedLoadShowsTheSystemsReasonOnItsThirdLine) {
  const test::Fifo fifo(dir.path / "pipe.dat");
  ASSERT_TRUE(fifo.made);
  std::filesystem::create_directory(dir.path / "sub.dat");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir.File("missing.dat"), "No such file or directory"},
      {fifo.path, "is a FIFO, not a regular file"},
      {dir.File("sub.dat"), "is a directory, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    keys.snaps.clear();
    Keys({'q'});
    const auto r = test::WithinBound(fifo, [&] { return LoadDataFileDialog(session, c.path, nullptr); });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, DataFileResult::Stopped);
    ASSERT_FALSE(keys.snaps.empty());
    const CellScreen& s = keys.snaps.back();
    EXPECT_EQ(s.Row(20, 22, 23), "Cannot open input file.");
    EXPECT_EQ(s.Row(21, 22, 13), "HIT ANY KEY !");
    EXPECT_EQ(s.Row(22, 22, static_cast<int>(std::strlen(c.reason))), c.reason);
    EXPECT_EQ(WindowCount(ui), 0);
  }
}

TEST_F(SaveDialog, EscSavesNothing) {
  Keys({key::Esc});
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), DataFileResult::Stopped);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  EXPECT_EQ(WindowCount(ui), 0);
}

}  // namespace
}  // namespace korv
