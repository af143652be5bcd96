// Arbitrary data-file bytes loaded into every example map. The first input byte picks
// how the error boxes are answered (stop at the first, or IGNORE every one), the rest
// is the file; the load must stay in bounds whatever the lines hold, and a load that
// does not succeed must leave the model exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "model/datafile/data_file.h"
#include "model/flex/flex_rules.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace {

bool Unchanged(const korv::RomMap& before, const korv::RomMap& after, const korv::FlexTables& flex) {
  for (size_t s = 0; s < before.sections.size(); ++s) {
    const auto& a = before.sections[s].entries;
    const auto& b = after.sections[s].entries;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].value != b[i].value || a[i].flags != b[i].flags || a[i].valueSize != b[i].valueSize) return false;
  }
  const korv::FlexTables fresh;
  return before.AddressDisplayFlag == after.AddressDisplayFlag &&
         before.FrequencyDisplayState == after.FrequencyDisplayState && before.pool.used == after.pool.used &&
         flex.TYPE == fresh.TYPE && flex.PHASE == fresh.PHASE && flex.FRAME == fresh.FRAME && flex.frame == fresh.frame &&
         flex.GRP_F == fresh.GRP_F && flex.BSC == fresh.BSC && flex.TONE == fresh.TONE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  korv::RecordingSink sink((data[0] & 1) != 0 ? korv::MessageAnswer::Ok : korv::MessageAnswer::Second);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const korv::RomMap& loaded : korv::fuzz::ExampleMaps()) {
    korv::RomMap map = loaded;
    korv::FlexTables flex;
    korv::DataFileModel model{map, map.models.empty() ? std::string_view() : std::string_view(map.models.front().name),
                              &flex};
    if (korv::LoadDataFileBytes(model, bytes, sink) != korv::DataFileResult::Done && !Unchanged(loaded, map, flex))
      std::abort();
    if (map.CapcodeE) korv::TakeGroupBscFromSlots(map, flex);
  }
  return 0;
}
