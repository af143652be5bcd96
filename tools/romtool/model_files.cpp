// What several commands share: the map and model named on the command line, and
// image files read and written through the platform's file operations.
#include <cstdio>
#include <optional>

#include "RWROM/start_checks.h"
#include "commands.h"
#include "datafile/data_file.h"
#include "platform/files.h"

namespace korv::romtool {

RomMapOptions MapOptions(const Context& context) {
  RomMapOptions options;
  options.defaultPassword = context.settings.defaultPassword;
  return options;
}

bool LoadModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out) {
  RomMapOptions options = MapOptions(context);
  if (!LoadRomMap(mapPath, options, context.sink, out.map)) return false;
  for (const ModelEntry& m : out.map.models) {
    if (SameModelName(m.name, model) != 0) continue;
    out.modelName = m.name;
    out.image.areas = AreasFromMap(out.map);
    out.image.rom.fill(0xFF);
    return true;
  }
  std::fprintf(stderr, "romtool: %s has no model %s\n", mapPath.c_str(), model.c_str());
  return false;
}

bool PassesStartChecks(RomMap& map, RomImage& image, CodecTables& tables, Context& context) {
  return RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), context.sink) == kStartChecksPassed;
}

bool LoadCheckedModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out) {
  return LoadModel(mapPath, model, context, out) && PassesStartChecks(out.map, out.image, out.tables, context);
}

int ReportedDataFile(int result, const std::string& path, const std::string& reason, Context& context) {
  if (result != kDataFileCannotOpen) return result;
  context.sink.Message(kMsgOk, kTextCannotOpenInputFile);
  std::fprintf(stderr, "romtool: %s: %s\n", path.c_str(), reason.c_str());
  return result;
}

std::optional<std::string> ReadInputFile(const std::string& path) {
  std::string why;  // names the path already
  std::optional<std::string> bytes = ReadWholeFile(path, &why);
  if (!bytes) std::fprintf(stderr, "romtool: cannot read %s\n", why.c_str());
  return bytes;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, NewFileMode mode) {
  std::string why;
  if (WriteFileAtomic(path, bytes, &why, mode)) return true;
  std::fprintf(stderr, "romtool: cannot write %s\n", why.c_str());
  return false;
}

bool ReadImageFile(const std::string& path, RomImage& image) {
  std::optional<std::string> bytes = ReadInputFile(path);
  if (!bytes) return false;
  if (bytes->size() > static_cast<size_t>(kRomSize)) {
    std::fprintf(stderr, "romtool: %s holds %zu bytes; an image has at most %d\n", path.c_str(), bytes->size(),
                 kRomSize);
    return false;
  }
  std::copy(bytes->begin(), bytes->end(), image.rom.begin());
  return true;
}

bool WriteImageFile(const std::string& path, const RomImage& image) {
  return WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(image.rom.data()), image.rom.size()),
                         NewFileMode::Private);
}

}  // namespace korv::romtool
