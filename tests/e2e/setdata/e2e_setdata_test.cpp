// The typical request, end to end: the real program in tmux against the real pager
// simulator. Read the pager, open Set Data from the edit menu, switch the beeper off,
// write the function data, leave. The pager's saved memory must differ from what it
// started with in exactly that bit and the function area's checksum byte, worked out
// here from the map's plain text.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/codec/encode.h"
#include "model/image/image.h"
#include "model/lint/start_checks.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

using korv::test::FileBytes;
using korv::test::PagersimProcess;
using korv::test::ShellQuote;
using korv::test::TempDir;
using korv::test::TmuxSession;

// The map's plain text: the byte and bit of a bit item ("0xADDR:NAME7,NAME6,...") and
// the FUNCTION_AREA bounds, read without the program's reader.
struct PlainFacts {
  long beepByte = -1;
  int beepBit = -1;
  long functionFirst = -1, functionLast = -1;
};
PlainFacts ReadPlainFacts(const fs::path& source, const std::string& item) {
  PlainFacts f;
  std::ifstream in(source);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("FUNCTION_AREA:", 0) == 0) {
      f.functionFirst = std::strtol(line.c_str() + 14, nullptr, 0);
      f.functionLast = std::strtol(line.c_str() + line.find(',') + 1, nullptr, 0);
    }
    size_t colon = line.find(':');
    if (line.rfind("0x", 0) != 0 || colon == std::string::npos) continue;
    std::stringstream fields(line.substr(colon + 1));
    std::string field;
    for (int bit = 7; bit >= 0 && std::getline(fields, field, ','); --bit) {
      if (field == item) {
        f.beepByte = std::strtol(line.c_str(), nullptr, 0);
        f.beepBit = bit;
      }
    }
  }
  return f;
}

TEST(EndToEndSetData, ReadEditWriteFunctionAgainstPagersim) {
  if (!korv::test::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  if (!fs::exists(KORVANDEL_BINARY) || !fs::exists(PAGERSIM_BINARY)) GTEST_SKIP() << "program or simulator not built";

  const TempDir tmp("korv_e2e_setdata");
  ASSERT_FALSE(tmp.path.empty());
  const fs::path& dir = tmp.path;
  const fs::path examples = fs::path(KORV_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "KESTREL.ROM", dir / "KESTREL.ROM");

  // The pager starts with the map's defaults in its memory.
  std::array<uint8_t, korv::kRomSize> start{};
  {
    korv::RomMap map;
    korv::RomMapOptions options;
    korv::RecordingSink sink;
    ASSERT_EQ(LoadRomMap((dir / "KESTREL.ROM").string(), options, sink, map), korv::MapLoad::Loaded);
    korv::RomImage image;
    image.areas = korv::AreasFromMap(map);
    image.rom.fill(0xFF);
    korv::CodecTables tables;
    ASSERT_EQ(korv::RunProtocolStartChecks(map, image, tables, korv::MultiGroupEnabled(map), sink),
              korv::StartCheckResult::Passed);
    ASSERT_EQ(korv::EncodeForWrite(map, image, tables, korv::MultiGroupEnabled(map), sink), korv::EncodeResult::Encoded);
    korv::StoreFunctionAreaChecksum(image);
    start = image.rom;
    std::ofstream(dir / "start.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
  }

  PagersimProcess sim;
  ASSERT_TRUE(sim.Start(PAGERSIM_BINARY, {"--map", (dir / "KESTREL.ROM").string(), "--model", "KP-100", "--image",
                                          (dir / "start.bin").string(), "--save", (dir / "saved.bin").string()}))
      << "pagersim printed no terminal";

  TmuxSession t("korv_e2e_setdata");
  if (!t.Start(korv::test::RestoreReport("KORVANDEL_COM1=" + ShellQuote(sim.Terminal()) + " " +
                                         ShellQuote(KORVANDEL_BINARY) + " -W0"),
               dir.string())) {
    GTEST_SKIP() << "tmux cannot open a terminal here";
  }

  std::string s;
  auto step = [&](const std::string& wait, const std::string& keys) { return t.WaitThenKeys(wait, keys, &s); };
  ASSERT_TRUE(step("KESTREL.ROM", "Down Enter")) << s;  // the picker lists ../ first
  ASSERT_TRUE(step("Model Select", "Enter")) << s;
  ASSERT_TRUE(step("Connect your pager", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F1")) << s;
  ASSERT_TRUE(step(" Read ", "Enter")) << s;
  ASSERT_TRUE(step("Successful", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F4")) << s;
  ASSERT_TRUE(step("MENU", "Enter")) << s;  // the first title: System Functions

  // The Set Data editor on System Functions: Beep is ON, its choice line offers OFF.
  // Beep's value column: 40 characters into its line.
  auto beepShows = [](const std::string& value) {
    return [value](const std::string& screen) {
      const size_t b = screen.find("Beep");
      return b != std::string::npos && screen.substr(b, screen.find('\n', b) - b).find(value) == 40u;
    };
  };
  ASSERT_TRUE(t.WaitForScreen({"Set Data", "System Functions", "OFF"}, {}, &s)) << s;
  ASSERT_TRUE(t.WaitUntil(beepShows("ON"), &s)) << s;
  t.Keys("Left Enter");
  ASSERT_TRUE(t.WaitFor("FirstMenu", &s)) << s;
  ASSERT_TRUE(t.WaitUntil(beepShows("OFF"), &s)) << s;  // the value column shows the new choice
  t.Keys("F10");

  ASSERT_TRUE(step("Exit", "F2")) << s;
  ASSERT_TRUE(step(" Write-Function data ", "Enter")) << s;
  ASSERT_TRUE(step("ROM Write completed", "Enter")) << s;
  ASSERT_TRUE(step("Exit", "F10")) << s;
  ASSERT_TRUE(step(" Quit ", "Enter")) << s;
  korv::test::ExpectTerminalRestored(t, 0, "Exit");
  if (HasFatalFailure()) return;

  ASSERT_EQ(sim.Stop(), 0);
  const std::vector<uint8_t> saved = FileBytes(dir / "saved.bin");
  ASSERT_EQ(saved.size(), start.size());

  // Expected: the start image with the beeper's bit cleared and the checksum byte made
  // again so that the function area sums to 0 modulo 256.
  const PlainFacts f = ReadPlainFacts(examples / "kestrel.txt", "BEEP");
  ASSERT_GE(f.beepByte, 0);
  ASSERT_GE(f.functionLast, f.functionFirst);
  std::array<uint8_t, korv::kRomSize> expected = start;
  ASSERT_TRUE(expected[static_cast<size_t>(f.beepByte)] & (1u << f.beepBit)) << "the default has the beeper on";
  expected[static_cast<size_t>(f.beepByte)] &= static_cast<uint8_t>(~(1u << f.beepBit));
  unsigned sum = 0;
  for (long a = f.functionFirst; a < f.functionLast; ++a) sum += expected[static_cast<size_t>(a)];
  expected[static_cast<size_t>(f.functionLast)] = static_cast<uint8_t>((256 - sum % 256) % 256);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(saved[i], expected[i]) << "byte " << i;
  EXPECT_NE(saved[static_cast<size_t>(f.beepByte)], start[static_cast<size_t>(f.beepByte)]);
}

}  // namespace
