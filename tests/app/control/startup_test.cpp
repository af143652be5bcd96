#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/control/main_loop.h"
#include "app/control/startup.h"
#include "app/kit/exit.h"
#include "model/rommap/reader.h"
#include "tests/app/control/control_test_support.h"
#include "tests/support/fifo_bound.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::SessionFixture;

struct RecordingPresenter : Presenter {
  std::vector<CellScreen> frames;
  void Present(const CellScreen& s) override { frames.push_back(s); }
};

struct StartupFixture : SessionFixture {
  test::TempDir tmp{"korv_startup"};
  std::string dir = tmp.path.string();
  RecordingPresenter presenter;
  StartupFixture() {
    s.run.startDirectory = dir;
    ui.presenter = &presenter;
  }
  void File(const std::string& name, const std::string& text = "") { std::ofstream(dir + "/" + name) << text; }
  // Runs the program until it ends; the status of the orderly exit.
  int Run() {
    try {
      RunProgram(s, 80, 25);
    } catch (const ProgramExit& e) {
      return e.status;
    }
  }
};

bool HasRowText(const CellScreen& s, std::string_view text) {
  for (int y = 0; y < kScreenRows; ++y)
    if (s.Row(y).find(text) != std::string::npos) return true;
  return false;
}

TEST(Startup, TitleForTwoSecondsThenPickerThenQuit) {
  StartupFixture f;
  f.File("A.ROM");
  f.File("b.rom");
  f.File("readme.txt");
  f.Keys({key::Esc, key::Esc, key::Enter});  // list -> name field -> picker gives up -> Quit OK
  EXPECT_EQ(f.Run(), 0);

  ASSERT_FALSE(f.presenter.frames.empty());
  const CellScreen& title = f.presenter.frames.front();
  EXPECT_EQ(title.Row(11, 33, 9), "KORVANDEL");
  EXPECT_EQ(title.At(15, 8).ch, 0xC9);
  EXPECT_EQ(title.cursor, CursorShape::Hidden);
  EXPECT_EQ(f.clock.NowMs(), 2000u);

  const CellScreen& picker = f.keys.snaps.at(0);
  EXPECT_TRUE(HasRowText(picker, "A.ROM"));
  EXPECT_TRUE(HasRowText(picker, "b.rom"));
  EXPECT_FALSE(HasRowText(picker, "readme.txt"));
  EXPECT_FALSE(HasRowText(picker, "KORVANDEL"));  // the work area was cleared
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(2), "   OK    CANCEL "));

  EXPECT_TRUE(f.ui.windows.empty());
  EXPECT_EQ(f.screen.cursor, CursorShape::Underline);
  EXPECT_EQ(f.screen.Row(11), std::string(80, ' '));
}

TEST(Startup, DecliningTheQuitPromptReturnsToThePicker) {
  StartupFixture f;
  f.File("A.ROM");
  f.Keys({key::Esc, key::Esc, key::Right, key::Enter, key::Esc, key::Esc, key::Enter});
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(4), "A.ROM"));
  EXPECT_TRUE(f.keys.script.Empty());
}

TEST(Startup, AMapThatFailsToLoadIsReportedThenQuitPrompt) {
  StartupFixture f;
  f.File("A.ROM", "not a rom map\n");
  // Row 1 is A.ROM (after ".."): Enter loads it, Enter closes the reader's message.
  f.Keys({key::Down, key::Enter, key::Enter, key::Enter});
  EXPECT_EQ(f.Run(), 0);
  const CellScreen& message = f.keys.snaps.at(2);
  EXPECT_EQ(message.At((76 - 20) / 2, 9).attr, attr::Message);
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(3), " Quit "));
  EXPECT_TRUE(f.s.run.romMapPath.empty());
}

// A FIFO chosen in the picker as the ROM map is refused at once with its reason (it
// would wait for a writer forever), and the picker's way out is offered as for any map
// that does not load.
TEST(Startup, AFifoChosenAsTheMapIsRefusedWithItsReason) {
  StartupFixture f;
  const test::Fifo fifo(f.dir + "/PIPE.ROM");
  ASSERT_TRUE(fifo.made);
  f.Keys({key::Down, key::Enter, key::Enter, key::Enter});  // PIPE.ROM, its message, Quit OK
  const auto status = test::WithinBound(fifo, [&] { return f.Run(); });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  ASSERT_GE(f.keys.snaps.size(), 3u);
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(0), "PIPE.ROM"));  // the picker lists it
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(2), "CanNot File Open:" + fifo.path + ": is a FIFO"));
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(3), " Quit "));
  EXPECT_TRUE(f.s.run.romMapPath.empty());
}

