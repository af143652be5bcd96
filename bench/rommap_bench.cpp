// Loading a large ROM map (2000 items, the pool close to its limit) against merely
// reading the same file's bytes. The ratio of the two is the figure of merit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model/rommap/reader.h"
#include "platform/files.h"
#include "platform/sink.h"

namespace {

constexpr int kItems = 2000;
constexpr int kEntries = 160;

// 2000 bit items (52000 pool bytes) and 160 function entries over the last items
// (each 82 + display + references + value buffer), ending near 79000 bytes.
std::string LargeMap() {
  std::string text =
      "[SYSTEM]\nPAGING_SYSTEM:POCSAG\n[MODEL_NAME]\nBIG-1,0x31\n[PROTOCOL]\nBIT_RATE:9600\n"
      "[ROM_AREA]\nROM_AREA:0,0x1FF\nFUNCTION_AREA:0,0x1FF\n[ROM_MAP]\n";
  char line[128];
  for (int i = 0; i < kItems / 8; ++i) {
    std::snprintf(line, sizeof line, "0x%03X:B%d_7,B%d_6,B%d_5,B%d_4,B%d_3,B%d_2,B%d_1,B%d_0\n", i, i, i, i, i, i, i, i, i);
    text += line;
  }
  text += "[USER_FUNCTION]\n;@W\"Settings\"\n";
  for (int i = 0; i < kEntries; ++i) {
    int byte = kItems / 8 - 1 - (i % 40);
    std::snprintf(line, sizeof line, "E%d:\"Setting %d\",NBIT,B%d_7,B%d_4\n\"LOW\":1\n\"HIGH\":7\nDEFAULT:3\nEND\n", i, i,
                  byte, byte);
    text += line;
  }
  korv::ScrambleLine(text);
  return text;
}

struct MapFile {
  std::string path;
  size_t size = 0;
  MapFile() {
    char name[] = "/tmp/rommap_benchXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    std::string bytes = LargeMap();
    size = bytes.size();
    korv::WriteFileAtomic(path, bytes);
  }
  ~MapFile() { std::remove(path.c_str()); }
};

const MapFile& File() {
  static MapFile file;
  return file;
}

void BM_LoadLargeMap(benchmark::State& state) {
  const MapFile& file = File();
  korv::RecordingSink sink;
  korv::RomMap map;
  for (auto _ : state) {
    korv::RomMapOptions options;
    options.defaultPassword = "0000";
    int ok = korv::LoadRomMap(file.path, options, sink, map);
    benchmark::DoNotOptimize(ok);
    if (!ok || !sink.messages.empty()) {
      state.SkipWithError(sink.messages.empty() ? "" : sink.messages.front().c_str());
      break;
    }
  }
  state.counters["items"] = static_cast<double>(map.items.size());
  state.counters["pool_bytes"] = map.pool.used;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void BM_ReadFileBytes(benchmark::State& state) {
  const MapFile& file = File();
  for (auto _ : state) {
    // The same read the reader starts with.
    auto bytes = korv::ReadWholeFile(file.path);
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

BENCHMARK(BM_LoadLargeMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
