// romtool diff / export / ports: a model's settings in the words of the screens, from
// an image, a data file or a pager read over the link, compared or put in a table;
// and the serial devices there are.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "model/codec/shown_settings.h"
#include "model/datafile/data_file.h"
#include "pager_link.h"
#include "platform/cp437.h"
#include "platform/serial_port.h"
#include "platform/text.h"

namespace korv::romtool {

namespace {

// Exit statuses of diff beyond those every command has.
enum DiffStatus : int {
  kDiffSame = 0,
  kDiffDiffer = 1,
  kDiffUsage = kUsageStatus,
  kDiffPort = kStatusPort,
  kDiffFailed = 4,  // a file or the pager could not be read, or its values not decoded
};

// Where a model's settings come from: a file (an image or a data file, told apart by
// their content) or a pager on a serial device.
struct Source {
  std::string name;  // the path, or the device
  bool port = false;
};

struct SourceArgs {
  std::string map, model;
  std::vector<Source> sources;
  PagerArgs link;      // the link options, for every pager named
  std::string format;  // export: --format
  uint16_t ermesAddressForm = 0;
};

// MAP MODEL, then the sources (each a path or --port DEV), the link options and
// --ermes-form anywhere and, where `formatOption`, --format FORMAT. False after a line
// on standard error.
bool ParseSourceArgs(const Args& args, bool formatOption, SourceArgs& out) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool valueOption = arg == "--port" || (formatOption && arg == "--format");
    if (valueOption && i + 1 >= args.size()) {
      std::fprintf(stderr, "romtool: %s needs a value\n", arg.c_str());
      return false;
    }
    if (arg == "--ermes-form") {
      if (!ParseErmesFormOption(args, i, &out.ermesAddressForm)) return false;
    } else if (arg == "--port") {
      if (positional.size() < 2) positional.resize(2);  // MAP and MODEL are missing: refused below
      out.sources.push_back({args[++i], true});
    } else if (formatOption && arg == "--format") {
      out.format = args[++i];
    } else if (arg.size() >= 2 && arg.compare(0, 2, "--") == 0) {
      if (!ParsePagerOption(args, i, false, out.link)) return false;
    } else if (positional.size() < 2) {
      positional.push_back(arg);
    } else {
      out.sources.push_back({arg, false});
    }
  }
  if (positional.size() < 2 || positional[0].empty() || positional[1].empty()) {
    std::fprintf(stderr, "romtool: expected FILE.ROM and MODEL first\n");
    return false;
  }
  out.map = positional[0];
  out.model = positional[1];
  return true;
}

// The model loaded and checked, then its settings from the source: an image decoded as
// a read decodes it, a data file loaded over the defaults as LOAD does, a pager read
// as romtool read reads it. kStatusDone or the status to end with (the messages shown).
PagerStatus LoadSource(const SourceArgs& a, const Source& source, Context& context, LoadedModel& m) {
  if (!LoadCheckedModel(a.map, a.model, context, m)) return kStatusFailed;
  if (source.port) {
    PagerArgs link = a.link;
    link.port = source.name;
    link.files = {a.map, a.model};
    std::string backup;
    if (const PagerStatus s = ReadPagerImage(context, link, m, &backup); s != kStatusDone) return s;
    return DecodeReceivedImage(m.map, m.image, m.tables, context.sink) == DecodeResult::Decoded ? kStatusDone
                                                                                                : kStatusFailed;
  }
  const std::optional<std::string> bytes = ReadInputFile(source.name);
  if (!bytes) return kStatusFailed;
  const FileLook look = LookAtFile(*bytes);
  if (!IsWanted(source.name, look, Wanted::ImageOrDataFile)) return kStatusFailed;
  if (look.kind == FileKind::DataFile) {
    DataFileModel model{m.map, m.modelName, &m.tables.flex};
    std::string reason;
    return ReportedDataFile(LoadSettingsFile(model, source.name, context.sink, &reason), source.name, reason,
                            context) == DataFileResult::Done
               ? kStatusDone
               : kStatusFailed;
  }
  if (!ReadImageFile(source.name, m.image)) return kStatusFailed;
  return DecodeReceivedImage(m.map, m.image, m.tables, context.sink) == DecodeResult::Decoded ? kStatusDone
                                                                                              : kStatusFailed;
}

// The map's texts are code page 437; what romtool prints is UTF-8.
std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
}

std::vector<ShownSetting> Utf8Settings(std::vector<ShownSetting> settings) {
  for (ShownSetting& s : settings)
    for (std::string* text : {&s.section, &s.key, &s.label, &s.value, &s.raw, &s.unit}) *text = Utf8(*text);
  return settings;
}

