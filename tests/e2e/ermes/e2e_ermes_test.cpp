// The ERMES job in a real terminal: korvandel in tmux, talking to pagersim over a
// pseudo-terminal. Read, change addresses under the batch rules, Write-All, leave; then
// the pager's memory is checked byte for byte against values worked out here from the
// maps' layouts alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pager_job.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using K = TermStep;
using Image = PagerImage;

void PutWord(Image& image, int at, uint32_t w) {
  for (int i = 0; i < 4; ++i) image[static_cast<size_t>(at + i)] = static_cast<uint8_t>(w >> (24 - 8 * i));
}

// The function area 0x000..0x0FF sums to 0 with its last byte.
void PutChecksum(Image& image) { korv::test::PutChecksum(image, 0xFF); }

using ErmesJob = PagerJob;
void WriteAllAndLeave(const ErmesJob& job) { korv::test::WriteAllAndLeave(job, "[ERMES MODE]"); }

// PLOVER, shown in the TOKYO form: the basic address 12345 (shown 0048d14) becomes 12346
// (typed as 48d18), which moves the second address 22345 into batch 6 as well.
TEST(EndToEnd, ErmesSecondAddressFollowsTheBasicOne) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ErmesJob job("PLOVER.ROM", "PL-5", "-H:TOKYO");
  ASSERT_TRUE(job.started);
  ASSERT_TRUE(ReadThePager(job, "PLOVER.ROM", "PL-5"));
  ASSERT_TRUE(Play(job.term, {
      {K::Keys, "Enter", "Basic addres  0048d14"},
      {K::Keys, "Enter", "Edit Data"},
      {K::Keys, "Enter", "Data(000000~fffffc)[HEX]:"},
      // Not four times an address: refused.
      {K::Type, "48d15", ""},
      {K::Keys, "Enter", "Input ID Error !!"},
      {K::Keys, "Enter", "Data(000000~fffffc)[HEX]:"},
      {K::Type, "48d18", ""},
      {K::Keys, "Enter", "because Basic Address was changed."},
      {K::Keys, "Enter", "Second addre  0088d18"},
      {K::Keys, "", "Basic addres  0048d18"},
  }));
  WriteAllAndLeave(job);

  // PLOVER: ADR1 at 0x000, ADR2 at 0x004, each the address as it stands; the batch
  // field BAT_H..BAT_L is bits 3..0 of 0x008 and holds the basic address's batch.
  Image want = job.start;
  PutWord(want, 0x000, 0x00012346);
  PutWord(want, 0x004, 0x00022346);
  want[0x008] = static_cast<uint8_t>((want[0x008] & 0xF0) | 0x6);
  PutChecksum(want);
  ExpectImage(job.Saved(), want);
  EXPECT_EQ(job.start[0x008] & 0x0F, 0x5) << "the pager started in batch 5";
}

// A multi-address word: the address without its batch bits (22 bits), shifted left by 2.
uint32_t MultiAddressWord(uint32_t address) { return ((address & ~0xFu) & 0x3FFFFFu) << 2; }

// AVOCET, shown in decimal (-D): Address 4 is set; one of another batch is refused first;
// Address 3 is cleared.
TEST(EndToEnd, ErmesMultiAddressBatchRule) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ErmesJob job("AVOCET.ROM", "AV-12", "-D");
  ASSERT_TRUE(job.started);
  ASSERT_TRUE(ReadThePager(job, "AVOCET.ROM", "AV-12"));
  ASSERT_TRUE(Play(job.term, {
      // 0x12345 = 74565, in batch 5.
      {K::Keys, "Enter", "Address 1     00074565"},
      {K::Keys, "", "Address 4     No Function"},
      {K::Keys, "Down Down Down Enter", "  Edit Data   No Function "},
      {K::Keys, "Enter", "Data(00000000~04194303)[DEC]:"},
      {K::Type, "74566", ""},  // batch 6
      {K::Keys, "Enter", "Please Try again to set Address ID"},
      {K::Keys, "Enter", "Data(00000000~04194303)[DEC]:"},
      {K::Type, "74581", ""},  // 0x12355, batch 5
      {K::Keys, "Enter", "Address 4     00074581"},
      // Address 3 becomes No Function.
      {K::Keys, "Up Enter", "  Edit Data   No Function "},
      {K::Keys, "Right Enter", "Address 3     No Function"},
  }));
  WriteAllAndLeave(job);

  // AVOCET: ADR1..ADR6 at 0x000, 0x004, ... 0x014; the batch field is bits 3..0 of 0x018.
  Image want = job.start;
  PutWord(want, 0x008, 0xFFFFFFFF);                  // Address 3 cleared
  PutWord(want, 0x00C, MultiAddressWord(74581));     // 0x00048D40
  want[0x018] = static_cast<uint8_t>((want[0x018] & 0xF0) | 0x5);
  PutChecksum(want);
  EXPECT_EQ(MultiAddressWord(74581), 0x00048D40u);
  EXPECT_EQ(want[0x000], 0x00);
  EXPECT_EQ(want[0x002], 0x8D) << "Address 1 kept: 0x12340 << 2 = 0x00048D00";
  ExpectImage(job.Saved(), want);
}

}  // namespace
}  // namespace korv::test
