// romtool data / apply: data files made from an image, and images made from a data file,
// with the program's own data-file, decoding and encoding code.
#include <optional>
#include <string>

#include "commands.h"
#include "model/codec/encode.h"
#include "model/datafile/data_file.h"

namespace korv::romtool {

int RunData(const Args& args, Context& context) {
  if (args.size() != 4) return kUsageStatus;
  LoadedModel m;
  if (!LoadCheckedModel(args[0], args[1], context, m)) return 1;
  if (!ReadImageFile(args[2], m.image)) return 1;
  if (DecodeReceivedImage(m.map, m.image, m.tables, context.sink) != DecodeResult::Decoded) return 1;
  DataFileModel out{m.map, m.modelName, &m.tables.flex};
  GroupBscIntoSlots(out);
  std::string reason;
  return ReportedDataFile(SaveDataFile(out, args[3], context.sink, &reason), args[3], reason, context) == DataFileResult::Done
             ? 0
             : 1;
}

int RunApply(const Args& args, Context& context) {
  if (args.size() != 4) return kUsageStatus;
  LoadedModel m;
  if (!LoadCheckedModel(args[0], args[1], context, m)) return 1;
  const std::optional<std::string> bytes = ReadInputFile(args[2]);
  if (!bytes || !IsWanted(args[2], LookAtFile(*bytes), Wanted::DataFile)) return 1;
  DataFileModel in{m.map, m.modelName, &m.tables.flex};
  std::string reason;
  if (ReportedDataFile(LoadSettingsFile(in, args[2], context.sink, &reason), args[2], reason, context) != DataFileResult::Done)
    return 1;
  GroupBscIntoSlots(in);
  if (EncodeForWrite(m.map, m.image, m.tables, MultiGroupEnabled(m.map), context.sink) != EncodeResult::Encoded) return 1;
  StoreFunctionAreaChecksum(m.image);  // as the pager holds the function area after a write
  return WriteImageFile(args[3], m.image) ? 0 : 1;
}

}  // namespace korv::romtool
