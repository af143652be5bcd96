/*
 * Checks the two directions of terminal traffic: PC text attributes turned into terminal colours
 * and styles, and incoming bytes turned into key codes. The colour tests call pure functions and
 * compare with tables. The key tests write bytes into a pipe whose read end TerminalKeys reads, so
 * what was sent beforehand decides whether a read returns or waits.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

namespace korv {
namespace {

TEST(TerminalColours, PcOrderBecomesTerminalOrder) {
  // black blue green cyan red magenta brown lightgrey -> black red green yellow blue magenta cyan white
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two orders differ by swapping bits 0 and 2, red and blue: 1 becomes 4, 3 becomes 6. Bit 3,
  // brightness, stays, so 9 becomes 12.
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
    // The set drops duplicates, so reaching 8 * 8 = 64 or 16 * 8 = 128 entries proves that no two
    // combinations share a pair.
    EXPECT_EQ(pairs.size(), static_cast<size_t>(c.fgCount * 8));
    EXPECT_EQ(ColourPair(7, 0, c.depth), 0);  // lightgrey on black is the default pair
  }
}

TEST(TerminalColours, BrightForegroundIsBoldBelowSixteenColours) {
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    CellStyle style;
  };
  // The low four bits are the foreground and the next three the background: 0x1E is 14 on 1, which
  // with eight colours becomes 6 on 1 plus bold.
  for (auto c : {Case{0x07, ColourDepth::Eight, {0, false, false}},
                 Case{0x0F, ColourDepth::Eight, {ColourPair(7, 0, ColourDepth::Eight), true, false}},
                 Case{0x0F, ColourDepth::Sixteen, {ColourPair(15, 0, ColourDepth::Sixteen), false, false}},
                 Case{0x1E, ColourDepth::Eight, {ColourPair(6, 1, ColourDepth::Eight), true, false}},
                 Case{0x30, ColourDepth::Sixteen, {ColourPair(0, 3, ColourDepth::Sixteen), false, false}},
                 Case{0xF0, ColourDepth::Sixteen, {ColourPair(0, 7, ColourDepth::Sixteen), false, false}},  // blink bit
                 Case{0x70, ColourDepth::None, {0, false, true}},
                 Case{0x0F, ColourDepth::None, {0, true, false}},
                 Case{0x07, ColourDepth::None, {0, false, false}}}) {
    EXPECT_EQ(StyleOf(c.attr, c.depth), c.style) << std::hex << int(c.attr);
  }
}

// Sixteen colours use pairs up to 127, so 64 pairs are too few even with 256 colours, and the
// depth drops to Eight.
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
  void Send(std::string_view bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // fds[0] is the read end given to TerminalKeys, fds[1] the end that Send writes to.
  int fds[2];
  RealClock clock;
};

TEST_F(PipeKeys, PollGivesNothingAtOnceThenTheKeysInOrder) {
  TerminalKeys keys(fds[0], clock);
  EXPECT_EQ(keys.PollFull(), 0);
  Send("a\x1b[A\r");
  // A full key has the character in its low byte, here 0x61 for 'a', and a scan code above it.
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
  // Outlasts the 10 ms quiet time given to the constructor; until then the Esc could still begin a
  // sequence.
  clock.WaitMs(20);
  EXPECT_EQ(keys.PollKey(), key::Esc);
}

TEST_F(PipeKeys, TypedTextFollowsTheScreensDoubleByteFlag) {
  TerminalKeys keys(fds[0], clock);
  CellScreen screen;
  keys.FollowScreen(&screen);
  Send("\xc3\xa9");
  // U+00E9 is the single byte 0x82 in code page 437. With the flag set, U+3042 becomes the
  // Shift-JIS bytes 0x82 0xA0, delivered as two keys.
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
    // The pipe is empty at first, so without this send ReadFull would block for good. Only the
    // first call sends, as the hook may run more than once.
    if (++calls == 1) Send("x");
  };
  EXPECT_EQ(keys.ReadFull(), 0x2D78);
  EXPECT_GE(calls, 1);
}

}  // namespace
}  // namespace korv
