// One pager programmed over one connection step against the same work as three
// commands, each with its own port set-up and handshake: romtool read, romtool write
// (without its read first) and romtool verify. KESTREL KP-100 at the default byte
// delay (15 ms), the real romtool and pagersim programs over a pseudo-terminal, the
// real clock. Reports each one's seconds and the ratio of the three commands to the
// one connection.
//
//   OneConnection: romtool write IN.DAT --set ID1=... (the pager read and kept first,
//                  Write-All with its read-backs)
//   ThreeCommands: romtool read OUT.BIN; romtool write IN.DAT --no-read-first;
//                  romtool verify SENT.BIN
//
// Needs romtool and pagersim built beside this benchmark (or KORV_ROMTOOL and
// KORV_PAGERSIM). Backups go to a directory of the run, never the user's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pagersim_process.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_run.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

std::string Tool(const char* variable, const char* folder) {
  if (const char* p = std::getenv(variable)) return p;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools" / folder / folder).string();
}

const std::string kMap = std::string(KORV_SOURCE_DIR) + "/examples/KESTREL.ROM";
constexpr const char* kModel = "KP-100";

struct Bench {
  test::TempDir dir{"korv_one_connection"};
  test::PagersimProcess sim;
  std::string port;
  std::vector<std::string> env;
  std::string error;

  Bench() {
    const fs::path& d = dir.path;
    if (!sim.Start(Tool("KORV_PAGERSIM", "pagersim"), {"--map", kMap, "--model", kModel, "--save", (d / "saved.bin").string()})) {
      error = "pagersim did not start";
      return;
    }
    port = sim.Terminal();
    test::WriteDataFile(d / "base.dat",
                        {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", std::string("MODELNAME :") + kModel, "[END]"});
    fs::create_directories(d / "home");
    env = {"HOME=" + (d / "home").string(), "KORVANDEL_BACKUP_DIR=" + (d / "backups").string()};
  }

  // One romtool command over the port at the default link settings; its seconds, or -1.
  double Romtool(std::vector<std::string> args) {
    args.insert(args.begin() + 3, {"--port", port});
    const auto start = std::chrono::steady_clock::now();
    const test::ToolRun r = test::RunTool(Tool("KORV_ROMTOOL", "romtool"), args, env, 300);
    const auto end = std::chrono::steady_clock::now();
    if (r.status != 0) {
      error = args[0] + " failed: " + r.err;
      return -1;
    }
    return std::chrono::duration<double>(end - start).count();
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// A new capcode for each run, so that every write changes the pager.
std::string NextAddress() {
  static long next = 1000000;
  next += 8;  // the same frame as Address 2's default
  return "ID1=" + std::to_string(next);
}

void OneConnection(benchmark::State& state) {
  Bench& b = TheBench();
  const std::string base = (b.dir.path / "base.dat").string();
  for (auto _ : state) {
    const double s = b.Romtool({"write", kMap, kModel, base, "--set", NextAddress()});
    if (s < 0) {
      state.SkipWithError(b.error.c_str());
      return;
    }
    state.SetIterationTime(s);
    state.counters["seconds"] = s;
  }
}

void ThreeCommands(benchmark::State& state) {
  Bench& b = TheBench();
  const std::string base = (b.dir.path / "base.dat").string();
  const std::string held = (b.dir.path / "held.bin").string();
  const std::string sent = (b.dir.path / "sent.bin").string();
  for (auto _ : state) {
    const std::string address = NextAddress();
    const double read = b.Romtool({"read", kMap, kModel, held});
    const double write = read < 0 ? -1 : b.Romtool({"write", kMap, kModel, base, "--set", address, "--no-read-first"});
    // What the write sent, as an image for verify: the pager's memory read back.
    const double image = write < 0 ? -1 : b.Romtool({"read", kMap, kModel, sent});
    const double verify = image < 0 ? -1 : b.Romtool({"verify", kMap, kModel, sent});
    if (verify < 0) {
      state.SkipWithError(b.error.c_str());
      return;
    }
    const double s = read + write + verify;  // the read that made the verify's file is not counted
    state.SetIterationTime(s);
    state.counters["seconds"] = s;
    state.counters["read_s"] = read;
    state.counters["write_s"] = write;
    state.counters["verify_s"] = verify;
  }
}

BENCHMARK(OneConnection)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ThreeCommands)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace korv
