// The pagersim program over a real pseudo-terminal, spoken to by the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/rommap/reader.h"
#include "tests/link/line/fixtures.h"
#include "tests/support/pagersim_process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// A running pagersim started with args; path is the terminal it named ("" when it
// refused them).
struct Program : test::PagersimProcess {
  // The process has to be started before it can be asked for its terminal, and path keeps the
  // answer. Each test looks at path first, since an empty one leaves nothing to open.
  explicit Program(std::vector<std::string> args) {
    Start(KORV_PAGERSIM, std::move(args));
    path = Terminal();
  }
  std::string path;
};

// An absolute path built from the source directory, so the tests do not depend on the directory
// they are run from.
std::string Example(const char* name) { return std::string(KORV_SOURCE_DIR) + "/examples/" + name; }

// Member order matters here: port is built from clock and settings, and link from port, clock,
// sink and settings, so those have to be declared first.
struct ProgramFixture : ::testing::Test {
  void SetUp() override { ASSERT_FALSE(tmp.path.empty()); }

  // Opens the program's terminal through the link, as the tool does.
  bool Open(const std::string& path) {
    settings.ports[0] = path;
    // The opener made with the fixture came before the terminal name was known, so a new one is
    // built once ports[0] holds it.
    port.opener = DeviceLineOpener(settings);
    link.options.byteDelayMs = 0;
    link.options.receiveTries = 300;
    if (OpenLink(link, PortSettings{9600, 1, kParityNone, 8}) != LinkOpenResult::Opened) return false;
    EnablePortInterrupt(link, 1);
    return true;
  }
  std::vector<int> Exchange(const std::vector<uint8_t>& send, size_t n) { return test::Exchange(link, send, n); }

  test::TempDir tmp{"korv_pagersim"};
  const fs::path& dir = tmp.path;
  RealClock clock;
  RecordingSink sink;
  Settings settings = SettingsFromEnvironment();
  SerialPort port{clock, DeviceLineOpener(settings)};
  PagerLink link{port, clock, sink, settings};
};

TEST_F(ProgramFixture, ServesReadsAndWritesThenSavesOnSigterm) {
  std::array<uint8_t, kRomSize> image{};
  // The pattern gives neighbouring bytes different values: 0x00 holds 0x3C, 0x01 holds 0x3D and
  // 0x3C holds 0x00. A shifted read therefore shows up.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i ^ 0x3C);
  const fs::path in = dir / "in.bin", out = dir / "out.bin";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program is started on it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());

  Program sim({"--map", Example("KESTREL.ROM"), "--model", "KP-200", "--image", in, "--save", out, "--rate",
               "115200", "--cpu-id", "AB12"});
  ASSERT_FALSE(sim.path.empty());
  ASSERT_TRUE(Open(sim.path)) << OpenFailure(link);

  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_EQ(Exchange({kCmdCpuId}, 6), (std::vector<int>{kStx, 'A', 'B', '1', '2', kEtx}));
  // The model query returns the code, 0x32 here, and sending that same code back selects the
  // model.
  EXPECT_EQ(Exchange({kCmdModelCode}, 1), std::vector<int>{0x32});
  ASSERT_EQ(Exchange({0x32}, 1), std::vector<int>{kAck});

  const test::Readback all = test::ReadArea(link, kCmdReadAll, 64);
  ASSERT_TRUE(all.ended);
  std::vector<uint8_t> got;
  // The bytes are joined in order of arrival without a look at the addresses, so the comparison
  // also demands that the records are ascending and leave no gap.
  for (const Record& r : all.records)
    for (size_t i = 0; i < r.count; ++i) got.push_back(Scramble(r.wire[i], settings.scrambleMask));
  EXPECT_EQ(got, std::vector<uint8_t>(image.begin(), image.end()));

  std::array<uint8_t, kRomSize> user = image;
  // The end of the fill is exclusive and the last address of WriteArea is inclusive: 0x180 and
  // 0x17F both describe the 128 bytes from 0x100.
  std::fill(user.begin() + 0x100, user.begin() + 0x180, 0x77);
  EXPECT_EQ(test::WriteArea(link, kCmdWriteUser, user, 0x100, 0x17F, settings.scrambleMask), kAck);
  EXPECT_TRUE(sink.messages.empty());
  CloseLink(link);

  EXPECT_EQ(sim.Stop(), 0);
  // The saved file is read only after Stop, because the program writes it on the way out. Its size
  // is checked before std::equal, which would otherwise run past a short file.
  const std::vector<uint8_t> bytes = test::FileBytes(out);
  ASSERT_EQ(bytes.size(), kRomSize);
  EXPECT_TRUE(std::equal(user.begin(), user.end(), bytes.begin()));
}

