// What several commands share: the map and model named on the command line, and
// image files read and written through the platform's file operations.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "commands.h"
#include "model/datafile/data_file.h"
#include "model/lint/start_checks.h"
#include "platform/files.h"
#include "platform/text.h"

namespace korv::romtool {

namespace {

// Turns the paths and names of the command line into what the commands work on: a map with its
// model, an image, the bytes of a file. Input is judged by content: LookAtFile classifies the
// bytes, and IsWanted refuses a wrong kind before they are used. LoadModel has to run before
// ReadImageFile on the same LoadedModel, because it fills the image with 0xFF. Failures are
// reported here or through the context's sink, so callers only choose an exit status.
constexpr struct {
  std::string_view name;
  uint16_t form;
} kErmesForms[] = {{"STD", 0}, {"TOKYO", 1}};

}  // namespace

// On entry i is at the option, on success at its value, so the caller's own step moves past both.
// With "--ermes-form tokyo" at 0 and 1, i becomes 1 and *form 1. On failure *form is left alone.
bool ParseErmesFormOption(const Args& args, size_t& i, uint16_t* form) {
  if (i + 1 >= args.size()) {
    std::fprintf(stderr, "romtool: %s needs a value\n", args[i].c_str());
    return false;
  }
  const std::string& name = args[++i];
  for (const auto& f : kErmesForms) {
    if (!EqualNoCase(name, f.name)) continue;
    *form = f.form;
    return true;
  }
  std::fprintf(stderr, "romtool: --ermes-form is STD or TOKYO, not %s\n", name.c_str());
  return false;
}

// Takes the address form from the context as it is now, so an option that changes it must be
// parsed before the map is loaded, as Prepare does.
RomMapOptions MapOptions(const Context& context) {
  RomMapOptions options;
  options.defaultPassword = context.settings.defaultPassword;
  options.ermesAddressForm = context.ermesAddressForm;
  return options;
}

// When the model is not found, out.map is already filled, so a false result means out must not be
// used.
bool LoadModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out) {
  RomMapOptions options = MapOptions(context);
  if (!LoadMapFile(mapPath, options, context, out.map)) return false;
  for (const ModelEntry& m : out.map.models) {
    if (!SameModelName(m.name, model)) continue;
    // The map's own spelling is kept, not the one typed, and goes on into data files, backups and
    // summaries.
    out.modelName = m.name;
    out.image.areas = AreasFromMap(out.map);
    // Bytes that no later step reads in or encodes stay 0xFF.
    out.image.rom.fill(0xFF);
    return true;
  }
  std::fprintf(stderr, "romtool: %s has no model %s\n", mapPath.c_str(), model.c_str());
  return false;
}

bool PassesStartChecks(RomMap& map, RomImage& image, CodecTables& tables, Context& context) {
  return RunProtocolStartChecks(map, image, tables, MultiGroupEnabled(map), context.sink) == StartCheckResult::Passed;
}

// The checks need the map and image that LoadModel fills, so the order matters.
bool LoadCheckedModel(const std::string& mapPath, const std::string& model, Context& context, LoadedModel& out) {
  return LoadModel(mapPath, model, context, out) && PassesStartChecks(out.map, out.image, out.tables, context);
}

