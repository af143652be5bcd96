// libFuzzer target: ROM map reading and the checks after loading, over stored
// (substituted) files and over plain text alike.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sink.h"
#include "rommap/dump.h"
#include "rommap/reader.h"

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
    }
  }
  return 0;
}