// Without --image the pager holds the map's defaults; a model without the model
// query answers its code 'A' directly.
TEST_F(ProgramFixture, FreshPagerHoldsTheMapDefaults) {
  const fs::path out = dir / "out.bin";
  Program sim({"--map", Example("HERON.ROM"), "--model", "HR-1", "--save", out, "--rate", "115200"});
  ASSERT_FALSE(sim.path.empty());
  ASSERT_TRUE(Open(sim.path)) << OpenFailure(link);
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  ASSERT_EQ(Exchange({0x41}, 1), std::vector<int>{kAck});
  const test::Readback all = test::ReadArea(link, kCmdReadAll, 64);
  ASSERT_TRUE(all.ended);
  CloseLink(link);
  EXPECT_EQ(sim.Stop(), 0);

  RomMap map;
  RomMapOptions options;
  RecordingSink mapSink;
  ASSERT_EQ(LoadRomMap(Example("HERON.ROM"), options, mapSink, map), MapLoad::Loaded);
  std::array<uint8_t, kRomSize> defaults{};
  defaults.fill(0xFF);
  std::string why;
  ASSERT_TRUE(MapDefaultMemory(map, &defaults, &why)) << why;
  const std::vector<uint8_t> bytes = test::FileBytes(out);
  ASSERT_EQ(bytes.size(), kRomSize);
  EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), bytes.begin()));
  // Here each byte is compared at its record's own address, so the records need not cover the
  // whole image.
  for (const Record& r : all.records)
    for (size_t i = 0; i < r.count; ++i)
      EXPECT_EQ(Scramble(r.wire[i], settings.scrambleMask), defaults[r.address + i]) << r.address + i;
}

// The lock does not show at STX, which still gets its ACK; the refusal comes when the model code
// is sent. The code is taken from the pager's own answer.
TEST_F(ProgramFixture, LockedPagerRefusesTheModel) {
  Program sim({"--map", Example("OSPREY.ROM"), "--model", "OS-20", "--locked"});
  ASSERT_FALSE(sim.path.empty());
  ASSERT_TRUE(Open(sim.path)) << OpenFailure(link);
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  const std::vector<int> code = Exchange({kCmdModelCode}, 1);
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(Exchange({static_cast<uint8_t>(code[0])}, 1), std::vector<int>{kAnsLocked});
}

TEST_F(ProgramFixture, PasswordByTheToolsDefaultName) {
  // The child gets its environment when it starts, so the variable must be set before Program is
  // built. It can be removed straight afterwards, which keeps it out of the other tests.
  setenv("KORVANDEL_DEFAULT_PASSWORD", "4321", 1);
  Program sim({"--map", Example("KESTREL.ROM"), "--model", "KP-100", "--password", "default"});
  unsetenv("KORVANDEL_DEFAULT_PASSWORD");
  ASSERT_FALSE(sim.path.empty());
  ASSERT_TRUE(Open(sim.path));
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_EQ(Exchange({0x31}, 1), std::vector<int>{kAnsPasswordWanted});
  // A wrong password gets a NAK but does not end the exchange: the right one is accepted next,
  // without a new STX or model code.
  EXPECT_EQ(Exchange({kStx, '0', '0', '0', '0', kEtx}, 1), std::vector<int>{kNak});
  EXPECT_EQ(Exchange({kStx, '4', '3', '2', '1', kEtx}, 1), std::vector<int>{kAck});
}

// The fault hits the first STX only. The ACK after reopening the same path shows both that the
// program outlived the close and that the fault was already used up.
TEST_F(ProgramFixture, ReconnectsAfterThePcClosedItsEnd) {
  Program sim({"--map", Example("KESTREL.ROM"), "--model", "KP-100", "--rate", "115200", "--fault", "nak@STX"});
  ASSERT_FALSE(sim.path.empty());
  ASSERT_TRUE(Open(sim.path));
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kNak});
  CloseLink(link);
  ASSERT_TRUE(Open(sim.path));
  EXPECT_EQ(Exchange({kStx}, 1), std::vector<int>{kAck});
}

TEST_F(ProgramFixture, RefusesBadArguments) {
  const std::string kestrel = Example("KESTREL.ROM");
  // Each row has one thing wrong: a map that does not exist, an unknown model, an unknown fault, a
  // five-digit password, no model at all, an unknown option. Each must end with status 2 and no
  // terminal named.
  const std::vector<std::string> cases[] = {
      {"--map", "/no/such.ROM", "--model", "KP-100"},
      {"--map", kestrel, "--model", "NO-SUCH-MODEL"},
      {"--map", kestrel, "--model", "KP-100", "--fault", "smoke"},
      {"--map", kestrel, "--model", "KP-100", "--password", "12345"},
      {"--map", kestrel},
      {"--map", kestrel, "--model", "KP-100", "--bogus"},
  };
  for (const auto& args : cases) {
    Program sim(args);
    EXPECT_TRUE(sim.path.empty()) << args.back();
    EXPECT_EQ(sim.Stop(), 2) << args.back();
  }
}

}  // namespace
}  // namespace korv
