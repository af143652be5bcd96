/*
 * Checks the terminal layer from colour conversion to keyboard input and the refusal of unusable
 * terminals. The colour tests call pure functions and compare numbers. The key tests feed raw
 * bytes into a pipe whose read end a TerminalKeys decodes, so a key must be sent before a blocking
 * read asks for it. The last test compiles its own terminfo entries and points the process
 * environment at them while it runs.
 */
#include "platform/terminal.h"
#include "platform/terminal_capabilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

// The two orders differ by swapping bits 0 and 2 while bits 1 and 3 stay: brown 6 (110) becomes 3
// (011), and 9 (1001) becomes 12 (1100).
TEST(TerminalColours, PcOrderBecomesTerminalOrder) {
  // black blue green cyan red magenta brown lightgrey -> black red green yellow blue magenta cyan white
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalColourOf(pc), expected[pc]) << pc;
}

TEST(TerminalColours, EveryCombinationHasItsOwnPairWithinTheTerminalsCount) {
  struct Case {
    ColourDepth depth;
    int fgCount;
    int maxPair;
  };
  for (auto c : {Case{ColourDepth::Eight, 8, 63}, Case{ColourDepth::Sixteen, 16, 127}}) {
    std::set<int> pairs;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < c.fgCount; ++fg) {
        int p = ColourPair(fg, bg, c.depth);
        EXPECT_GE(p, 0);
        EXPECT_LE(p, c.maxPair);
        pairs.insert(p);
      }
    // A set drops duplicates, so the full count proves no two combinations share a pair: 8 x 8 =
    // 64 numbers fill 0..63, and 16 x 8 = 128 fill 0..127.
    EXPECT_EQ(pairs.size(), static_cast<size_t>(c.fgCount * 8));
    EXPECT_EQ(ColourPair(7, 0, c.depth), 0);  // lightgrey on black is the default pair
  }
}

// The low four bits of the attribute are the foreground, bits 4 to 6 the background. With eight
// colours 0x1E (foreground 14, background 1) becomes 14 - 8 = 6 on 1 plus bold.
TEST(TerminalColours, BrightForegroundIsBoldBelowSixteenColours) {
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    CellStyle style;
  };
  for (auto c : {Case{0x07, ColourDepth::Eight, {0, false, false}},
                 Case{0x0F, ColourDepth::Eight, {ColourPair(7, 0, ColourDepth::Eight), true, false}},
                 Case{0x0F, ColourDepth::Sixteen, {ColourPair(15, 0, ColourDepth::Sixteen), false, false}},
                 Case{0x1E, ColourDepth::Eight, {ColourPair(6, 1, ColourDepth::Eight), true, false}},
                 Case{0x30, ColourDepth::Sixteen, {ColourPair(0, 3, ColourDepth::Sixteen), false, false}},
                 Case{0xF0, ColourDepth::Sixteen, {ColourPair(0, 7, ColourDepth::Sixteen), false, false}},  // blink bit
                 Case{0x70, ColourDepth::None, {0, false, true}},
                 Case{0x0F, ColourDepth::None, {0, true, false}},
                 Case{0x07, ColourDepth::None, {0, false, false}}}) {
    // The cast makes a failure print the attribute as a hex number; a uint8_t would print as a
    // character.
    EXPECT_EQ(StyleOf(c.attr, c.depth), c.style) << std::hex << int(c.attr);
  }
}

// Colours alone do not decide: sixteen foregrounds on eight backgrounds take 128 pairs, so 256
// colours with 64 pairs fall back to Eight, and 32 pairs are too few even for that.
TEST(TerminalColours, DepthNeedsEnoughPairs) {
  EXPECT_EQ(DepthFor(true, 256, 65536), ColourDepth::Sixteen);
  EXPECT_EQ(DepthFor(true, 16, 256), ColourDepth::Sixteen);
  EXPECT_EQ(DepthFor(true, 256, 64), ColourDepth::Eight);
  EXPECT_EQ(DepthFor(true, 8, 64), ColourDepth::Eight);
  EXPECT_EQ(DepthFor(true, 8, 32), ColourDepth::None);
  EXPECT_EQ(DepthFor(false, 256, 65536), ColourDepth::None);
}

// Keys read from a pipe standing in for the terminal.
class PipeKeys : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  // A failed ASSERT here leaves only Send, and the calling test goes on.
  void Send(std::string_view bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  int fds[2];
  RealClock clock;
};

