// libFuzzer target: ROM map reading, the checks after loading and the author's lint,
// over stored (substituted) files and over plain text alike.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/lint/map_lint.h"
#include "model/rommap/dump.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A stored file is taken as it is; the same bytes are also read as the plain text
  // an author writes, so the grammars see readable input too.
  std::string stored(reinterpret_cast<const char*>(data), size);
  std::string plain = stored;
  korv::ScrambleLine(plain);
  for (const std::string* bytes : {&stored, &plain}) {
    korv::RomMap map;
    korv::RecordingSink sink;
    korv::RomMapOptions options;
    options.defaultPassword = "0000";
    options.ermesDRequest = size % 2;
    if (korv::LoadRomMapBytes(*bytes, "FUZZ.ROM", options, sink, map)) {
      if (korv::DumpRomMap(map).empty()) __builtin_trap();
      for (const korv::LintWarning& w : korv::LintRomMap(map))
        if (w.text.empty() || w.line < 1) __builtin_trap();
    }
  }
  return 0;
}
