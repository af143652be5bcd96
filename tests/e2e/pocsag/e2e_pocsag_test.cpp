// The whole job on a POCSAG pager, in a real terminal: korvandel in tmux, talking to
// pagersim over a pseudo-terminal. Read, change an address and a frequency, write the
// function area and everything, leave; then the pager's memory is checked byte for
// byte against values computed here from the map's layout alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "default_image.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the expected bytes, from the map's layout and the POCSAG and BCD rules ----

uint32_t Codeword(uint32_t address, uint32_t function) {
  const uint32_t info = ((address >> 3) << 2) | function;  // flag 0, 18 address bits, function
  uint32_t rem = info << 10;
  for (int bit = 30; bit >= 10; --bit)
    if (rem & (1u << bit)) rem ^= 0x769u << (bit - 10);  // x^10+x^9+x^8+x^6+x^5+x^3+1
  const uint32_t word = ((info << 10) | rem) << 1;
  return word | static_cast<uint32_t>(__builtin_popcount(word) & 1);  // even parity
}

void PutWord(std::array<uint8_t, 512>& image, int at, uint32_t w) {
  for (int i = 0; i < 4; ++i) image[static_cast<size_t>(at + i)] = static_cast<uint8_t>(w >> (24 - 8 * i));
}

// Seven decimal digits in nibbles, high nibble first, then 0xF.
void PutDigits(std::array<uint8_t, 512>& image, int at, const char* seven) {
  for (int i = 0; i < 4; ++i) {
    const int hi = seven[2 * i] - '0';
    const int lo = i < 3 ? seven[2 * i + 1] - '0' : 0xF;
    image[static_cast<size_t>(at + i)] = static_cast<uint8_t>(hi << 4 | lo);
  }
}

// KESTREL's receive frequency at 285.0000 MHz in band A: FN1, a descending main
// counter from bit 7 of 0x40 to bit 0 of 0x41, N = (285 - 21.4) * 1024 * 2 / (1 * 12.8)
// = 42176; FR1, the reference counter, 1024; FD1 the display digits.
void PutFrequency285(std::array<uint8_t, 512>& image) {
  image[0x40] = 42176 >> 8;
  image[0x41] = 42176 & 0xFF;
  image[0x42] = 1024 >> 8;
  image[0x43] = 1024 & 0xFF;
  PutDigits(image, 0x044, "2850000");
}

// The function area 0x000..0x0FF sums to 0.
void PutChecksum(std::array<uint8_t, 512>& image) {
  unsigned sum = 0;
  for (int i = 0; i < 0xFF; ++i) sum += image[static_cast<size_t>(i)];
  image[0xFF] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

std::array<uint8_t, 512> KestrelDefaults() {
  std::array<uint8_t, 512> image{};
  std::string why;
  EXPECT_TRUE(DefaultImage((fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM").string(), image, why)) << why;
  return image;
}

// KESTREL.ROM copied into the scratch directory the program starts in.
fs::path CopyKestrel(const fs::path& dir) {
  const fs::path map = dir / "KESTREL.ROM";
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / "KESTREL.ROM", map);
  return map;
}

// korvandel on the simulator's terminal; -W1, a 1 ms pause after each byte sent
// instead of 15, keeps the transfers short.
std::string ToolCommand(const PagersimProcess& sim) {
  return RestoreReport("TERM=xterm KORVANDEL_COM1=" + ShellQuote(sim.Terminal()) + " " + ShellQuote(KORV_KORVANDEL) +
                       " -W1");
}

TEST(EndToEnd, PocsagPagerReadEditWrite) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const TempDir tmp("korv_e2e_pocsag");
  ASSERT_FALSE(tmp.path.empty());
  const fs::path& dir = tmp.path;
  const fs::path map = CopyKestrel(dir);

  std::array<uint8_t, 512> start{};
  std::string why;
  ASSERT_TRUE(DefaultImage(map.string(), start, why)) << why;
  {
    std::ofstream out(dir / "start.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(start.data()), 512);
  }

  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", "KP-100", "--image",
                                        (dir / "start.bin").string(), "--save", (dir / "saved.bin").string()}));

  TmuxSession term("korv_e2e_pocsag");
  ASSERT_TRUE(term.Start(ToolCommand(sim), dir.string()));

  std::string screen;
  ASSERT_TRUE(term.WaitFor("KESTREL.ROM    ", &screen)) << screen;
  using K = TermStep;
  ASSERT_TRUE(Play(term, {
      // The map, the model, the pager.
      {K::Keys, "Down Enter", "KP-100"},
      {K::Keys, "Enter", "HIT ANY KEY"},
      {K::Keys, "Enter", "F1  Read"},
      // F1 Read.
      {K::Keys, "F1", " Read "},
      {K::Keys, "Enter", "Successful", 60s},
      {K::Keys, "Enter", "Address 1     1234560"},
      // Address 1 becomes 1000000 (frame 0, like its group partner); its display stays on.
      {K::Keys, "Enter", "Edit Data"},
      {K::Keys, "Enter", "Data(0000008~2097151):"},
      {K::Type, "1000000", ""},
      {K::Keys, "Enter", "Address Display"},
      {K::Keys, "Enter", "Address 1     1000000 *"},
      // The receive frequency becomes 285.0000 MHz in band A (range label 0).
      {K::Keys, "Tab Enter", "0                 1          "},
      {K::Keys, "Enter", "Data(270.0000~290.0000):"},
      {K::Type, "285", ""},
      {K::Keys, "Enter", "Frequency Display"},
      {K::Keys, "Enter", "285.0000 *"},
      {K::Keys, "Tab", "F1  Read"},
      // F2 Write-F, then F3 Write-All.
      {K::Keys, "F2", " Write-Function data "},
      {K::Keys, "Enter", "ROM Write completed", 60s},
      {K::Keys, "Enter", "F1  Read"},
      {K::Keys, "F3", " Write-All data "},
      {K::Keys, "Enter", "ROM Write completed", 60s},
      {K::Keys, "Enter", "F1  Read"},
      // F10 and OK end the program and give the terminal back.
      {K::Keys, "F10", " Quit "},
      {K::Keys, "Enter", ""},
  }));
  ExpectTerminalRestored(term, 0, "[POCSAG MODE]");
  ASSERT_EQ(sim.Stop(), 0);

  const std::vector<uint8_t> bytes = FileBytes(dir / "saved.bin");
  ASSERT_EQ(bytes.size(), 512u);
  std::array<uint8_t, 512> saved{};
  std::copy(bytes.begin(), bytes.end(), saved.begin());

  // What the two edits must have changed, computed from KESTREL's layout:
  std::array<uint8_t, 512> want = start;
  PutWord(want, 0x000, Codeword(1000000, 0));  // ID1's codeword
  PutDigits(want, 0x014, "1000000");           // DISP1: the address display digits
  PutFrequency285(want);
  PutChecksum(want);

  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(static_cast<int>(saved[i]), static_cast<int>(want[i])) << "byte 0x" << std::hex << i;
  EXPECT_NE(saved[0], start[0]) << "the address was written";
}

