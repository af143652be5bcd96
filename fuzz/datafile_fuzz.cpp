// Arbitrary data-file bytes loaded into every example map. The first input byte picks
// how the error boxes are answered (stop at the first, or IGNORE every one), the rest
// is the file; the load must stay in bounds whatever the lines hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datafile/data_file.h"
#include "flex/flex_rules.h"
#include "fuzz_support.h"
#include "platform/sink.h"
#include "rommap/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  korv::RecordingSink sink(data[0] & 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const korv::RomMap& loaded : korv::fuzz::ExampleMaps()) {
    korv::RomMap map = loaded;
    korv::FlexTables flex;
    korv::DataFileModel model{map, map.models.empty() ? std::string_view() : std::string_view(map.models.front().name),
                              &flex};
    korv::LoadDataFileBytes(model, bytes, sink);
    if (map.CapcodeE) korv::TakeGroupBscFromSlots(map, flex);
  }
  return 0;
}
