// pagersim --fleet over a real pseudo-terminal: a line of pagers through one cradle,
// each taken off when the PC is done with it, each kept in a file of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/link/line/fixtures.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

std::string Kestrel() { return std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM"; }

constexpr uint8_t kKp100 = 0x31;  // KP-100's model code in KESTREL's model table

struct FleetFixture : ::testing::Test {
  void SetUp() override { ASSERT_FALSE(tmp.path.empty()); }

  bool Start(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--map", Kestrel(), "--model", "KP-100", "--rate", "115200", "--gap", "400"};
    args.insert(args.end(), extra.begin(), extra.end());
    return sim.Start(KORV_PAGERSIM, std::move(args));
  }
  bool Open() {
    settings.ports[0] = sim.Terminal();
    port.opener = DeviceLineOpener(settings);
    link.options.byteDelayMs = 0;
    link.options.receiveTries = 100;
    if (OpenLink(link, PortSettings{9600, 1, kParityNone, 8}) != LinkOpenResult::Opened) return false;
    EnablePortInterrupt(link, 1);
    return true;
  }
  std::vector<int> Exchange(const std::vector<uint8_t>& send, size_t n) { return test::Exchange(link, send, n); }
  bool Connect() { return Exchange({kStx}, 1) == std::vector<int>{kAck} && Exchange({kKp100}, 1) == std::vector<int>{kAck}; }
  // The user area 0x100..0x17F written full of `fill`.
  bool WriteUser(uint8_t fill) {
    std::array<uint8_t, kRomSize> image{};
    std::fill(image.begin() + 0x100, image.begin() + 0x180, fill);
    return test::WriteArea(link, kCmdWriteUser, image, 0x100, 0x17F, settings.scrambleMask) == kAck;
  }
  std::vector<uint8_t> Saved(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "pager-%03d.bin", n);
    return test::FileBytes(tmp.path / name);
  }
  // The STX that begins the next connection is swallowed with the pager taken off.
  void WaitOutTheGap() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

  test::TempDir tmp{"korv_fleet"};
  test::PagersimProcess sim;
  RealClock clock;
  RecordingSink sink;
  Settings settings = SettingsFromEnvironment();
  SerialPort port{clock, DeviceLineOpener(settings)};
  PagerLink link{port, clock, sink, settings};
};

std::vector<uint8_t> UserArea(const std::vector<uint8_t>& image) {
  return image.size() == kRomSize ? std::vector<uint8_t>(image.begin() + 0x100, image.begin() + 0x180)
                                  : std::vector<uint8_t>();
}

TEST_F(FleetFixture, EachPagerAnswersInTurnAndIsKeptWhenTakenOff) {
  // Pager 3 does not hear the first byte it is sent.
  ASSERT_TRUE(Start({"--fleet", "3", "--save-dir", tmp.path.string(), "--fault", "3:lose@1"}));
  ASSERT_TRUE(Open()) << OpenFailure(link);

  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WriteUser(0x11));
  // A new connection after the first: pager 1 goes, and the cradle is silent.
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{});
  EXPECT_EQ(UserArea(Saved(1)), std::vector<uint8_t>(0x80, 0x11));
  WaitOutTheGap();

  ASSERT_TRUE(Connect());  // pager 2
  ASSERT_TRUE(WriteUser(0x22));
  // Letting go of the line ends its turn too.
  CloseLink(link);
  WaitOutTheGap();
  EXPECT_EQ(UserArea(Saved(2)), std::vector<uint8_t>(0x80, 0x22));
  ASSERT_TRUE(Open());

  // Pager 3: an STX retried after one that got no answer is the same attempt, not a
  // new connection.
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{});
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WriteUser(0x33));
  CloseLink(link);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(UserArea(Saved(3)), std::vector<uint8_t>(0x80, 0x33));
  for (int n = 1; n <= 3; ++n) {
    struct stat st {};
    char name[32];
    std::snprintf(name, sizeof name, "pager-%03d.bin", n);
    ASSERT_EQ(stat((tmp.path / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(FleetFixture, AnStxTriedBeforeTheConnectionStepKeepsThePager) {
  ASSERT_TRUE(Start({"--fleet", "2", "--save-dir", tmp.path.string()}));
  ASSERT_TRUE(Open()) << OpenFailure(link);
  // The PC finds the pager there with an STX of its own, then runs its connection step.
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WriteUser(0x44));
  // Done with it: the next STX finds the cradle empty, and pager 1 kept what it got.
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{});
  EXPECT_EQ(UserArea(Saved(1)), std::vector<uint8_t>(0x80, 0x44));
  WaitOutTheGap();
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});  // pager 2
}

TEST_F(FleetFixture, AFaultGoesToItsPagerOnly) {
  ASSERT_TRUE(Start({"--fleet", "3", "--fault", "2:nak@STX"}));
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Connect());  // pager 1: no fault
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{});
  WaitOutTheGap();
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kNak});  // pager 2
  // A refused pager is taken off too: the PC's next attempt finds the cradle empty.
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{});
  WaitOutTheGap();
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});  // pager 3: no fault
}

TEST_F(FleetFixture, PagersOfAListStartWithTheirImagesAndThoseNeverServedAreKeptAsTheyCame) {
  std::vector<std::string> images;
  for (int n = 1; n <= 2; ++n) {
    const fs::path p = tmp.path / ("in" + std::to_string(n) + ".bin");
    std::ofstream(p, std::ios::binary) << std::string(kRomSize, static_cast<char>(0x40 + n));
    images.push_back(p.string());
  }
  const fs::path out = tmp.path / "out";
  fs::create_directory(out);
  ASSERT_TRUE(Start({"--fleet", images[0] + "," + images[1], "--save-dir", out.string()}));
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(test::FileBytes(out / "pager-001.bin"), std::vector<uint8_t>(kRomSize, 0x41));
  EXPECT_EQ(test::FileBytes(out / "pager-002.bin"), std::vector<uint8_t>(kRomSize, 0x42));
}

TEST_F(FleetFixture, RefusesAFleetItCannotServe) {
  const std::vector<std::vector<std::string>> refused = {
      {"--fleet", "0"},
      {"--fleet", "2", "--fault", "3:silent@F"},
      {"--fleet", "2", "--fault", "0:silent@F"},
      {"--fault", "2:silent@F"},
      {"--save-dir", tmp.path.string()},
      {"--fleet", "2", "--save", (tmp.path / "one.bin").string()},
      {"--fleet", "2", "--save-dir", (tmp.path / "missing").string()},
      {"--fleet", "a.bin,,b.bin"},
      {"--fleet", "2", "--gap", "-1"},
  };
  for (const std::vector<std::string>& args : refused) {
    test::PagersimProcess p;
    std::vector<std::string> all = {"--map", Kestrel(), "--model", "KP-100"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_FALSE(p.Start(KORV_PAGERSIM, all)) << args[1];
    EXPECT_EQ(p.Stop(), 2) << args[1];
  }
}

}  // namespace
}  // namespace korv
