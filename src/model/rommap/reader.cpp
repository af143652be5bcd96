// The ROM map reader: stored lines back to plain text, continued lines, section
// headers, edit-menu lines and the four header sections.
#include <optional>

#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader_internal.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/integer_literal.h"
#include "platform/text.h"

namespace korv {
namespace detail {

bool Fail(ReaderContext& ctx, const std::string& text) {
  ctx.sink.Message(kMsgOk, text);
  return false;
}

FunctionEntry& AppendEntry(ReaderContext& ctx, int newListSlot, uint16_t slotKind, bool* startedList) {
  bool started = ctx.listSlot < 0;
  if (started) {
    ctx.listSlot = newListSlot;
    ctx.listCount = 0;
    FunctionSection& s = ctx.map.sections[static_cast<size_t>(newListSlot)];
    s.entries.clear();  // a new list replaces what the slot held
    s.kind = slotKind;
  }
  if (startedList) *startedList = started;
  auto& entries = ctx.map.sections[static_cast<size_t>(ctx.listSlot)].entries;
  entries.emplace_back();
  entries.back().sectionCode = static_cast<uint16_t>(ctx.section);
  entries.back().line = ctx.lineNumber;
  ctx.openEntry = EntryRef{static_cast<int16_t>(ctx.listSlot), static_cast<int16_t>(entries.size() - 1)};
  return entries.back();
}

FunctionEntry* OpenEntry(ReaderContext& ctx) { return EntryAt(ctx.map, ctx.openEntry); }

int LookupItem(const ReaderContext& ctx, std::string_view name) {
  auto it = ctx.itemIndex.find(std::string(name));
  return it == ctx.itemIndex.end() ? -1 : it->second;
}

void AddItem(ReaderContext& ctx, RomMapItem item) {
  item.line = ctx.lineNumber;
  ctx.itemIndex.emplace(item.name, static_cast<int>(ctx.map.items.size()));  // keeps the first of a name
  ctx.map.items.push_back(std::move(item));
}

bool ResolveReferences(ReaderContext& ctx, FunctionEntry& e, const char* undefinedFormat) {
  for (int i = kMaxReferences - 1; i >= 0; --i) {
    const size_t at = static_cast<size_t>(i);
    std::string_view name;
    if (at < e.references.size() && !e.references[at].empty())
      name = e.references[at];
    else if (i == 0)
      name = e.key;
    else
      continue;
    int item = LookupItem(ctx, name);
    if (item < 0) return Fail(ctx, FormatText(undefinedFormat, ctx.lineNumber, std::string(name).c_str()));
    e.items[at] = static_cast<int16_t>(item);
  }
  e.valueLength = ctx.map.items[static_cast<size_t>(e.items[0])].count;
  uint16_t r = 0;
  while (r < kMaxReferences && e.items[r] >= 0) ++r;
  e.resolvedCount = r;
  return true;
}

bool SplitHeader(std::string_view line, HeaderParts& parts) {
  size_t colon = line.find(':');
  size_t comma = line.find(',', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || comma == std::string_view::npos) return false;
  parts.key = std::string(line.substr(0, colon));
  parts.display = Unquote(line.substr(colon + 1, comma - colon - 1));
  std::string_view rest = line.substr(comma + 1);
  size_t next = rest.find(',');
  parts.type = std::string(rest.substr(0, next));
  parts.references.clear();
  parts.hasReferences = next != std::string_view::npos;
  parts.referenceText = parts.hasReferences ? std::string(rest.substr(next + 1)) : std::string();
  if (parts.hasReferences) {
    std::string_view refs = rest.substr(next + 1);
    size_t start = 0;
    while (true) {
      size_t c = refs.find(',', start);
      parts.references.emplace_back(refs.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
      if (c == std::string_view::npos) break;
      start = c + 1;
    }
  }
  return true;
}

}  // namespace detail

namespace {

using detail::Fail;
using detail::FailLine;
using detail::kByteField;
using detail::kWordField;
using detail::ReaderContext;

constexpr size_t kPhysicalLine = 199;
constexpr size_t kJoinedLimit = 511;
constexpr size_t kCollectLimit = 1023;
constexpr size_t kModelNameLimit = 19;
constexpr size_t kModelCodeLimit = 5;
constexpr size_t kHeaderTextLimit = 19;
constexpr size_t kMenuTitleLimit = 32;

constexpr KeywordRow kSystemKeywords[] = {
    {"PAGING_SYSTEM", 1}, {"PAGINGSYSTEM", 1}, {"FILEVERSION", 2}, {"FILE_TYPE", 3}, {"FILETYPE", 3}, {"EDITION", 4},
};
constexpr KeywordRow kProtocolKeywords[] = {
    {"BIT_RATE", 1}, {"BITRATE", 1}, {"PARITY", 2}, {"DATA_BIT", 3}, {"DATABIT", 3}, {"STOP_BIT", 4}, {"STOPBIT", 4},
};
constexpr KeywordRow kRomAreaKeywords[] = {
    {"ROM_AREA", 1},     {"ROMAREA", 1},   {"FUNCTION_AREA", 2}, {"FUNCTIONAREA", 2}, {"USER_AREA", 3},
    {"USERAREA", 3},     {"SYSTEM_AREA", 4}, {"SYSTEMAREA", 4},  {"PREFORM_AREA", 5}, {"PREFORMAREA", 5},
};

constexpr PagingSystemName kProtocolNames[] = {
    {"POCSAG", kPocsag, false, false},  {"FLEX", kFlex, false, false},  {"ERMES", kErmes, false, false},
    {"ERMES2", kErmes, false, false},   {"POCSAG2", kPocsag, true, false}, {"FLEX2", kFlex, true, false},
    {"FLEX3", kFlex, false, true},
};

template <size_t N>
int Lookup(std::string_view line, const KeywordRow (&rows)[N]) {
  return LookupKeyword(line, rows, N);
}

std::string_view AfterColon(std::string_view line) {
  size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

bool ReadSystemLine(ReaderContext& ctx, std::string_view line) {
  int code = Lookup(line, kSystemKeywords);
  if (code < 0) return FailLine(ctx, msg::kSystemGrammar);
  std::string_view value = AfterColon(line);
  RomMap& map = ctx.map;
  switch (code) {
    case 1: {
      map.pagingSystem = std::string(value.substr(0, kHeaderTextLimit));
      for (const PagingSystemName& p : kProtocolNames) {
        if (EqualNoCase(value, p.name)) {
          map.protocol = p.protocol;
          map.Variant2 = p.variant2;
          map.Flex3 = p.flex3;
          return true;
        }
      }
      return FailLine(ctx, msg::kProtocolType);
    }
    case 2: map.fileVersion = std::string(value.substr(0, kHeaderTextLimit)); return true;
    case 3: map.fileType = std::string(value.substr(0, kHeaderTextLimit)); return true;
    default: return true;
  }
}

bool ReadModelNameLine(ReaderContext& ctx, std::string_view line) {
  size_t comma = line.find(',');
  if (comma == std::string_view::npos) return FailLine(ctx, msg::kModelNameGrammar);
  if (ctx.map.models.size() >= static_cast<size_t>(kMaxModels)) return FailLine(ctx, msg::kModelNameOver);
  ModelEntry row{std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))};
  // Longer texts would not fit the model table's fields: refused rather than cut, since
  // a cut code text would name another model; so is a code that is no one-byte number.
  long code = 0;
  if (row.name.size() > kModelNameLimit || row.code.size() > kModelCodeLimit ||
      (ParseIntegerLiteral(row.code, code) && !kByteField.Holds(code)))
    return FailLine(ctx, msg::kModelNameGrammar);
  ctx.map.models.push_back(std::move(row));
  return true;
}

bool ReadProtocolLine(ReaderContext& ctx, std::string_view line) {
  int code = Lookup(line, kProtocolKeywords);
  if (code < 0) return FailLine(ctx, msg::kProtocolGrammar);
  std::string_view value = AfterColon(line);
  LineSettings& s = ctx.map.line;
  long v = 0;
  bool number = ParseIntegerLiteral(value, v);
  if (number && code != 2 && !kWordField.Holds(v)) return FailLine(ctx, msg::kProtocolGrammar);
  switch (code) {
    case 1: if (number) s.bitRate = static_cast<uint16_t>(v); break;
    case 3: if (number) s.dataBits = static_cast<uint16_t>(v); break;
    case 4: if (number) s.stopBits = static_cast<uint16_t>(v); break;
    case 2: s.parity = value == "ODD" ? 1 : value == "EVEN" ? 2 : 0; break;
    default: break;
  }
  return true;
}

bool ReadRomAreaLine(ReaderContext& ctx, std::string_view line) {
  int code = Lookup(line, kRomAreaKeywords);
  size_t comma = line.find(',');
  if (code < 0 || comma == std::string_view::npos) return FailLine(ctx, msg::kRomAreaGrammar);
  RomMap& map = ctx.map;
  long first = 0, last = 0, third = 1;
  bool hasFirst = ParseIntegerLiteral(AfterColon(line), first);
  bool hasLast = ParseIntegerLiteral(line.substr(comma + 1), last);
  size_t comma2 = line.find(',', comma + 1);
  bool hasThird = comma2 != std::string_view::npos && ParseIntegerLiteral(line.substr(comma2 + 1), third);
  if ((hasFirst && !kWordField.Holds(first)) || (hasLast && !kWordField.Holds(last)) ||
      (hasThird && !kWordField.Holds(third)))
    return FailLine(ctx, msg::kRomAreaGrammar);
  auto set = [&](AreaBounds& area) {
    if (hasFirst) area.first = static_cast<uint16_t>(first);
    if (hasLast) area.last = static_cast<uint16_t>(last);
    area.line = ctx.lineNumber;
  };
  switch (code) {
    case 1:
      set(map.romArea);
      map.blankFill = hasThird ? static_cast<uint16_t>(third) : 1;
      break;
    case 2: set(map.functionArea); map.functionAreaFlag = 2; break;
    case 3: set(map.userArea); map.userAreaFlag = 2; break;
    case 4: set(map.systemArea); break;
    case 5: set(map.preformArea); map.preformAreaFlag = 2; break;
    default: break;
  }
  return true;
}

int SectionOf(std::string_view header) {
  for (const SectionHeaderRow& row : kSectionHeaderTable)
    if (row.header == header) return row.code;
  return kSecNone;
}

void HeaderAction(ReaderContext& ctx, int code) {
  RomMap& map = ctx.map;
  if (code == kSecSystemFunction) {
    if (!ctx.systemFunctionSeen) {
      ctx.systemFunctionSeen = true;
    } else if (ctx.resumeSlot >= 0) {
      ctx.listSlot = ctx.resumeSlot;
      ctx.listCount = ctx.resumeCount;
    }
    return;
  }
  if (code == kSecAddress || (code >= kSecExtra && code <= kSecCapcodeE)) {
    ctx.listSlot = -1;
    if (code == kSecCapcodeL || code == kSecCapcodeE) map.LongCapcodes = true;
    if (code == kSecCapcodeE) map.CapcodeE = true;
    if (TraitsOf(map).batchAddresses && (code == kSecAddressH || code == kSecAddressD)) {
      map.ErmesAddressHD = true;
      // The request is looked at as it stood when the header came, then used up.
      bool dRequest = ctx.options.ermesDRequest != 0;
      ctx.options.ermesDRequest = 0;
      if (dRequest || code == kSecAddressD)
        map.ErmesAddressForm = (map.ErmesAddressForm == 1 || map.ErmesAddressForm == 4) ? 4 : 2;
      ctx.options.ermesAddressForm = map.ErmesAddressForm;
    }
  }
}

bool ReadEditMenuLine(ReaderContext& ctx, std::string_view line) {
  RomMap& map = ctx.map;
  if (++map.editMenuCount > kMaxEditMenus) return FailLine(ctx, msg::kEditMenuOver);
  ctx.listSlot = -1;
  size_t quote = line.find('"');
  if (quote == std::string_view::npos) return FailLine(ctx, msg::kEditMenuGrammar);
  map.sections[static_cast<size_t>(map.editMenuCount + 1)].title = Unquote(line.substr(quote)).substr(0, kMenuTitleLimit);
  if (ctx.section == kSecPassword) map.PasswordMenu = map.editMenuCount;
  return true;
}

bool ReadContentLine(ReaderContext& ctx, std::string_view line) {
  switch (ctx.section) {
    case kSecSystem: return ReadSystemLine(ctx, line);
    case kSecModelName: return ReadModelNameLine(ctx, line);
    case kSecProtocol: return ReadProtocolLine(ctx, line);
    case kSecRomArea: return ReadRomAreaLine(ctx, line);
    case kSecRomMap: return detail::ReadItemLine(ctx, line);
    case kSecFrequency: return detail::ReadFrequencyLine(ctx, line);
    case kSecAreaFunction: return detail::ReadAreaLine(ctx, line);
    case kSecNone: return FailLine(ctx, msg::kNoSection);
    default: return detail::ReadEntryLine(ctx, line);
  }
}

// The comment of a plain line (from the first ';' that cleaning stops at) holds
// "lint-ok": the author marks a warning about this line as intended.
bool CommentAcknowledgesLint(std::string_view plain) {
  for (size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(plain[i]);
    if (c == '\\' || (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;  // the next byte belongs to this one
    } else if (c == ';' && (i + 1 >= plain.size() || plain[i + 1] != '@')) {
      return plain.find("lint-ok", i) != std::string_view::npos;
    }
  }
  return false;
}

// What every map must describe, in file order: without it no model of the map can be
// talked to, read or written (a map cut off early lacks the later ones).
struct RequiredPart {
  const char* message;
  bool (*present)(const RomMap&);
};
constexpr RequiredPart kRequiredParts[] = {
    {msg::kNoPagingSystem, [](const RomMap& m) { return m.protocol != kProtocolNone; }},
    {msg::kNoRomArea, [](const RomMap& m) { return m.romArea.line != 0; }},
    {msg::kNoRomMapSection, [](const RomMap& m) { return !m.items.empty(); }},
};

// Like fgets with a 200-byte buffer: at most 199 bytes, through the newline; a NUL
// ends the text of the line.
std::string_view NextPhysicalLine(std::string_view bytes, size_t& pos) {
  size_t n = 0;
  while (pos + n < bytes.size() && n < kPhysicalLine) {
    if (bytes[pos + n++] == '\n') break;
  }
  std::string_view chunk = bytes.substr(pos, n);
  pos += n;
  size_t nul = chunk.find('\0');
  return nul == std::string_view::npos ? chunk : chunk.substr(0, nul);
}

}  // namespace

MapLoad ReadRomMapBytes(std::string_view bytes, const std::string& path, RomMapOptions& options, MessageSink& sink,
                        RomMap& map) {
  (void)path;
  ResetRomMap(map);
  map.ErmesAddressForm = options.ermesAddressForm;
  ReaderContext ctx{map, options, sink};
  size_t pos = 0;
  std::string collection;
  bool collecting = false;
  while (pos < bytes.size()) {
    std::string raw(NextPhysicalLine(bytes, pos));
    ++ctx.lineNumber;
    UnscrambleLine(raw);
    if (CommentAcknowledgesLint(raw)) map.acknowledgedLines.push_back(ctx.lineNumber);
    std::string line = CleanLine(raw);
    if (line.empty()) continue;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "+@") == 0) {
      line.resize(line.size() - 2);
      if (!collecting) collection.clear();
      collecting = true;
      collection.append(line, 0, kCollectLimit - std::min(collection.size(), kCollectLimit));
      continue;
    }
    if (collecting) {
      collection.append(line, 0, kCollectLimit - std::min(collection.size(), kCollectLimit));
      line = collection.substr(0, kJoinedLimit);
      collecting = false;
    }
    if (line[0] == '[') {
      ++ctx.sectionCount;
      ctx.section = SectionOf(line);
      map.sectionMarks.push_back(SectionMark{ctx.lineNumber, ctx.section, line, 0});
      HeaderAction(ctx, ctx.section);
      continue;
    }
    if (line.compare(0, 3, ";@W") == 0) {
      if (!ReadEditMenuLine(ctx, line)) return MapLoad::Failed;
      continue;
    }
    if (!map.sectionMarks.empty()) ++map.sectionMarks.back().contentLines;
    if (!ReadContentLine(ctx, line)) return MapLoad::Failed;
  }
  if (ctx.state != 0) map.openAtEnd = ctx.openEntry;
  if (ctx.sectionCount == 0) {
    Fail(ctx, msg::kNoRomMapSection);
    return MapLoad::Failed;
  }
  for (const RequiredPart& part : kRequiredParts) {
    if (!part.present(map)) {
      Fail(ctx, part.message);
      return MapLoad::Failed;
    }
  }
  detail::DecimalAddressTexts(map);
  return MapLoad::Loaded;
}

namespace {

// File names are UTF-8 on the system but would show as stray glyphs on a screen.
std::string ShownPath(const std::string& path, const RomMapOptions& options) {
  if (!options.screenDoubleByte) return path;
  return ScreenText(path, *options.screenDoubleByte);
}

}  // namespace

MapLoad ReadRomMap(const std::string& path, RomMapOptions& options, MessageSink& sink, RomMap& map) {
  std::string error;
  std::optional<std::string> bytes = ReadWholeFile(path, &error);
  if (!bytes) {
    ResetRomMap(map);
    // The path as the screen shows it, then the system's reason (a FIFO, a directory and
    // the like are refused: only a regular file is read).
    const std::string shown = ShownPath(path, options) + ": " + ReasonWithoutPath(error, path);
    sink.Message(kMsgOk, FormatText(msg::kCannotOpen, shown.c_str()));
    return MapLoad::Failed;
  }
  return ReadRomMapBytes(*bytes, path, options, sink, map);
}

std::span<const PagingSystemName> PagingSystemNames() { return kProtocolNames; }

}  // namespace korv
