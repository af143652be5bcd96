// [ROM_MAP]: named bytes, byte runs and bits of the code-data image.
#include "model/rommap/reader_internal.h"
#include "platform/integer_literal.h"

namespace korv::detail {
namespace {

constexpr long kMaxAddress = kWordField.max;

bool NameTaken(const ReaderContext& ctx, std::string_view name) { return LookupItem(ctx, name) >= 0; }

bool ReadByteForm(ReaderContext& ctx, std::string_view line, size_t colon, size_t comma, long address) {
  RomMap& map = ctx.map;
  if (!PoolAlloc(map.pool, kPoolItemSize)) return FailLine(ctx, msg::kMemoryByte);
  RomMapItem item;
  item.kind = kItemByte;
  item.address = static_cast<uint16_t>(address);
  item.name = std::string(line.substr(colon + 1));
  item.count = 1;
  if (comma != std::string_view::npos && comma + 1 != colon) {
    long last = 0;
    size_t used = 0;
    if (!ParseIntegerLiteral(line.substr(comma + 1, colon - comma - 1), last, &used) || comma + 1 + used != colon ||
        last < address || last > kMaxAddress || !kWordField.Holds(last - address + 1))
      return FailLine(ctx, msg::kRomMapGrammar);
    item.count = static_cast<uint16_t>(last - address + 1);
  }
  if (item.name.size() > kMaxItemNameLength) return FailLine(ctx, msg::kRomMapGrammar);
  if (!item.name.empty() && NameTaken(ctx, item.name))
    return Fail(ctx, FormatText(msg::kDoubleDefinition, ctx.lineNumber, item.name.c_str()));
  // The table never holds more than 2000 items, empty-named ones included.
  if (map.items.size() >= static_cast<size_t>(kMaxItems))
    return Fail(ctx, FormatText(msg::kItemMaxOver, ctx.lineNumber, kMaxItems));
  AddItem(ctx, std::move(item));
  return true;
}

bool ReadBitForm(ReaderContext& ctx, std::string_view line, size_t colon, long address) {
  RomMap& map = ctx.map;
  std::string_view fields = line.substr(colon + 1);
  int bit = 7;
  size_t start = 0;
  while (bit >= 0) {
    size_t c = fields.find(',', start);
    std::string_view name = fields.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start);
    if (!name.empty()) {
      if (!PoolAlloc(map.pool, kPoolItemSize)) return FailLine(ctx, msg::kMemoryBit);
      if (name.size() > kMaxItemNameLength) return FailLine(ctx, msg::kRomMapGrammar);
      std::string n(name);
      if (NameTaken(ctx, n)) return Fail(ctx, FormatText(msg::kDoubleDefinition, ctx.lineNumber, n.c_str()));
      if (map.items.size() >= static_cast<size_t>(kMaxItems)) return FailLine(ctx, msg::kBitMaxOver);
      AddItem(ctx, RomMapItem{std::move(n), kItemBit, static_cast<uint16_t>(address), 0, static_cast<uint16_t>(bit)});
    }
    --bit;
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  return true;
}

}  // namespace

bool ReadItemLine(ReaderContext& ctx, std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return FailLine(ctx, msg::kRomMapGrammar);
  size_t comma = line.find(',');
  long address = 0;
  size_t used = 0;
  // An address that is no number, or a number followed by other text, is refused.
  size_t addressEnd = std::min(colon, comma);
  if (!ParseIntegerLiteral(line.substr(0, addressEnd), address, &used) || used != addressEnd || address < 0 ||
      address > kMaxAddress)
    return FailLine(ctx, msg::kRomMapGrammar);
  if (comma == std::string_view::npos || comma < colon) return ReadByteForm(ctx, line, colon, comma, address);
  return ReadBitForm(ctx, line, colon, address);
}

}  // namespace korv::detail
