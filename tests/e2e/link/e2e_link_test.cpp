// The real korvandel against the real pagersim over a pseudo-terminal: pick the map and
// model, connect, Write-All, Read, Write-Function, quit. pagersim's saved image must
// hold exactly the image the map's defaults encode to.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/codec/decode.h"
#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/pty_program.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

const std::string kKorvandel = KORVANDEL_BINARY;
const std::string kPagersim = PAGERSIM_BINARY;

// The image the map's defaults encode to, as a write sends it.
bool ExpectedImage(const std::string& mapPath, std::array<uint8_t, kRomSize>* out) {
  RecordingSink sink;
  RomMapOptions options;
  options.defaultPassword = "0000";
  RomMap map;
  if (LoadRomMap(mapPath, options, sink, map) != MapLoad::Loaded) return false;
  RomImage image;
  // Filled before encoding, so a byte the encoder leaves alone counts as 0xFF in the comparison.
  image.rom.fill(0xFF);
  CodecTables tables;
  if (EncodeForWrite(map, image, tables, MultiGroupEnabled(map), sink) != EncodeResult::Encoded) return false;
  // Has to follow the encoding, because the checksum depends on the function area's final bytes.
  StoreFunctionAreaChecksum(image);
  *out = image.rom;
  return true;
}

// The Read between the two writes makes this a round trip: Write-Function runs after the settings
// have been read back from the pager, and the final image must still equal the defaults. Each step
// names the text to wait for and then the key to send, so a key does not arrive before its prompt.
TEST(EndToEnd, ConnectWriteReadWriteAgainstPagersim) {
  ASSERT_TRUE(fs::exists(kKorvandel)) << kKorvandel;
  ASSERT_TRUE(fs::exists(kPagersim)) << kPagersim;
  PtyRun run(kKorvandel, kPagersim);
  ASSERT_TRUE(run.Ready()) << "no scratch directory";
  // The simulator starts first because the tool needs the name of its terminal.
  const std::string peer = run.StartPager({});  // its memory erased
  ASSERT_FALSE(peer.empty()) << "pagersim printed no terminal";
  ASSERT_TRUE(run.StartTool(peer, {"-W0"}));
  Screen& screen = *run.screen;

  ASSERT_TRUE(run.ToMainScreen()) << screen.Tail();
  screen.Send(kF3);
  ASSERT_TRUE(run.Step(" Write-All data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF1)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Read ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Successful", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF2)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Write-Function data ", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("ROM Write completed", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(run.tool.Wait(20), 0) << screen.Tail();

  // The saved image is read only after the simulator has ended.
  EXPECT_EQ(run.sim.Stop(), 0);
  const std::vector<uint8_t> got = run.SavedImage();
  std::array<uint8_t, kRomSize> expected{};
  ASSERT_TRUE(ExpectedImage((run.dir / run.mapFile).string(), &expected));
  // A fatal check, since the loop below indexes got up to the expected size.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
}

// Through the ID-ROM read/writer, with a pager whose first record arrives damaged: the
// read fails with its text, nothing is written, and leaving hangs the read/writer up.
TEST(EndToEnd, ReaderModeAndADamagedRecord) {
  PtyRun run(kKorvandel, kPagersim);
  ASSERT_TRUE(run.Ready()) << "no scratch directory";
  std::array<uint8_t, kRomSize> image{};
  ASSERT_TRUE(ExpectedImage((run.dir / run.mapFile).string(), &image));
  const std::string imageFile = (run.dir / "start.bin").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before pagersim is told to load it.
  std::ofstream(imageFile, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  // Starting from the encoded defaults gives the last comparison a known image to find unchanged.
  const std::string peer = run.StartPager({"--reader", "--fault", "checksum@1", "--image", imageFile});
  ASSERT_FALSE(peer.empty()) << "pagersim printed no terminal";
  ASSERT_TRUE(run.StartTool(peer, {"-W0", "-XO"}));
  Screen& screen = *run.screen;

  ASSERT_TRUE(run.ToMainScreen()) << screen.Tail();
  screen.Send(kF1);
  ASSERT_TRUE(run.Step(" Read ", kEnter)) << screen.Tail();
  // Enter dismisses the failure text, and the main screen must then come back and still quit with
  // status 0.
  ASSERT_TRUE(run.Step("FAILED !! Check sum error", kEnter)) << screen.Tail();
  ASSERT_TRUE(run.Step("Exit", kF10)) << screen.Tail();
  ASSERT_TRUE(run.Step(" Quit ", kEnter)) << screen.Tail();
  EXPECT_EQ(run.tool.Wait(20), 0) << screen.Tail();
  EXPECT_FALSE(screen.ShowedAfterExit("NOT CONNECTED")) << screen.Tail();

  EXPECT_EQ(run.sim.Stop(), 0);
  const std::vector<uint8_t> got = run.SavedImage();
  // The four-iterator form also compares lengths, so an empty or short saved image fails here
  // without being read past its end.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin(), image.end()));  // nothing was written
}

}  // namespace
}  // namespace korv::test