// A cut-off map, one without a part every map needs and one with a number beyond its
// field: the reader's message in the box, then the Quit prompt, and nothing loaded.
TEST(Startup, AnIncompleteMapIsRefusedWithItsMessage) {
  auto stored = [](std::string plain) {
    ScrambleLine(plain);
    return plain;
  };
  std::ifstream sample(std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM", std::ios::binary);
  const std::string kestrel{std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>()};
  ASSERT_GT(kestrel.size(), 500u);
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {kestrel.substr(0, 500), "No Description of ROM_MAP Section"},
      {stored("[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_MAP]\n0x10:A\n"), "No Description of ROM_AREA"},
      {stored("[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[ROM_AREA]\nROM_AREA:0x000,0xFFFFFFFFFFFFFFFFFFFF\n[ROM_MAP]\n0x10:A\n"),
       "Line:'4' Rom Map[rom_area]:Grammer Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    StartupFixture f;
    f.File("A.ROM", c.bytes);
    f.Keys({key::Down, key::Enter, key::Enter, key::Enter});  // pick A.ROM, close the message, Quit OK
    EXPECT_EQ(f.Run(), 0);
    EXPECT_TRUE(HasRowText(f.keys.snaps.at(2), c.message));
    EXPECT_TRUE(HasRowText(f.keys.snaps.at(3), " Quit "));
    EXPECT_TRUE(f.s.run.romMapPath.empty());
  }
}

TEST(Startup, SampleMapLoadsThenAPortThatCannotOpenEnds) {
  for (int portIndex : {0, 3}) {  // a device that is not there, and -C4 that has none
    StartupFixture f;
    fs::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/OSPREY.ROM", f.dir + "/OSPREY.ROM");
    f.s.settings.ports[0] = f.dir + "/no-such-device";
    f.s.options.portIndex = portIndex;
    f.Keys({key::Down, key::Enter, key::Enter});  // pick the map, close " Memory Empty (Rs Buffer)"
    try {
      RunProgram(f.s, 80, 25);
      FAIL() << "no exit";
    } catch (const PortOpenExit& e) {
      EXPECT_EQ(e.status, 1);  // a failure, not a success
    }
    EXPECT_EQ(f.s.run.romMapPath, f.dir + "/OSPREY.ROM");
    EXPECT_NE(f.s.map.protocol, kProtocolNone);
    EXPECT_TRUE(HasRowText(f.keys.snaps.at(2), "Memory Empty (Rs Buffer)"));
    EXPECT_TRUE(f.ui.windows.empty());
  }
}

TEST(Startup, MissingFileCannotBeOpened) {
  StartupFixture f;
  f.Keys({key::Enter});
  EXPECT_EQ(LoadModelFile(f.s, f.dir + "/GONE.ROM"), MapLoad::Failed);
  EXPECT_TRUE(HasRowText(f.keys.snaps.at(0), "CanNot File Open:" + f.dir + "/GONE.ROM"));
}

TEST(Startup, ScreenSetUpAndDoubleByteSelector) {
  struct Case {
    int textMode;
    const char* lang;
    bool doubleByte;
  };
  for (const Case& c : {Case{1, "ja_JP.UTF-8", false}, Case{2, "C", true}, Case{0, "ja_JP.UTF-8", true},
                        Case{0, "de_DE.UTF-8", false}}) {
    SessionFixture f;
    ::setenv("LC_ALL", c.lang, 1);
    PutText(f.ui, "junk", 3, 3, 0x1F);
    f.s.options.textMode = c.textMode;
    PrepareScreen(f.s, 80, 25);
    EXPECT_EQ(f.s.run.doubleByteText, c.doubleByte) << c.textMode << c.lang;
    EXPECT_EQ(f.ui.doubleByte, c.doubleByte);
    EXPECT_EQ(f.screen.doubleByte, c.doubleByte);
    EXPECT_EQ(f.screen.cursor, CursorShape::Hidden);
    EXPECT_EQ(f.screen.At(3, 3), (Cell{' ', 0x00}));
  }
  ::unsetenv("LC_ALL");
}

TEST(Startup, TooSmallTerminalEndsBeforeTheTitle) {
  StartupFixture f;
  try {
    RunProgram(f.s, 80, 24);
    FAIL() << "started on a small terminal";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_TRUE(f.presenter.frames.empty());
  EXPECT_EQ(f.clock.NowMs(), 0u);
}

TEST(Startup, ExtraFlagsAfterLoading) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> extra;  // key, value text
    int multiGroup;
    bool exceptionCpu, receiptPart;
  };
  const std::vector<Case> cases = {
      {{{"MULTI_GROUP", "10"}, {"EXCEPTION_CPU", ""}}, 1, true, false},
      {{{"MULTI_GROUP", "0"}, {"MULTI_GROUP", "1"}}, 0, false, false},  // the first one counts
      {{{"MULTI_GROUPS", "1"}, {"RECEIPT_PART", "x"}}, 0, false, true},
      {{}, 0, false, false},
  };
  for (const Case& c : cases) {
    SessionFixture f;
    for (const auto& [key, value] : c.extra) {
      FunctionEntry e;
      e.key = key;
      e.value = value;
      f.map->sections[0].entries.push_back(e);
    }
    RunStartChecks(f.s);
    EXPECT_EQ(f.s.run.multiGroup, c.multiGroup);
    EXPECT_EQ(f.s.run.hasExceptionCpu, c.exceptionCpu);
    EXPECT_EQ(f.s.run.hasReceiptPart, c.receiptPart);
  }
}

}  // namespace
}  // namespace korv