// A CSV field by RFC 4180: quoted when it holds a comma, a quote or a line end, its
// quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') out += std::string("\\") + c;
    else if (b < 0x20) out += FormatText("\\u%04x", b);
    else out += c;
  }
  return out + "\"";
}

constexpr const char* kColumns[] = {"section", "item", "label", "value", "raw", "unit"};

std::vector<const std::string*> Fields(const ShownSetting& s) {
  return {&s.section, &s.key, &s.label, &s.value, &s.raw, &s.unit};
}

std::string Csv(const std::vector<ShownSetting>& settings) {
  std::string out;
  auto row = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + CsvField(cells[i]);
    out += "\r\n";
  };
  row({std::begin(kColumns), std::end(kColumns)});
  for (const ShownSetting& s : settings) {
    std::vector<std::string> cells;
    for (const std::string* f : Fields(s)) cells.push_back(*f);
    row(cells);
  }
  return out;
}

std::string Json(const std::vector<ShownSetting>& settings) {
  std::string out = "[";
  for (size_t i = 0; i < settings.size(); ++i) {
    out += i ? ",\n  {" : "\n  {";
    const std::vector<const std::string*> fields = Fields(settings[i]);
    for (size_t c = 0; c < fields.size(); ++c)
      out += (c ? ", " : "") + JsonString(kColumns[c]) + ": " + JsonString(*fields[c]);
    out += "}";
  }
  return out + (settings.empty() ? "]\n" : "\n]\n");
}

}  // namespace

std::optional<std::vector<std::string>> ImageSettingDifferences(const std::string& mapPath, const std::string& model,
                                                                const RomImage& a, const RomImage& b,
                                                                Context& context) {
  std::vector<ShownSetting> settings[2];
  const RomImage* images[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    auto m = std::make_unique<LoadedModel>();
    if (!LoadCheckedModel(mapPath, model, context, *m)) return std::nullopt;
    m->image.rom = images[i]->rom;
    if (DecodeReceivedImage(m->map, m->image, m->tables, context.sink) != DecodeResult::Decoded) return std::nullopt;
    settings[i] = Utf8Settings(ShownSettings(m->map, m->tables));
  }
  return SettingDifferences(settings[0], settings[1]);
}

int RunDiff(const Args& args, Context& context) {
  SourceArgs a;
  if (!ParseSourceArgs(args, false, a)) return kDiffUsage;
  context.ermesAddressForm = a.ermesAddressForm;
  if (a.sources.size() != 2) {
    std::fprintf(stderr, "romtool: expected two to compare: images, data files or --port DEV\n");
    return kDiffUsage;
  }
  std::vector<ShownSetting> settings[2];
  for (int i = 0; i < 2; ++i) {
    auto m = std::make_unique<LoadedModel>();
    const PagerStatus status = LoadSource(a, a.sources[static_cast<size_t>(i)], context, *m);
    if (status == kStatusPort) return kDiffPort;
    if (status != kStatusDone) return kDiffFailed;
    settings[i] = Utf8Settings(ShownSettings(m->map, m->tables));
  }
  const std::vector<std::string> lines = SettingDifferences(settings[0], settings[1]);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return lines.empty() ? kDiffSame : kDiffDiffer;
}

int RunExport(const Args& args, Context& context) {
  SourceArgs a;
  a.format = "csv";
  if (!ParseSourceArgs(args, true, a)) return kUsageStatus;
  context.ermesAddressForm = a.ermesAddressForm;
  if (a.sources.size() != 1) {
    std::fprintf(stderr, "romtool: expected one image, data file or --port DEV\n");
    return kUsageStatus;
  }
  if (a.format != "csv" && a.format != "json") {
    std::fprintf(stderr, "romtool: --format is csv or json, not %s\n", a.format.c_str());
    return kUsageStatus;
  }
  auto m = std::make_unique<LoadedModel>();
  const PagerStatus status = LoadSource(a, a.sources[0], context, *m);
  if (status != kStatusDone) return status;
  const std::vector<ShownSetting> settings = Utf8Settings(ShownSettings(m->map, m->tables));
  std::fputs((a.format == "csv" ? Csv(settings) : Json(settings)).c_str(), stdout);
  return 0;
}

int RunPorts(const Args& args, Context&) {
  if (!args.empty()) return kUsageStatus;
  const SerialPortListing listing = ListSerialPorts();
  std::fputs(listing.text.c_str(), stdout);
  return listing.any ? 0 : 1;
}

}  // namespace korv::romtool
