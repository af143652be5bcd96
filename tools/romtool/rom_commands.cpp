// romtool scramble / unscramble / check / dump.
#include <cstdio>
#include <optional>

#include "commands.h"
#include "model/rommap/dump.h"

namespace korv::romtool {
namespace {

// The substitution is byte by byte and leaves line ends alone, so a whole file can
// be mapped at once.
int MapFile(const Args& args, uint8_t (*map)(uint8_t)) {
  if (args.size() != 2) return kUsageStatus;
  std::optional<std::string> bytes = ReadInputFile(args[0]);
  if (!bytes) return 1;
  for (char& c : *bytes) c = static_cast<char>(map(static_cast<uint8_t>(c)));
  return WriteOutputFile(args[1], *bytes) ? 0 : 1;
}

// Parses FILE [--ermes-d]; false on anything else.
bool MapArgs(const Args& args, std::string& path, RomMapOptions& options) {
  if (args.empty() || args.size() > 2) return false;
  path = args[0];
  if (args.size() == 2) {
    if (args[1] != "--ermes-d") return false;
    options.ermesDRequest = 1;
  }
  return true;
}

// Load and check as start-up does (load, checks after loading, protocol start check).
bool LoadAndCheck(const std::string& path, RomMapOptions& options, Context& context, RomMap& map) {
  RomImage image;
  CodecTables tables;
  return LoadMapFile(path, options, context, map) && PassesStartChecks(map, image, tables, context);
}

}  // namespace

int RunScramble(const Args& args, Context&) { return MapFile(args, ScrambleByte); }
int RunUnscramble(const Args& args, Context&) { return MapFile(args, UnscrambleByte); }

int RunCheck(const Args& args, Context& context) {
  std::string path;
  RomMapOptions options = MapOptions(context);
  if (!MapArgs(args, path, options)) return kUsageStatus;
  RomMap map;
  if (!LoadAndCheck(path, options, context, map)) return 1;
  std::printf("ok\n%s\n", RomMapSummary(map).c_str());
  return 0;
}

int RunDump(const Args& args, Context& context) {
  std::string path;
  RomMapOptions options = MapOptions(context);
  if (!MapArgs(args, path, options)) return kUsageStatus;
  RomMap map;
  if (!LoadMapFile(path, options, context, map)) return 1;
  std::fputs(DumpRomMap(map).c_str(), stdout);
  return 0;
}

}  // namespace korv::romtool