// Hands the result back unchanged, so callers can wrap the load or save call in it. Only
// CannotOpen is reported here.
DataFileResult ReportedDataFile(DataFileResult result, const std::string& path, const std::string& reason, Context& context) {
  if (result != DataFileResult::CannotOpen) return result;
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

namespace {

// Compared with the first line unscrambled but not cleaned, so it must match exactly.
constexpr std::string_view kDataFileFirstLine = "[SYSTEM]";
// Section headers only a ROM map has, as the reader sees them cleaned.
constexpr std::string_view kMapOnlySections[] = {"[PROTOCOL]", "[ROM_AREA]", "[ROM_MAP]"};
// The header lines a data file begins with, as it writes them, and a map's own line.
constexpr std::string_view kDataPagingSystem = "PAGING_SYSTEM :";
constexpr std::string_view kDataModelName = "MODELNAME :";
constexpr std::string_view kMapPagingSystem = "PAGING_SYSTEM:";
// A header line is shown whole up to this many characters.
constexpr size_t kShownLine = 40;

// A line as a message may show it: printable ASCII, cut to a length.
std::string Shown(std::string_view line) {
  std::string out;
  // Bytes from 0x80 up become a question mark whether char is signed or not: negative values fail
  // the first test, large ones the second.
  for (char c : line.substr(0, kShownLine)) out += c >= 0x20 && c < 0x7F ? c : '?';
  return out;
}

// Returns literals only, which end in a null character; IsWanted relies on that when it prints
// data() with %s.
std::string_view Kind(Wanted wanted) {
  switch (wanted) {
    case Wanted::Image: return "a 512-byte image";
    case Wanted::DataFile: return "a data file";
    case Wanted::ImageOrDataFile: return "a 512-byte image or a data file";
    case Wanted::RomMap: return "a ROM map";
  }
  return "";
}

}  // namespace

// The tests run from the most telling to the least: a map-only section, then the first line, then
// the size. A data file that happens to be 512 bytes long is therefore not taken for an image.
FileLook LookAtFile(std::string_view bytes) {
  FileLook look;
  look.size = bytes.size();
  std::vector<std::string> lines = SplitLines(bytes);
  // Stored files are substituted, so this comes before any comparison. Only the split copies
  // change, not the caller's bytes.
  for (std::string& line : lines) UnscrambleLine(line);

  std::string dataHeader, mapSystem;
  bool mapSections = false;
  for (const std::string& line : lines) {
    if (line.starts_with(kDataPagingSystem) || line.starts_with(kDataModelName))
      dataHeader += (dataHeader.empty() ? "" : ", ") + Shown(line);
    const std::string clean = CleanLine(line);
    if (mapSystem.empty() && clean.starts_with(kMapPagingSystem)) mapSystem = Shown(clean);
    for (std::string_view section : kMapOnlySections) mapSections = mapSections || clean == section;
  }
  if (mapSections) {
    look.kind = FileKind::RomMap;
    look.description = "a ROM map" + (mapSystem.empty() ? std::string() : " (" + mapSystem + ")");
  } else if (!lines.empty() && lines[0] == kDataFileFirstLine) {
    look.kind = FileKind::DataFile;
    look.description = "a data file (" + (dataHeader.empty() ? std::string(kDataFileFirstLine) : dataHeader) + ")";
  } else if (bytes.size() == static_cast<size_t>(kRomSize)) {
    look.kind = FileKind::Image;
    look.description = FormatText("a %d-byte image", kRomSize);
  } else {
    look.description = FormatText("a file of %zu bytes", bytes.size());
  }
  return look;
}

bool IsWanted(const std::string& path, const FileLook& look, Wanted wanted) {
  const bool ok = [&] {
    switch (wanted) {
      case Wanted::Image: return look.kind == FileKind::Image;
      case Wanted::DataFile: return look.kind == FileKind::DataFile;
      case Wanted::ImageOrDataFile: return look.kind == FileKind::Image || look.kind == FileKind::DataFile;
      // What looks like nothing in particular may still be a map the reader can say more of.
      case Wanted::RomMap: return look.kind == FileKind::RomMap || look.kind == FileKind::Other;
    }
    return false;
  }();
  if (ok) return true;
  // A wrong size is the likely mistake here, so the count is named: a file of 511 bytes is told
  // that an image has exactly 512.
  const bool imageWanted = wanted == Wanted::Image || wanted == Wanted::ImageOrDataFile;
  if (look.kind == FileKind::Other && imageWanted)
    std::fprintf(stderr, "romtool: %s holds %zu bytes, not %s; an image has exactly %d\n", path.c_str(), look.size,
                 Kind(wanted).data(), kRomSize);
  else
    std::fprintf(stderr, "romtool: %s is %s, not %s\n", path.c_str(), look.description.c_str(), Kind(wanted).data());
  return false;
}

bool ReadImageFile(const std::string& path, RomImage& image) {
  std::optional<std::string> bytes = ReadInputFile(path);
  if (!bytes || !IsWanted(path, LookAtFile(*bytes), Wanted::Image)) return false;
  // IsWanted has let through only kRomSize bytes, which keeps the copy within the image. The areas
  // stay as they were.
  std::copy(bytes->begin(), bytes->end(), image.rom.begin());
  return true;
}

// The file is read here for its kind and again by LoadRomMap, which opens the path itself.
bool LoadMapFile(const std::string& path, RomMapOptions& options, Context& context, RomMap& map) {
  // A file that cannot be read is the reader's to report, in the program's words.
  if (std::optional<std::string> bytes = ReadWholeFile(path); bytes && !IsWanted(path, LookAtFile(*bytes), Wanted::RomMap))
    return false;
  return LoadRomMap(path, options, context.sink, map) == MapLoad::Loaded;
}

bool WriteImageFile(const std::string& path, const RomImage& image) {
  return WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(image.rom.data()), image.rom.size()),
                         NewFileMode::Private);
}

}  // namespace korv::romtool
