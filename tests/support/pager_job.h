#pragma once
// One sample family's job in a real terminal: the map alone in a scratch directory,
// pagersim starting from the map's defaults (as the tool's start-up check leaves them),
// korvandel in tmux on the simulator's terminal; then the pager's memory as saved.
//
//   PagerJob job("OSPREY.ROM", "OS-10");
//   ASSERT_TRUE(job.started);
//   ASSERT_TRUE(ReadThePager(job, "OSPREY.ROM", "OS-10"));
//   ... Play(job.term, {...}) ...
//   WriteAllAndLeave(job, "[FLEX MODE]");
//   ExpectImage(job.Saved(), want);
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/pocsag/default_image.h"
#include "tests/support/pagersim_process.h"
#include "tests/support/tmux_session.h"

namespace korv::test {

using PagerImage = std::array<uint8_t, 512>;

struct PagerJob {
  PagerJob(const std::string& mapFile, const std::string& model, const std::string& options = "")
      : map(tmp.path / mapFile) {
    namespace fs = std::filesystem;
    if (tmp.path.empty()) return;
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "examples" / mapFile, map);
    std::string why;
    if (!DefaultImage(map.string(), start, why)) {
      ADD_FAILURE() << why;
      return;
    }
    std::ofstream(tmp.path / "start.bin", std::ios::binary).write(reinterpret_cast<const char*>(start.data()), 512);
    if (!sim.Start(KORV_PAGERSIM, {"--map", map.string(), "--model", model, "--image", (tmp.path / "start.bin").string(),
                                   "--save", (tmp.path / "saved.bin").string()}))
      return;
    // -W1: a 1 ms pause after each byte sent instead of 15 keeps the transfers short.
    started = term.Start(RestoreReport("TERM=xterm KORVANDEL_COM1=" + ShellQuote(sim.Terminal()) + " " +
                                       ShellQuote(KORV_KORVANDEL) + " -W1 " + options),
                         tmp.path.string());
  }
  // The pager's memory after the simulator has stopped and saved it.
  PagerImage Saved() {
    PagerImage saved{};
    EXPECT_EQ(sim.Stop(), 0);
    const std::vector<uint8_t> bytes = FileBytes(tmp.path / "saved.bin");
    EXPECT_EQ(bytes.size(), 512u);
    if (bytes.size() == 512u) std::copy(bytes.begin(), bytes.end(), saved.begin());
    return saved;
  }

  TempDir tmp{"korv_e2e_job"};
  std::filesystem::path map;
  PagerImage start{};
  PagersimProcess sim;
  TmuxSession term{"korv_e2e_job"};
  bool started = false;
};

inline void ExpectImage(const PagerImage& saved, const PagerImage& want) {
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(static_cast<int>(saved[i]), static_cast<int>(want[i])) << "byte 0x" << std::hex << i;
}

// The function area 0x000..last sums to 0 with its last byte.
inline void PutChecksum(PagerImage& image, int last) {
  unsigned sum = 0;
  for (int i = 0; i < last; ++i) sum += image[static_cast<size_t>(i)];
  image[static_cast<size_t>(last)] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// The map from the picker, the first model, the pager, then F1 Read and its report.
inline bool ReadThePager(const PagerJob& job, const std::string& mapFile, const std::string& model) {
  using namespace std::chrono_literals;
  std::string screen;
  if (!job.term.WaitFor(mapFile + "    ", &screen)) {
    ADD_FAILURE() << screen;
    return false;
  }
  return Play(job.term, {
      {TermStep::Keys, "Down Enter", model},
      {TermStep::Keys, "Enter", "HIT ANY KEY"},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F1", " Read "},
      {TermStep::Keys, "Enter", "Successful", 60s},
  });
}

// F3 Write-All, then F10 and OK: the program ends and gives the terminal back.
inline void WriteAllAndLeave(const PagerJob& job, const std::string& modeText) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(Play(job.term, {
      {TermStep::Keys, "F3", " Write-All data "},
      {TermStep::Keys, "Enter", "ROM Write completed", 60s},
      {TermStep::Keys, "Enter", "F1  Read"},
      {TermStep::Keys, "F10", " Quit "},
      {TermStep::Keys, "Enter", ""},
  }));
  ExpectTerminalRestored(job.term, 0, modeText);
}

}  // namespace korv::test