const fs::path kDemoImage = fs::path(KORV_SOURCE_DIR) / "scripts" / "demo" / "KESTREL-KP-100.bin";

// The demo's pager differs from KESTREL's defaults in an address, a frequency and a
// function setting, so that a Read visibly changes the screen: Address 1 1300000
// instead of 1234560 (with its display digits), 285.0000 MHz instead of 280.0125, and
// Beep (bit 7 of 0x020) OFF instead of ON. Everything else is the defaults.
TEST(EndToEnd, DemoImageDiffersFromTheDefaultsInThreeSettings) {
  std::array<uint8_t, 512> want = KestrelDefaults();
  PutWord(want, 0x000, Codeword(1300000, 0));
  PutDigits(want, 0x014, "1300000");
  PutFrequency285(want);
  want[0x020] &= 0x7F;
  PutChecksum(want);
  const std::vector<uint8_t> bytes = FileBytes(kDemoImage);
  ASSERT_EQ(bytes.size(), 512u);
  for (size_t i = 0; i < 512; ++i) EXPECT_EQ(bytes[i], want[i]) << "byte 0x" << std::hex << i;
}

// What the README tells a newcomer to look for: before the Read the screen shows the
// map's defaults, after it the demo pager's address and frequency, and Set Data the
// pager's Beep setting.
TEST(EndToEnd, DemoReadChangesTheScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const TempDir tmp("korv_e2e_demo");
  ASSERT_FALSE(tmp.path.empty());
  const fs::path map = CopyKestrel(tmp.path);
  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", "KP-100", "--image", kDemoImage.string()}));
  TmuxSession term("korv_e2e_demo");
  ASSERT_TRUE(term.Start(ToolCommand(sim), tmp.path.string()));
  std::string screen;
  ASSERT_TRUE(term.WaitFor("KESTREL.ROM    ", &screen)) << screen;
  const std::string beep = std::string("Beep") + std::string(36, ' ');
  using K = TermStep;
  ASSERT_TRUE(Play(term, {
      {K::Keys, "Down Enter", "KP-100"},
      {K::Keys, "Enter", "HIT ANY KEY"},
      {K::Keys, "Enter", "Address 1     1234560"},
      {K::Keys, "", "280.0125"},
      {K::Keys, "F1", " Read "},
      {K::Keys, "Enter", "Successful", 60s},
      {K::Keys, "Enter", "Address 1     1300000"},
      {K::Keys, "", "285.0000"},
      {K::Keys, "F4", "System Functions"},
      {K::Keys, "Enter", beep + "OFF"},
      {K::Keys, "F10", "F1  Read"},
      {K::Keys, "F10", " Quit "},
      {K::Keys, "Enter", ""},
  }));
  ExpectTerminalRestored(term, 0, "[POCSAG MODE]");
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace korv::test
