// The FLEX job in a real terminal: korvandel in tmux, talking to pagersim over a
// pseudo-terminal. Read, change capcodes, phase, group, frame and BSC on the screens,
// Write-All, leave; then the pager's memory is checked byte for byte against words and
// fields worked out here from the maps' layouts and the capcode arithmetic alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/support/pager_job.h"

namespace korv::test {
namespace {

using namespace std::chrono_literals;
using K = TermStep;

// FLEX address words, as the capcode arithmetic defines them.
uint32_t ShortWord(uint32_t capcode) { return capcode + 32768; }
std::pair<uint32_t, uint32_t> LongWords(uint32_t capcode) {
  const uint32_t t = capcode - 2068481;
  return {t % 32768 + 1, 2097151 - t / 32768};
}
// A 21-bit word in three bytes, least significant first.
void PutWord3(PagerImage& image, int at, uint32_t w) {
  for (int i = 0; i < 3; ++i) image[static_cast<size_t>(at + i)] = static_cast<uint8_t>(w >> (8 * i));
}
// A field of bits lo..hi of one byte.
void PutField(PagerImage& image, int at, int lo, int hi, unsigned v) {
  const unsigned mask = ((1u << (hi - lo + 1)) - 1) << lo;
  uint8_t& b = image[static_cast<size_t>(at)];
  b = static_cast<uint8_t>((b & ~mask) | ((v << lo) & mask));
}
int PhaseOf(uint32_t v) { return static_cast<int>((v >> 2) & 3) + 1; }
int FrameOf(uint32_t v) { return static_cast<int>((v >> 4) & 127); }

// OSPREY, four slots without long capcode room: Capcode 2 takes the long capcode
// 123456789, Capcode 3 becomes its partner, and the pair goes to phase C.
TEST(EndToEnd, FlexLongCapcodePairAndPhase) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(LongWords(123456789), std::make_pair(15637u, 2093447u)) << "worked by hand";
  ASSERT_EQ(PhaseOf(123456789), 2) << "phase B before the chooser";
  PagerJob job("OSPREY.ROM", "OS-10");
  ASSERT_TRUE(job.started);
  ASSERT_TRUE(ReadThePager(job, "OSPREY.ROM", "OS-10"));
  ASSERT_TRUE(Play(job.term, {
      {K::Keys, "Enter", " Capcode 2     0001234583"},
      {K::Keys, "", "Frame_data"},
      {K::Keys, "Down Enter", "  Edit Data   No Function "},
      {K::Keys, "Enter", "Data(0000000001~1075843072):"},
      {K::Type, "123456789", ""},
      {K::Keys, "Enter", " Capcode 2     0123456789     L       B "},
      {K::Keys, "", " Capcode 3     -----------    L       B "},
      // The phase chooser on the pair: B is current, one Right gives C.
      {K::Keys, "Right Enter", " None    A      B      C      D    A N Y  "},
      {K::Keys, "Right Enter", " Capcode 2     0123456789     L       C "},
      {K::Keys, "", " Capcode 3     -----------    L       C "},
  }));
  WriteAllAndLeave(job, "[FLEX MODE]");

  // OSPREY: CAP1..CAP4 at 0x000, 0x003, 0x006, 0x009; TYPE1..TYPE4 bits 7..4 of 0x00C
  // (1 on a pair's first slot); phase fields bits 5..7 and 2..4 of 0x00D (slots 1, 2) and
  // 0x00E (slots 3, 4); the checksum closes the function area at 0x07F.
  PagerImage want = job.start;
  PutWord3(want, 0x000, ShortWord(1234567));
  PutWord3(want, 0x003, 15637);
  PutWord3(want, 0x006, 2093447);
  PutWord3(want, 0x009, 0);
  PutField(want, 0x00C, 4, 7, 0b0100);
  PutField(want, 0x00D, 5, 7, PhaseOf(1234567));
  PutField(want, 0x00D, 2, 4, 3);
  PutField(want, 0x00E, 5, 7, 3);
  PutField(want, 0x00E, 2, 4, 0);
  PutField(want, 0x00F, 0, 6, FrameOf(1234567));
  PutChecksum(want, 0x07F);
  ExpectImage(job.Saved(), want);
}

// MERLIN, sixteen-slot table: Capcode 2 goes to group 2nd, Capcode 1 gets frame 77 (which
// Capcode 3, also in group 1st, takes too), group 2nd gets BSC 6.
TEST(EndToEnd, FlexGroupFrameAndBsc) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  PagerJob job("MERLIN.ROM", "MX-1");
  ASSERT_TRUE(job.started);
  ASSERT_TRUE(ReadThePager(job, "MERLIN.ROM", "MX-1"));
  ASSERT_TRUE(Play(job.term, {
      {K::Keys, "Enter", " Capcode 2      1st     0001234583"},
      {K::Keys, "Down Enter", "   1st      2nd     Multi  "},
      {K::Keys, "Right Enter", "  Edit Data   No Function "},
      {K::Keys, "Enter", "Data(0000000001~1075843072):"},
      {K::Keys, "Enter", "Address Display"},
      {K::Keys, "Enter", " Capcode 2      2nd     0001234583"},
      // Capcode 1's Frame cell.
      {K::Keys, "Up Right Right Right Enter", "Data(000~127):"},
      {K::Type, "77", ""},
      {K::Keys, "Enter", "077"},
      // Tab: through the frequency panel to the groups' BSC, the second group, 6.
      {K::Keys, "Tab", ""},
      {K::Keys, "Tab Down Enter", "Data(0~7):"},
      {K::Type, "6", ""},
      {K::Keys, "Enter Tab", "2nd        6"},
  }));
  std::string screen;
  EXPECT_TRUE(job.term.WaitFor(" Capcode 1      1st     0001234567", &screen)) << screen;
  WriteAllAndLeave(job, "[FLEX MODE]");

  // MERLIN: per slot k, byte 0x028 + 2k holds the frame in bits 0..6, byte 0x029 + 2k the
  // group in bits 3..4 and the BSC in bits 0..2; the function area closes at 0x0FF.
  PagerImage want = job.start;
  PutField(want, 0x028, 0, 6, 77);
  PutField(want, 0x02A, 0, 6, FrameOf(1234583));
  PutField(want, 0x02B, 3, 4, 1);
  PutField(want, 0x02B, 0, 2, 6);
  PutField(want, 0x02C, 0, 6, 77);
  PutChecksum(want, 0x0FF);
  ExpectImage(job.Saved(), want);
  EXPECT_EQ(job.start[0x02C] & 0x7F, 0) << "Capcode 3 started in frame 0";
}

}  // namespace
}  // namespace korv::test