TEST_F(PipeKeys, PollGivesNothingAtOnceThenTheKeysInOrder) {
  TerminalKeys keys(fds[0], clock);
  EXPECT_EQ(keys.PollFull(), 0);
  // Five bytes make three keys, since ESC [ A is a single Up. The full code of 'a' is scan code
  // 0x1E above character 0x61.
  Send("a\x1b[A\r");
  EXPECT_EQ(keys.ReadFull(), 0x1E61);
  EXPECT_EQ(keys.ReadFull(), key::Up);
  EXPECT_EQ(keys.GetKey(), key::Enter);
  EXPECT_EQ(keys.PollFull(), 0);
}

TEST_F(PipeKeys, LoneEscIsDeliveredAfterTheQuietTime) {
  TerminalKeys keys(fds[0], clock, 10);
  Send("\x1b");
  EXPECT_EQ(keys.ReadFull(), key::FullEsc);
  Send("\x1b");
  EXPECT_EQ(keys.PollFull(), 0);  // still undecided
  // Twice the 10 ms quiet time given to the constructor, so the held ESC can no longer be the
  // start of a sequence.
  clock.WaitMs(20);
  EXPECT_EQ(keys.PollKey(), key::Esc);
}

// The same reader turns UTF-8 é into the single code page 437 byte 0x82, and あ into the Shift-JIS
// bytes 0x82 0xA0, delivered as two reads. The flag changes after FollowScreen, so it has to be
// looked up later, not remembered.
TEST_F(PipeKeys, TypedTextFollowsTheScreensDoubleByteFlag) {
  TerminalKeys keys(fds[0], clock);
  CellScreen screen;
  keys.FollowScreen(&screen);
  Send("\xc3\xa9");
  EXPECT_EQ(keys.ReadFull(), 0x82);
  screen.doubleByte = true;
  Send("\xe3\x81\x82");
  EXPECT_EQ(keys.ReadFull(), 0x82);
  EXPECT_EQ(keys.ReadFull(), 0xA0);
}

TEST_F(PipeKeys, BeforeWaitRunsBeforeReadingBlocks) {
  TerminalKeys keys(fds[0], clock);
  int calls = 0;
  keys.beforeWait = [&] {
    // The pipe is empty until this runs, so a ReadFull that blocked first would never return. Only
    // the first call sends, however often the hook is called.
    if (++calls == 1) Send("x");
  };
  EXPECT_EQ(keys.ReadFull(), 0x2D78);
  EXPECT_GE(calls, 1);
}

// Terminals that cannot hold the screens are named with what they lack; the usual
// screen terminals pass. Two kinds the system does not ship are described here with tic.
TEST(UnusableTerminal, EachShortcomingIsNamedAndScreenTerminalsPass) {
  test::TempDir dir("korv_terminfo");
  ASSERT_FALSE(dir.path.empty());
  const std::string source = (dir.path / "korv.ti").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before tic
  // reads it. The hc flag marks a hardcopy terminal, gn a generic one.
  std::ofstream(source) << "korv-paper|prints on paper,\n\thc, am, cols#80,\n\tcr=\\r, ind=\\n,\n"
                           "korv-generic|no particular terminal,\n\tgn, am, cols#80,\n\tcr=\\r, ind=\\n,\n";
  const bool compiled = std::system(("tic -x -o " + dir.path.string() + " " + source + " 2>/dev/null").c_str()) == 0;
  ASSERT_TRUE(compiled) << "tic could not describe the test terminals";
  // The ncurses library looks here first and still falls back to the system's entries, so xterm
  // and the others are found too.
  ASSERT_EQ(setenv("TERMINFO", dir.path.c_str(), 1), 0);
  struct Case {
    const char* term;
    std::string reason;
  };
  // An empty reason means the terminal is usable. A generic entry gets the same text as a missing
  // one, and an empty TERM the same as an unset one.
  const Case cases[] = {
      {"xterm", ""},
      {"xterm-256color", ""},
      {"linux", ""},
      {"vt100", ""},
      {"screen", ""},
      {"tmux-256color", ""},
      {"dumb", "the terminal type 'dumb' (TERM) has no cursor addressing, so the screens cannot be drawn (use e.g. xterm)"},
      {"korv-paper", "the terminal type 'korv-paper' (TERM) is a hardcopy terminal: it has no screen to draw on"},
      {"korv-generic", "the terminal type 'korv-generic' (TERM) is not known here: terminfo has no usable entry for it"},
      {"korv-no-such-terminal",
       "the terminal type 'korv-no-such-terminal' (TERM) is not known here: terminfo has no usable entry for it"},
      {"", "TERM is not set, so the kind of terminal is not known (e.g. TERM=xterm)"},
      {nullptr, "TERM is not set, so the kind of terminal is not known (e.g. TERM=xterm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    EXPECT_EQ(UnusableTerminalReason(c.term), c.reason);
  }
  // The environment belongs to the whole process, so later tests would otherwise keep looking in
  // this directory.
  unsetenv("TERMINFO");
}

}  // namespace
}  // namespace korv
