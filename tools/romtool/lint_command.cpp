// romtool lint: the warnings a map author needs about a map that loads.
#include <cstdio>

#include "commands.h"
#include "model/lint/map_lint.h"

namespace korv::romtool {

// Lists a map's warnings on standard output. Intended ones are shown and counted apart, and leave
// the exit status at 0 when no others are found.
int RunLint(const Args& args, Context& context) {
  if (args.size() != 1) return kUsageStatus;
  const std::string& path = args[0];
  RomMapOptions options = MapOptions(context);
  RomMap map;
  if (!LoadMapFile(path, options, context, map)) return 1;
  int warnings = 0, intended = 0;
  for (const LintWarning& w : LintRomMap(map)) {
    std::printf("%s:%d: %s%s\n", path.c_str(), w.line, w.intended ? "intended: " : "", w.text.c_str());
    // The conditional picks the variable itself, so each warning raises exactly one counter.
    ++(w.intended ? intended : warnings);
  }
  if (warnings == 0) std::printf("ok (%d intended)\n", intended);
  else std::printf("%d warning%s (%d intended)\n", warnings, warnings == 1 ? "" : "s", intended);
  return warnings == 0 ? 0 : 1;
}

}  // namespace korv::romtool
