#include "platform/allowed_list.h"

#include <algorithm>

#include "platform/integer_literal.h"

namespace korv {

namespace {

constexpr size_t kMaxTemplate = 119, kMaxTemplateItems = 20, kMaxItemLength = 19;
constexpr long kMaxAllowedCode = 254;

// The whole of s as an integer literal: a template item with trailing text is no item.
bool ReadLiteral(std::string_view s, long* out) {
  size_t used = 0;
  return ParseIntegerLiteral(s, *out, &used) && used == s.size();
}

}  // namespace

AllowedList BuildAllowedList(std::string_view templ) {
  AllowedList list;
  templ = templ.substr(0, std::min(templ.size(), kMaxTemplate));
  size_t items = 0;
  while (!templ.empty() && items < kMaxTemplateItems && list.size() < kMaxAllowedCodes) {
    const size_t bar = templ.find('|');
    std::string_view item = templ.substr(0, bar);
    templ = bar == std::string_view::npos ? std::string_view{} : templ.substr(bar + 1);
    ++items;
    item = item.substr(0, std::min(item.size(), kMaxItemLength));
    long a = 0, b = 0;
    const size_t comma = item.find(',');
    if (comma == std::string_view::npos) {
      if (!ReadLiteral(item, &a)) continue;
      b = a;
    } else if (!ReadLiteral(item.substr(0, comma), &a) || !ReadLiteral(item.substr(comma + 1), &b)) {
      continue;
    }
    b = std::min(b, kMaxAllowedCode);
    for (long c = std::max(a, 0L); c <= b && list.size() < kMaxAllowedCodes; ++c)
      list.push_back(static_cast<uint8_t>(c));
  }
  return list;
}

}  // namespace korv
