// [FREQUENCY] and [AREA_FUNCTION]: frequencies with their counters and display
// fields, and the service areas that group addresses, a frequency and a baud rate.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/rommap/frequency_values.h"
#include "model/rommap/reader_internal.h"

namespace korv::detail {
namespace {

bool IsCounter(int code) {
  switch (code) {
    case kTypeFreqCountL: case kTypeFreqCountM: case kTypeFreqRefL: case kTypeFreqRefM:
    case kTypeFreqCountF: case kTypeFreqCountA: case kTypeFreqRefF: return true;
    default: return false;
  }
}

bool FailFrequency(ReaderContext& ctx) { return FailLine(ctx, msg::kFrequencyGrammar); }

bool ReadFrequencyHeader(ReaderContext& ctx, std::string_view line) {
  RomMap& map = ctx.map;
  if (!PoolAlloc(map.pool, kPoolEntrySize)) return Fail(ctx, msg::kFrequencyMemory);
  FunctionEntry& e = AppendEntry(ctx, kSlotFrequency, kSlotKindListed);
  EntryRef self = ctx.openEntry;
  HeaderParts parts;
  if (!SplitHeader(line, parts) || parts.key.size() > kMaxKeyLength) return FailFrequency(ctx);
  e.key = parts.key;
  e.display = parts.display;
  if (!PoolAlloc(map.pool, PoolStringSize(e.display.size()))) return Fail(ctx, msg::kFrequencyMemory);
  int code = LookupItemType(parts.type);
  if (code < 0) return FailFrequency(ctx);

  if (code == kType1Bit || code == kTypeGBit || IsCounter(code)) {
    e.type = static_cast<uint16_t>(code);
    if (code == kTypeFreqCountF || code == kTypeFreqCountA || code == kTypeFreqRefF) map.FlexCounters = true;
  } else if (code == kTypeFreqDis) {
    e.type = kTypeFreqDis;
    map.FrequencyDisplay = true;
    map.FrequencyDisplayState.push_back(0x11);
  } else if (code == kTypeFrequency) {
    if (!(map.CapcodeE && map.frequencyCount >= 1)) {
      e.type = kTypeFrequency;
      ++map.frequencyCount;
    }
  }

  size_t n = parts.references.size();
  if ((code == kType1Bit || code == kTypeFreqDis) && n > 2) return FailLine(ctx, msg::kReference1Over);
  if (IsCounter(code) && n > 2) return FailLine(ctx, msg::kReference2Over);
  if (n > static_cast<size_t>(kMaxReferences)) return FailLine(ctx, msg::kReference8Over);
  for (std::string& r : parts.references) {
    if (!PoolAlloc(map.pool, PoolStringSize(r.size()))) return Fail(ctx, msg::kFrequencyMemory);
    e.references.push_back(std::move(r));
  }
  if (code == kTypeFreqDis && !e.references.empty()) e.references.pop_back();
  if (e.type == kTypeFrequency) {
    map.FrequencyRefCount = static_cast<uint16_t>(n);
    map.frequencyReferences = parts.referenceText;
  }
  if ((code == kType1Bit || code == kTypeGBit) && map.FrequencyRefCount >= 1 &&
      parts.referenceText == map.frequencyReferences && parts.hasReferences)
    map.FrequencyBitEntry = self;
  if ((code == kType1Bit || code == kTypeGBit || IsCounter(code)) && n == 0)
    return FailLine(ctx, msg::kFrequencyNoMapName);
  if (IsCounter(code)) {
    int a = n == 2 ? LookupItem(ctx, e.references[0]) : -1;
    int b = n == 2 ? LookupItem(ctx, e.references[1]) : -1;
    if (a < 0 || b < 0) return FailFrequency(ctx);
    const RomMapItem& A = map.items[static_cast<size_t>(a)];
    const RomMapItem& B = map.items[static_cast<size_t>(b)];
    if (A.address > B.address || (A.address == B.address && A.bit < B.bit)) return FailFrequency(ctx);
  }

  // FREQUENCY references name other entries, not items.
  if (code != kTypeFrequency && !ResolveReferences(ctx, e, msg::kFrequencyUndefined)) return false;

  if (code == kType1Bit) e.valueSize = 4;
  else if (code == kTypeGBit) e.valueSize = static_cast<uint16_t>(2 * n + 2);
  else e.valueSize = 12;
  if (!PoolAlloc(map.pool, e.valueSize)) return Fail(ctx, msg::kFrequencyMemory);
  ctx.state = 1;
  return true;
}

void CountChoice(FunctionEntry& e) {
  if (e.choices.size() == 1) e.flags |= kEntryValueText;
  else e.flags &= static_cast<uint16_t>(~kEntryValueText);
}

bool ReadFrequencyChoice(ReaderContext& ctx, FunctionEntry& e, std::string_view line, bool range) {
  RomMap& map = ctx.map;
  size_t colon = line.find(':');
  std::string_view text = line.substr(colon + 1);
  DataChoice c;
  if (!PoolAlloc(map.pool, kPoolChoiceSize)) return Fail(ctx, msg::kFrequencyMemory);
  if (!range) {
    c.label = Unquote(line.substr(0, colon));
    c.value = std::string(text);
    c.kind = kChoiceFrequencyData;
    e.flags |= kEntryHasChoices;
  } else {
    // RANGE:F1,F2,F3,F4,...: F3 is the label, the rest the value.
    size_t c1 = text.find(',');
    size_t c2 = c1 == std::string_view::npos ? c1 : text.find(',', c1 + 1);
    size_t c3 = c2 == std::string_view::npos ? c2 : text.find(',', c2 + 1);
    if (c3 == std::string_view::npos || c3 == c2 + 1) return FailLine(ctx, msg::kFrequencyRange);
    c.label = Unquote(text.substr(c2 + 1, c3 - c2 - 1));
    c.value = std::string(text.substr(0, c2 + 1)) + std::string(text.substr(c3 + 1));
    c.kind = kChoiceFrequencyRange;
    if (map.FrequencyRefCount >= 1) {
      size_t commas = 0;
      for (char ch : c.value) commas += ch == ',';
      if (commas != static_cast<size_t>(map.FrequencyRefCount) + 5) return FailLine(ctx, msg::kFrequencyRange);
    }
  }
  if (!PoolAlloc(map.pool, PoolStringSize(c.label.size())) || !PoolAlloc(map.pool, PoolStringSize(c.value.size())))
    return Fail(ctx, msg::kFrequencyMemory);
  e.choices.push_back(std::move(c));
  CountChoice(e);
  return true;
}

// False for a listed number that is no byte.
bool ReadFrequencyDefault(FunctionEntry& e, std::string_view line) {
  std::string_view value = line.substr(std::strlen("DEFAULT:"));
  if (StartsWith(value, "@")) {
    bool allBytes = true;
    const std::string bytes = ByteListValue(value, e.valueLength, &allBytes);
    if (!allBytes) return false;
    e.value = bytes.substr(0, bytes.find('\0'));
  } else if (e.type == kType1Bit) {
    e.value = std::string(value);
  } else {
    e.value = Unquote(value);
  }
  if (e.type == kTypeFreqDis || e.type == kTypeFrequency) {
    std::string text = e.value;
    char* end = nullptr;
    long double mhz = std::strtold(text.c_str(), &end);
    // strtold also reads NAN and INF, which name no frequency either.
    if (end != text.c_str() && std::isfinite(mhz)) {
      e.value = FormatText("%07ld", IntegerPart(Round4(mhz * kFrequencyUnitsPerMHz)));
    }
  }
  e.flags = kEntryHasChoices | kEntryValueText;
  return true;
}

}  // namespace

bool ReadFrequencyLine(ReaderContext& ctx, std::string_view line) {
  if (line == "END") {
    if (ctx.state == 0) return FailLine(ctx, msg::kFrequencyEnd);
    const FunctionEntry* e = OpenEntry(ctx);
    if (ctx.state < 10 && !(e && e->type == kTypeFreqDis)) return FailLine(ctx, msg::kFrequencyNoDefault);
    if (FunctionEntry* open = OpenEntry(ctx)) open->endLine = ctx.lineNumber;
    ctx.state = 0;
    ++ctx.listCount;
    return true;
  }
  int before = ctx.state;
  if (StartsWith(line, "DEFAULT:")) ctx.state += 10;
  if (StartsWith(line, "DATA:") || StartsWith(line, "RANGE:")) {
    if (ctx.state == 0) return FailFrequency(ctx);
    ctx.state = StartsWith(line, "DATA:") ? 1 : 2;
  }
  if (line.find(':') == std::string_view::npos) return FailFrequency(ctx);
  FunctionEntry* e = OpenEntry(ctx);
  switch (ctx.state) {
    case 0: return ReadFrequencyHeader(ctx, line);
    case 1:
      if (!e || !ReadFrequencyChoice(ctx, *e, line, false)) return e ? false : FailFrequency(ctx);
      ctx.state = 2;
      return true;
    case 2: return e ? ReadFrequencyChoice(ctx, *e, line, true) : FailFrequency(ctx);
    case 10: return FailLine(ctx, msg::kFrequencyDefault);
    case 11: case 12:
      if (before >= 10 || !e) return true;  // lines after the DEFAULT are ignored
      if (!ReadFrequencyDefault(*e, line)) return FailFrequency(ctx);
      e->defaultLine = ctx.lineNumber;
      return true;
    default: return true;
  }
}

bool ReadAreaLine(ReaderContext& ctx, std::string_view line) {
  RomMap& map = ctx.map;
  const char* name = msg::kAreaSectionName;
  auto fail = [&](const char* format) { return Fail(ctx, FormatText(format, ctx.lineNumber, name)); };
  if (line == "END") {
    if (ctx.state == 0) return fail(msg::kAreaEnd);
    if (FunctionEntry* e = OpenEntry(ctx)) e->endLine = ctx.lineNumber;
    ctx.state = 0;
    ++ctx.listCount;
    return true;
  }
  if (StartsWith(line, "DEFAULT:")) ctx.state += 10;
  if (StartsWith(line, "DATA:") && ctx.state == 0) return fail(msg::kAreaGrammar);
  if (line.find(':') == std::string_view::npos) return fail(msg::kAreaGrammar);
  switch (ctx.state) {
    case 0: {
      if (!PoolAlloc(map.pool, kPoolEntrySize)) return fail(msg::kAreaMemory);
      // More areas than the area table holds are refused here.
      bool full = map.sections[kSlotAreaFunction].entries.size() >= static_cast<size_t>(kMaxAreas) && ctx.listSlot >= 0;
      FunctionEntry& e = AppendEntry(ctx, kSlotAreaFunction, kSlotKindListed);
      HeaderParts parts;
      if (full || !SplitHeader(line, parts) || parts.key.size() > kMaxKeyLength || LookupItemType(parts.type) < 0)
        return fail(msg::kAreaGrammar);
      e.key = parts.key;
      e.display = parts.display;
      e.type = kTypeArea;
      if (!PoolAlloc(map.pool, PoolStringSize(e.display.size()))) return fail(msg::kAreaMemory);
      if (parts.references.size() > static_cast<size_t>(kMaxReferences)) return FailLine(ctx, msg::kReference8Over);
      for (std::string& r : parts.references) {
        if (!PoolAlloc(map.pool, PoolStringSize(r.size()))) return fail(msg::kAreaMemory);
        e.references.push_back(std::move(r));
      }
      ctx.state = 1;
      return true;
    }
    case 1: {
      FunctionEntry* e = OpenEntry(ctx);
      if (!e) return fail(msg::kAreaGrammar);
      size_t colon = line.find(':');
      DataChoice c{Unquote(line.substr(0, colon)), std::string(line.substr(colon + 1)), kChoiceSingle};
      if (!PoolAlloc(map.pool, kPoolChoiceSize) || !PoolAlloc(map.pool, PoolStringSize(c.label.size())) ||
          !PoolAlloc(map.pool, PoolStringSize(c.value.size())))
        return fail(msg::kAreaMemory);
      e->choices.push_back(std::move(c));
      e->flags |= kEntryHasChoices;
      return true;
    }
    case 10: return fail(msg::kAreaDefault);
    default: return true;
  }
}

}  // namespace korv::detail
