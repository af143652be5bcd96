// Function, message, address, capcode, password and [EXTRA] sections: entries with
// their choices, defaults and value buffers.
#include <cstdlib>
#include <cstring>

#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader_internal.h"
#include "platform/integer_literal.h"

namespace korv::detail {
namespace {

bool IsAddressSection(int section) {
  return section == kSecAddress || section == kSecAddressH || section == kSecAddressD;
}

const RomMapItem* ItemOf(const RomMap& map, const FunctionEntry& e, int index) {
  int i = e.items[static_cast<size_t>(index)];
  return i >= 0 ? &map.items[static_cast<size_t>(i)] : nullptr;
}

// Where a list that starts with this section's first entry goes.
void NewListPlace(const ReaderContext& ctx, int& slot, uint16_t& kind) {
  switch (ctx.section) {
    case kSecSystemFunction:
    case kSecUserFunction:
    case kSecPreformMessage: slot = ctx.map.editMenuCount + 1; kind = kSlotKindListed; return;
    case kSecPassword: slot = ctx.map.editMenuCount + 1; kind = kSlotKindPassword; return;
    case kSecExtra: slot = kSlotExtra; kind = kSlotKindListed; return;
    default: slot = kSlotAddress; kind = kSlotKindListed; return;
  }
}

// Type keyword -> type code in these sections; false: the type is not allowed here.
bool EntryType(const ReaderContext& ctx, int code, uint16_t& type) {
  const RomMap& map = ctx.map;
  switch (code) {
    case kType1Bit: case kTypeNBit: case kTypeGBit: case kType1Byte: case kTypeNByte: case kTypeNByteNull:
    case kTypeMBitL: case kTypeMBitM: case kType4Bit: case kTypeBBit: case kTypeBatch:
      type = static_cast<uint16_t>(code);
      return true;
    case kTypeAddDis: type = kTypeAddDis; return true;
    case kTypeAddress: type = kTypeAddress; return !TraitsOf(map).capcodes;
    case kTypeAddressMa: case kTypeGroup: type = static_cast<uint16_t>(code); return TraitsOf(map).groupAddresses;
    case kTypeCapcode: case kTypeFrame: case kTypePhase: case kTypeType: case kTypeBsc: case kTypeGrpF:
      type = static_cast<uint16_t>(code);
      return TraitsOf(map).capcodes;
    case kTypeCapDis: type = kTypeCapDis; return ctx.section != kSecCapcode;
    case kTypeTone: return false;
    default: type = kTypeNone; return true;  // frequency and area keywords mean nothing here
  }
}

bool IsBitRun(uint16_t type) {
  switch (type) {
    case kTypeNBit: case kTypeGroup: case kTypeFrame: case kTypePhase: case kTypeBBit: case kTypeBatch:
    case kTypeBsc: case kTypeGrpF: return true;
    default: return false;
  }
}

// Value buffer size for a header just read; false after a message.
bool SizeValue(ReaderContext& ctx, FunctionEntry& e, bool extra) {
  const RomMap& map = ctx.map;
  const RomMapItem* a = ItemOf(map, e, 0);
  const RomMapItem* b = e.references.size() >= 2 ? ItemOf(map, e, 1) : a;
  switch (e.type) {
    case kType1Bit: case kTypeType: e.valueSize = 4; return true;
    case kTypeGBit: e.valueSize = static_cast<uint16_t>(2 * e.resolvedCount + 2); return true;
    case kType1Byte: e.valueSize = 6; return true;
    case kTypeNByte: case kTypeNByteNull: e.valueSize = static_cast<uint16_t>(e.valueLength + 2); return true;
    case kTypeAddress: case kTypeAddressMa: case kTypeAddDis: case kTypeCapDis: e.valueSize = 10; return true;
    case kTypeCapcode: e.valueSize = 20; return true;
    case kTypeMBitL: case kTypeMBitM: case kType4Bit: {
      // Both ends must be items; [EXTRA] leaves references unresolved.
      if (extra || !a || !b || e.references.size() < 2) return FailLine(ctx, msg::kFunctionGrammar);
      if (a->address > b->address || (a->address == b->address && a->bit < b->bit))
        return FailLine(ctx, msg::kFunctionGrammar);
      int bytes = (b->address - a->address) * 8;
      int n = e.type == kTypeMBitL ? bytes + b->bit - a->bit + 1 : bytes + a->bit - b->bit + 1;
      if (n < 1) return FailLine(ctx, msg::kFunctionGrammar);
      if (e.type == kType4Bit) {
        e.valueLength = static_cast<uint16_t>((n / 2) / 2);
        e.valueSize = static_cast<uint16_t>(e.valueLength + 2);
      } else {
        e.valueSize = static_cast<uint16_t>(4 * (n / 2) + 2);
      }
      return true;
    }
    default:
      if (IsBitRun(e.type)) {
        if (extra) {
          e.valueSize = 100;
          return true;
        }
        if (!a || !b) return FailLine(ctx, msg::kFunctionGrammar);
        if (a->address != b->address) return Fail(ctx, msg::kGroupNbit);
        int n = std::abs(a->bit - b->bit) + 1;
        e.valueSize = static_cast<uint16_t>(2 * n + 2);
        return true;
      }
      e.valueSize = 2;  // types without a meaning here
      return true;
  }
}

bool ReadHeader(ReaderContext& ctx, std::string_view line) {
  RomMap& map = ctx.map;
  if (!PoolAlloc(map.pool, kPoolEntrySize)) return FailLine(ctx, msg::kEntryMemoryLine);
  int slot = 0;
  uint16_t kind = 0;
  NewListPlace(ctx, slot, kind);
  bool started = false;
  FunctionEntry& e = AppendEntry(ctx, slot, kind, &started);
  if (started) {
    if (ctx.section == kSecSystemFunction) map.functionAreaFlag = 2;
    if (ctx.section == kSecUserFunction) map.userAreaFlag = 2;
    if (ctx.section == kSecPreformMessage) map.preformAreaFlag = 2;
  }
  HeaderParts parts;
  if (!SplitHeader(line, parts) || parts.key.size() > kMaxKeyLength) return FailLine(ctx, msg::kEntryGrammar);
  e.key = parts.key;
  e.display = parts.display;
  if (!PoolAlloc(map.pool, PoolStringSize(e.display.size()))) return FailLine(ctx, msg::kEntryMemoryLine);
  int code = LookupItemType(parts.type);
  if (code < 0) return FailLine(ctx, msg::kEntryType);
  if (!EntryType(ctx, code, e.type)) return FailLine(ctx, msg::kTypeNotAllowed);
  for (std::string& r : parts.references) {
    if (e.references.size() >= static_cast<size_t>(kMaxReferences)) return FailLine(ctx, msg::kReference8Over);
    if (!PoolAlloc(map.pool, PoolStringSize(r.size()))) return FailLine(ctx, msg::kEntryMemoryLine);
    e.references.push_back(std::move(r));
  }
  bool extra = ctx.section == kSecExtra;  // [EXTRA] references stay texts
  if (!extra && !ResolveReferences(ctx, e, msg::kEntryUndefined)) return false;
  if (!SizeValue(ctx, e, extra)) return false;
  if (!PoolAlloc(map.pool, e.valueSize)) return FailLine(ctx, msg::kEntryMemoryLine);
  if (e.type == kTypeAddDis || e.type == kTypeCapDis) map.DisplayCodes = true;
  ctx.state = 1;
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first NBYTE choice of [PASSWORD], on its value as written.
bool ExamineModelPassword(ReaderContext& ctx, std::string_view value) {
  RomMap& map = ctx.map;
  bool quoted = !value.empty() && (value.front() == '"' || value.back() == '"');
  if (!quoted) {
    // Byte numbers of four characters (0xHH), a separator at every fifth position.
    bool ok = !value.empty() && (value.size() + 1) % 5 == 0;
    for (size_t i = 0; ok && i < value.size(); i += 5) {
      ok = value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') && IsHexDigit(value[i + 2]) &&
           IsHexDigit(value[i + 3]);
      if (ok && i + 4 < value.size()) ok = value[i + 4] == ',' || value[i + 4] == '|';
    }
    if (!ok) return Fail(ctx, msg::kPassword);
    map.ModelPasswordState = 0;
    map.ModelPassword.clear();
    return true;
  }
  // Only the closing quote and the four characters are looked at: "ABCD" is the form.
  bool ok = value.size() >= 6 && value[5] == '"';
  for (size_t i = 1; ok && i <= 4; ++i) ok = value[i] >= 0x20 && value[i] <= 0x7E;
  std::string password = ok ? std::string(value.substr(1, 4)) : std::string();
  if (!ok || password == ctx.options.defaultPassword) return Fail(ctx, msg::kPassword);
  map.ModelPassword = password;
  map.ModelPasswordState = 1;
  return true;
}

// The bits an NBIT, BATCH or BBIT entry's value is laid over (one byte holds them);
// in [EXTRA], where nothing is laid over the image, a 16-bit word.
int FieldBits(const ReaderContext& ctx, const FunctionEntry& e) {
  if (ctx.section == kSecExtra) return 16;
  return e.type == kType1Byte ? 8 : (e.valueSize - 2) / 2;
}

// The numbers those bits hold.
FieldRange ValueField(const ReaderContext& ctx, const FunctionEntry& e) {
  return {0, (1L << FieldBits(ctx, e)) - 1};
}

// A value written as a number: Unquoted, read as an integer literal and shown "%#04X".
// False for a number the field cannot hold (a text that is no number stays 0).
bool NumberText(std::string_view value, FieldRange field, std::string& text) {
  long v = 0;
  if (ParseIntegerLiteral(Unquote(value), v) && !field.Holds(v)) return false;
  text = HexValueText(static_cast<unsigned long>(v));
  return true;
}

// A range low,high (for 1BYTE also pieces separated by '|'): every number in the field.
bool RangeFits(std::string_view value, FieldRange field) {
  size_t start = 0;
  for (;;) {
    const size_t end = value.find_first_of(",|", start);
    long v = 0;
    if (ParseIntegerLiteral(value.substr(start, end == std::string_view::npos ? end : end - start), v) &&
        !field.Holds(v))
      return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Binary digits go one to a bit: a BBIT text or range bound (its 'b' suffix aside) no
// longer than the field.
bool BinaryFits(const ReaderContext& ctx, const FunctionEntry& e, std::string_view text) {
  if (ctx.section == kSecExtra) return true;
  if (!text.empty() && (text.back() == 'b' || text.back() == 'B')) text.remove_suffix(1);
  return text.size() <= static_cast<size_t>(FieldBits(ctx, e));
}
bool BinaryRangeFits(const ReaderContext& ctx, const FunctionEntry& e, std::string_view range) {
  const size_t comma = range.find(',');
  return BinaryFits(ctx, e, range.substr(0, comma)) &&
         (comma == std::string_view::npos || BinaryFits(ctx, e, range.substr(comma + 1)));
}

// An NBYTE value: a '@' byte list, else the unquoted text. False for a listed number
// that is no byte.
bool NByteValue(std::string_view value, size_t valueLength, std::string& text) {
  bool allBytes = true;
  text = StartsWith(value, "@") ? ByteListValue(value, valueLength, &allBytes) : Unquote(value);
  return allBytes;
}

// A C string ends at its first zero byte.
std::string_view TextPart(const std::string& s) {
  size_t nul = s.find('\0');
  return nul == std::string::npos ? std::string_view(s) : std::string_view(s).substr(0, nul);
}

std::string FirstWord(const std::string& s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = s.find_first_of(" \t", start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ReadChoice(ReaderContext& ctx, FunctionEntry& e, std::string_view line) {
  RomMap& map = ctx.map;
  bool first = e.choices.empty();
  if (!PoolAlloc(map.pool, kPoolChoiceSize))
    return first ? FailLine(ctx, msg::kEntryMemoryLine) : Fail(ctx, msg::kEntryMemory);
  size_t colon = line.find(':');
  std::string_view value = line.substr(colon + 1);
  DataChoice c;
  c.label = Unquote(line.substr(0, colon));
  c.kind = kChoiceSingle;
  switch (e.type) {
    case kTypeNBit: case kType1Byte: case kTypeBatch:
      if (value.find(',') != std::string_view::npos) {
        c.kind = kChoiceRange;
        c.value = std::string(value);
        if (!RangeFits(value, ValueField(ctx, e))) return FailLine(ctx, msg::kEntryGrammar);
      } else if (!NumberText(value, ValueField(ctx, e), c.value)) {
        return FailLine(ctx, msg::kEntryGrammar);
      }
      break;
    case kTypeNByte: case kTypeNByteNull:
      c.kind = (!value.empty() && (value[0] == '"' || value[0] == '@')) ? kChoiceSingle : kChoiceRange;
      if (!NByteValue(value, e.valueLength, c.value)) return FailLine(ctx, msg::kEntryGrammar);
      if (ctx.section == kSecPassword && !ctx.passwordChoiceSeen) {
        ctx.passwordChoiceSeen = true;
        if (!ExamineModelPassword(ctx, value)) return false;
      }
      {
        std::string text(TextPart(e.value));
        if (text.size() < e.valueLength) text.append(e.valueLength - text.size(), '\xFF');
        e.value = std::move(text);
      }
      break;
    case kTypeMBitL: case kTypeMBitM:
      if (value.size() + 3 != e.valueSize) return FailLine(ctx, msg::kMbitSize);
      c.value = std::string(value);
      break;
    case kType4Bit:
      if (!first) return FailLine(ctx, msg::k4BitSelectOne);
      c.kind = kChoiceCharTable;
      c.value = Unquote(value);
      break;
    case kTypeBBit:
      if (value.find(',') != std::string_view::npos) {
        c.kind = kChoiceRange;
        c.value = std::string(value);
        if (!BinaryRangeFits(ctx, e, c.value)) return FailLine(ctx, msg::kEntryGrammar);
      } else {
        c.value = FirstWord(Unquote(value));
        if (!BinaryFits(ctx, e, c.value)) return FailLine(ctx, msg::kEntryGrammar);
      }
      break;
    default: c.value = std::string(value); break;
  }
  bool byteList = StartsWith(value, "@") && (e.type == kTypeNByte || e.type == kTypeNByteNull);
  size_t valueBytes = byteList ? e.valueLength : c.value.size();
  if (!PoolAlloc(map.pool, PoolStringSize(c.label.size())) || !PoolAlloc(map.pool, PoolStringSize(valueBytes)))
    return Fail(ctx, msg::kEntryMemory);
  e.choices.push_back(std::move(c));
  e.flags |= kEntryHasChoices;
  return true;
}

bool ReadDefault(ReaderContext& ctx, FunctionEntry& e, std::string_view line) {
  std::string_view value = line.substr(std::strlen("DEFAULT:"));
  bool extra = ctx.section == kSecExtra;
  switch (e.type) {
    case kTypeNBit: case kType1Byte:
      if (extra) {
        e.value = std::string(value);
      } else if (!NumberText(value, ValueField(ctx, e), e.value)) {
        return FailLine(ctx, msg::kEntryGrammar);
      }
      break;
    case kTypeNByte: case kTypeNByteNull:
      if (!NByteValue(value, e.valueLength, e.value)) return FailLine(ctx, msg::kEntryGrammar);
      break;
    case kTypeMBitL: case kTypeMBitM:
      if (value.size() + 3 != e.valueSize) return FailLine(ctx, msg::kMbitSize);
      e.value = std::string(value);
      break;
    case kType4Bit:
      if (StartsWith(value, "@")) {
        bool allBytes = true;
        std::string digits = ByteListValue(value, e.valueLength, &allBytes);
        if (!allBytes) return FailLine(ctx, msg::k4Bit16Over);  // no byte, so above 15 too
        if (!e.choices.empty()) {
          const std::string& table = e.choices.front().value;
          for (char& d : digits) {
            unsigned v = static_cast<unsigned char>(d);
            if (v > 15) return FailLine(ctx, msg::k4Bit16Over);
            // A table shorter than the value is treated like a '|' there.
            if (v >= table.size() || table[v] == '|') return FailLine(ctx, msg::k4BitIllegal);
            d = table[v];
          }
          e.value = digits;
        } else {
          e.value = std::string(TextPart(digits));
        }
      } else {
        if (e.choices.empty()) return FailLine(ctx, msg::k4BitDefault);
        e.value = Unquote(value);
      }
      break;
    case kTypeBBit:
      if (!BinaryFits(ctx, e, value)) return FailLine(ctx, msg::kEntryGrammar);
      e.value = std::string(value);
      break;
    default: e.value = std::string(value); break;
  }
  if (IsAddressSection(ctx.section)) e.flags = kEntryAddressSet;
  else e.flags |= kEntryValueText;
  e.defaultLine = ctx.lineNumber;
  return true;
}

}  // namespace

std::string ByteListValue(std::string_view text, size_t valueLength, bool* allBytes) {
  std::string bytes = ParseByteList(text, allBytes);
  bytes.resize(valueLength, '\0');
  return bytes;
}

namespace {

// Each comma-separated number of a hexadecimal text, written in decimal.
std::string DecimalNumbers(std::string_view hex) {
  std::string out;
  for (;;) {
    const size_t comma = hex.find(',');
    const std::string_view piece = hex.substr(0, comma);
    if (!piece.empty()) out += std::to_string(ParseErmesText(piece, false));
    if (comma == std::string_view::npos) return out;
    out.push_back(',');
    hex.remove_prefix(comma + 1);
  }
}

}  // namespace

void DecimalAddressTexts(RomMap& map) {
  if (!ErmesDecimalValues(map)) return;
  for (FunctionEntry& e : map.sections[kSlotAddress].entries) {
    if (e.sectionCode != kSecAddressH || e.type != kTypeAddress) continue;
    if (!e.value.empty()) e.value = DecimalNumbers(e.value);
    for (DataChoice& c : e.choices) c.value = DecimalNumbers(c.value);
  }
}

bool ReadEntryLine(ReaderContext& ctx, std::string_view line) {
  RomMap& map = ctx.map;
  if (line == "END") {
    if (ctx.state == 0) return FailLine(ctx, msg::kEntryEnd);
    if (TraitsOf(map).batchAddresses && IsAddressSection(ctx.section) && ctx.listCount == 0 && ctx.state < 10)
      return FailLine(ctx, msg::kFirstAddressDefault);
    if (FunctionEntry* e = OpenEntry(ctx)) e->endLine = ctx.lineNumber;
    ctx.state = 0;
    ++ctx.listCount;
    if (ctx.section == kSecSystemFunction) {
      ctx.resumeSlot = ctx.listSlot;
      ctx.resumeCount = ctx.listCount;
    }
    return true;
  }
  int before = ctx.state;
  if (StartsWith(line, "DEFAULT:")) ctx.state += 10;
  if (StartsWith(line, "DATA:") && ctx.state == 0) return FailLine(ctx, msg::kEntryGrammar);
  if (line.find(':') == std::string_view::npos) return FailLine(ctx, msg::kEntryNoColon);
  switch (ctx.state) {
    case 0: return ReadHeader(ctx, line);
    case 1: {
      FunctionEntry* e = OpenEntry(ctx);
      return e ? ReadChoice(ctx, *e, line) : FailLine(ctx, msg::kEntryGrammar);
    }
    case 10: return FailLine(ctx, msg::kEntryDefault);
    case 11: {
      if (before != 1) return true;  // a line after the DEFAULT: ignored up to END
      FunctionEntry* e = OpenEntry(ctx);
      return e ? ReadDefault(ctx, *e, line) : FailLine(ctx, msg::kEntryGrammar);
    }
    default: return true;
  }
}

}  // namespace korv::detail
