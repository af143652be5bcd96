// romtool data / apply: data files made from an image, and images made from a data file,
// with the program's own data-file, decoding and encoding code.
#include <cstdio>
#include <optional>

#include "RWROM/decode.h"
#include "RWROM/encode.h"
#include "RWROM/image.h"
#include "RWROM/start_checks.h"
#include "commands.h"
#include "datafile/data_file.h"
#include "flex/flex_rules.h"
#include "platform/files.h"
#include "rommap/reader.h"

namespace korv::romtool {
namespace {

struct Model {
  RomMap map;
  RomImage image;
  CodecTables tables;
  std::string modelName;  // as the map names it
};

// FILE.ROM and MODEL: the map loaded with every check, the model row found, and the
// protocol's start checks run as at the program's start.
bool LoadModel(const std::string& mapPath, const std::string& model, Context& context, Model& out) {
  RomMapOptions options;
  options.defaultPassword = context.settings.defaultPassword;
  if (!LoadRomMap(mapPath, options, context.sink, out.map)) return false;
  for (const ModelEntry& m : out.map.models) {
    if (SameModelName(m.name, model) == 0) {
      out.modelName = m.name;
      out.image.areas = AreasFromMap(out.map);
      out.image.rom.fill(0xFF);
      return RunProtocolStartChecks(out.map, out.image, out.tables, MultiGroupEnabled(out.map), context.sink) ==
             kStartChecksPassed;
    }
  }
  std::fprintf(stderr, "romtool: %s has no model %s\n", mapPath.c_str(), model.c_str());
  return false;
}

}  // namespace

int RunData(const Args& args, Context& context) {
  if (args.size() != 4) return kUsageStatus;
  Model m;
  if (!LoadModel(args[0], args[1], context, m)) return 1;
  std::string error;
  std::optional<std::string> bytes = ReadWholeFile(args[2], &error);
  if (!bytes || bytes->size() > static_cast<size_t>(kRomSize)) {
    std::fprintf(stderr, "romtool: %s: %s\n", args[2].c_str(),
                 bytes ? "more bytes than an image holds" : error.c_str());
    return 1;
  }
  std::copy(bytes->begin(), bytes->end(), m.image.rom.begin());
  if (!DecodeReceivedImage(m.map, m.image, m.tables, context.sink)) return 1;
  if (m.map.CapcodeE) PropagateGroupBsc(m.map, m.tables.flex);
  DataFileModel out{m.map, m.modelName, &m.tables.flex};
  return SaveDataFile(out, args[3], context.sink) == 1 ? 0 : 1;
}

int RunApply(const Args& args, Context& context) {
  if (args.size() != 4) return kUsageStatus;
  Model m;
  if (!LoadModel(args[0], args[1], context, m)) return 1;
  DataFileModel in{m.map, m.modelName, &m.tables.flex};
  if (LoadDataFile(in, args[2], context.sink) != 1) return 1;
  if (m.map.CapcodeE) {
    TakeGroupBscFromSlots(m.map, m.tables.flex);
    PropagateGroupBsc(m.map, m.tables.flex);
  }
  if (!EncodeForWrite(m.map, m.image, m.tables, MultiGroupEnabled(m.map), context.sink)) return 1;
  StoreFunctionAreaChecksum(m.image);  // as the pager holds the function area after a write
  std::string error;
  const std::string_view data(reinterpret_cast<const char*>(m.image.rom.data()), m.image.rom.size());
  if (!WriteFileAtomic(args[3], data, &error)) {
    std::fprintf(stderr, "romtool: cannot write %s: %s\n", args[3].c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace korv::romtool
