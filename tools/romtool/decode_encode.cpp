// romtool decode / encode: an image file through the codec of a loaded map.
#include <cstdio>

#include "commands.h"
#include "model/codec/encode.h"
#include "model/protocols/protocols.h"
#include "model/rommap/dump.h"
#include "model/rommap/protocol_traits.h"

namespace korv::romtool {
namespace {

enum DecodeStatus { kDecoded = 0, kNotDecoded = 1, kChecksFailed = 3 };

// FILE.ROM MODEL IMAGE.BIN: the map loaded and checked, the model found, the image
// (exactly 512 bytes) read and decoded. The
// checks a read runs after decoding may still refuse the values (kChecksFailed).
int LoadAndDecode(const std::string& mapPath, const std::string& model, const std::string& imagePath,
                  Context& context, LoadedModel& out) {
  if (!LoadModel(mapPath, model, context, out) || !ReadImageFile(imagePath, out.image)) return kNotDecoded;
  if (DecodeImage(out.map, out.image, out.tables, context.sink) != DecodeResult::Decoded) return kNotDecoded;
  if (const auto after = RulesOf(out.map).afterDecode) after(out.map, out.tables);
  return CheckDecodedValues(out.map, context.sink) == MapCheck::Passed ? kDecoded : kChecksFailed;
}

std::string FlexListing(const RomMap& map, const FlexTables& t) {
  std::string out = "[FLEX]\n";
  const auto slots = FlexSlots(map);
  for (size_t i = 0; i < slots.size(); ++i) {
    const FunctionEntry* e = EntryAt(map, slots[i]);
    out += FormatText("slot %zu %s capcode=%s flags=%u TYPE=%u PHASE=%u FRAME=%u GRP_F=%u BSC=%u TONE=%u\n", i,
                      e ? e->key.c_str() : "?", e ? e->value.c_str() : "", e ? e->flags : 0u, t.TYPE[i], t.PHASE[i],
                      map.CapcodeE ? t.FRAME[i] : t.frame, t.GRP_F[i], t.BSC[i], t.TONE[i]);
  }
  return out;
}

}  // namespace

int RunDecode(const Args& args, Context& context) {
  if (args.size() != 3) return kUsageStatus;
  LoadedModel l;
  const int status = LoadAndDecode(args[0], args[1], args[2], context, l);
  if (status == kNotDecoded) return 1;
  // Values a read would refuse are still listed, after the message that says why.
  std::fputs(DumpRomMap(l.map, true).c_str(), stdout);
  if (TraitsOf(l.map).capcodes) std::fputs(FlexListing(l.map, l.tables.flex).c_str(), stdout);
  return status == kDecoded ? 0 : 1;
}

int RunEncode(const Args& args, Context& context) {
  if (args.size() != 4) return kUsageStatus;
  LoadedModel l;
  if (LoadAndDecode(args[0], args[1], args[2], context, l) != kDecoded) return 1;
  if (EncodeForWrite(l.map, l.image, l.tables, MultiGroupEnabled(l.map), context.sink) != EncodeResult::Encoded) return 1;
  // The function area as the pager holds it after a write: with its checksum byte.
  StoreFunctionAreaChecksum(l.image);
  return WriteImageFile(args[3], l.image) ? 0 : 1;
}

}  // namespace korv::romtool
