/*
 * Drives the two ways out of the program against a simulated screen: the Quit prompt, fed by
 * scripted keys, and the exit routine called directly. Leaving is an exception, ProgramExit, so a
 * test can catch it and then look at what the exit left in the window stack, the screen, the
 * cursor and the serial port. A declined prompt returns normally instead and must leave the screen
 * as it found it.
 */
#include <gtest/gtest.h>

#include "app/kit/exit.h"
#include "link/line/link.h"
#include "link/line/serial.h"
#include "tests/app/control/control_test_support.h"

namespace korv {
namespace {

using test::SessionFixture;

TEST(QuitPrompt, DrawsTheBoxWithOkSelected) {
  SessionFixture f;
  f.Keys({key::Esc});
  QuitPrompt(f.s);
  // The first snapshot is used because Esc has already taken the box down when QuitPrompt returns.
  const CellScreen& s = f.keys.snaps.at(0);
  // 0xC9 and 0xBC are the top left and bottom right double-line corners, so the box spans columns
  // 20..37. That leaves 16 cells inside, eight for each button: OK in 21..28, CANCEL in 29..36.
  EXPECT_EQ(s.At(20, 10).ch, 0xC9);
  EXPECT_EQ(s.At(37, 12).ch, 0xBC);
  EXPECT_EQ(s.Row(10, 26, 6), " Quit ");
  EXPECT_EQ(s.Row(11, 21, 16), "   OK    CANCEL ");
  EXPECT_EQ(s.At(21, 11).attr, attr::Normal);
  EXPECT_EQ(s.At(28, 11).attr, attr::Normal);
  EXPECT_EQ(s.At(29, 11).attr, attr::List);
  EXPECT_EQ(s.At(36, 11).attr, attr::List);
}

TEST(QuitPrompt, DecliningRestoresTheScreen) {
  struct Case {
    std::vector<uint16_t> keys;
  };
  for (const Case& c : {Case{{key::Esc}}, Case{{key::Right, key::Enter}}, Case{{key::Right, 'x', key::F1, key::Esc}},
                        Case{{key::Left, key::Right, key::Right, key::Enter}}}) {
    SessionFixture f;
    // These 16 characters fill columns 20..35 of row 11, all under the box, so a faulty restore
    // shows.
    PutText(f.ui, "under the prompt", 20, 11, 0x1E);
    const CellScreen before = f.screen;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    QuitPrompt(f.s);
    EXPECT_EQ(f.screen.cells, before.cells);
    // An empty script proves that 'x' and F1 did not close the prompt, as Esc would then be left
    // over.
    EXPECT_TRUE(f.keys.script.Empty());
  }
}

TEST(QuitPrompt, OkEndsTheProgramThroughTheOrderlyExit) {
  for (const std::vector<uint16_t>& keys : {std::vector<uint16_t>{key::Enter},
                                            std::vector<uint16_t>{key::Right, key::Left, key::Enter}}) {
    SessionFixture f;
    OpenWindow(f.ui, 15, 8, 50, 11, attr::Normal);  // the title stays under everything
    HideCursor(f.ui);
    for (uint16_t k : keys) f.keys.script.Push(k);
    try {
      QuitPrompt(f.s);
      FAIL() << "the prompt returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.ui.saveUsed, 0u);
    EXPECT_EQ(f.screen.cursor, CursorShape::Underline);
    for (int y = 0; y < kScreenRows; ++y) EXPECT_EQ(f.screen.Row(y), std::string(kScreenCols, ' '));
    EXPECT_EQ(f.screen.At(40, 12).attr, attr::Normal);
  }
}

TEST(ExitProgram, WithoutALinkClosesWindowsAndClears) {
  SessionFixture f;
  for (int i = 0; i < 5; ++i) OpenWindow(f.ui, i, i, 10, 5, attr::Popup);
  EXPECT_THROW(ExitProgram(f.s), ProgramExit);
  EXPECT_TRUE(f.ui.windows.empty());
  EXPECT_TRUE(f.s.run.exiting);
  EXPECT_EQ(f.screen.Row(2), std::string(kScreenCols, ' '));
}

// A line that takes every byte and never answers.
struct SilentLine : ByteLine {
  // Points at a flag of the test, which can still be read after the line is destroyed.
  bool* closed;
  explicit SilentLine(bool* c) : closed(c) {}
  ~SilentLine() override { *closed = true; }
  bool Configure(const PortSettings&, std::string*) override { return true; }
  void SetModemControl(bool, bool) override {}
  size_t Read(uint8_t*, size_t) override { return 0; }
  bool Write(uint8_t) override { return true; }
  void WaitReadable(uint32_t) override {}
  void Purge() override {}
};

TEST(ExitProgram, ClosesAnOpenPort) {
  SessionFixture f;
  // Declared before the port, because the line's destructor writes to it.
  bool lineClosed = false;
  SerialPort port(f.clock, [&](int, std::string*) { return std::make_unique<SilentLine>(&lineClosed); });
  PagerLink link(port, f.clock, f.s.sink, f.s.settings);
  ASSERT_EQ(OpenLink(link, PortSettings{9600, 1, kParityNone, 8}), LinkOpenResult::Opened);
  f.s.link = &link;
  EXPECT_THROW(ExitProgram(f.s), ProgramExit);
  EXPECT_FALSE(port.open);
  EXPECT_TRUE(lineClosed);
}

}  // namespace
}  // namespace korv
