#include "datafile/save_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "control/session.h"
#include "datafile/datafile_test_support.h"
#include "platform/clock.h"
#include "ui/ui_test_support.h"

namespace korv {
namespace {

struct SaveDialog : test::UiFixture, ::testing::Test {
  VirtualClock clock;
  Session session{ui, clock};
  RomMap map = test::PocsagModel();
  CodecTables codec;
  test::ScratchDir dir;
  std::string oldCwd;

  SaveDialog() {
    session.map = &map;
    session.codec = &codec;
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
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), 1);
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
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sub" / "Y.DAT"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "SUB"));
}

TEST_F(SaveDialog, EscSavesNothing) {
  Keys({key::Esc});
  EXPECT_EQ(SaveDataFileDialog(session, nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  EXPECT_EQ(WindowCount(ui), 0);
}

}  // namespace
}  // namespace korv
