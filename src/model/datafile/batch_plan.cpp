#include "model/datafile/batch_plan.h"

#include <cctype>
#include <map>

#include "model/codec/encode.h"
#include "model/datafile/csv.h"
#include "model/datafile/entry_setting.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"
#include "platform/text.h"

namespace korv {

namespace {

std::string RowPlace(const BatchPlan& plan, size_t row) {
  return FormatText("row %zu (line %zu)", row + 1, plan.lines[row]);
}

// "ID1 (Address 1), BEEP (Beep), ..." for the message of a name that is not there.
std::string KnownNames(const RomMap& map) {
  std::string text;
  for (const SettingName& n : SetNames(map)) {
    if (!text.empty()) text += ", ";
    text += n.key;
    if (!n.display.empty() && n.display != n.key) text += " (" + n.display + ")";
  }
  return text;
}

bool IsAddressSlot(EntryRef ref) { return ref.slot == kSlotAddress; }

}  // namespace

PlanCheck ReadPlan(std::string_view text, const RomMap& map, BatchPlan* plan) {
  *plan = BatchPlan{};
  const CsvTable table = ParseCsv(text);
  if (table.status != CsvStatus::Ok)
    return {PlanStatus::Unreadable, FormatText("line %zu: %s", table.errorLine,
                                               std::string(CsvStatusText(table.status)).c_str())};
  if (table.records.empty()) return {PlanStatus::Unreadable, "no header line"};
  for (size_t c = 0; c < table.records[0].size(); ++c) {
    const std::string& name = table.records[0][c];
    const EntryRef ref = FindSetting(map, name);
    if (!ref.valid())
      return {PlanStatus::UnknownName,
              "no setting is named \"" + name + "\" (header, column " + std::to_string(c + 1) +
                  "); the names are: " + KnownNames(map)};
    for (size_t earlier = 0; earlier < plan->entries.size(); ++earlier)
      if (plan->entries[earlier] == ref)
        return {PlanStatus::Unreadable, FormatText("the header names one setting twice: \"%s\" (column %zu) and "
                                                   "\"%s\" (column %zu)",
                                                   plan->names[earlier].c_str(), earlier + 1, name.c_str(), c + 1)};
    plan->names.push_back(name);
    plan->entries.push_back(ref);
  }
  for (size_t r = 1; r < table.records.size(); ++r) {
    std::vector<std::string> row = table.records[r];
    if (row.size() > plan->names.size())
      return {PlanStatus::Unreadable, FormatText("row %zu (line %zu) has %zu cells, the header %zu", r,
                                                 table.lines[r], row.size(), plan->names.size())};
    row.resize(plan->names.size());
    plan->cells.push_back(std::move(row));
    plan->lines.push_back(table.lines[r]);
  }
  if (plan->cells.empty()) return {PlanStatus::Unreadable, "no rows under the header"};
  return {};
}

PlanCheck PlanRow(const BatchPlan& plan, size_t row, const PlanBase& base, PlannedPager* out) {
  PlanBase m = base;
  SettingModel model{m.map, m.tables, m.flexSameFrame};
  const std::vector<std::string>& cells = plan.cells[row];
  for (size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].empty()) continue;
    std::string message;
    switch (ApplySetting(model, plan.names[c], cells[c], &message)) {
      case SettingResult::Ok:
        break;
      case SettingResult::UnknownName:
        return {PlanStatus::UnknownName, RowPlace(plan, row) + ": " + message};
      case SettingResult::Refused:
        return {PlanStatus::Refused,
                RowPlace(plan, row) + ", " + plan.names[c] + " = \"" + cells[c] + "\": " + message};
    }
  }
  RecordingSink said;
  if (EncodeForWrite(m.map, m.image, m.tables, MultiGroupEnabled(m.map), said) != EncodeResult::Encoded)
    return {PlanStatus::Refused, RowPlace(plan, row) + ": " + (said.messages.empty() ? "the image does not encode"
                                                                                     : said.messages.back())};
  StoreFunctionAreaChecksum(m.image);
  out->image = m.image;
  out->values.clear();
  for (size_t c = 0; c < cells.size(); ++c)
    if (!cells[c].empty()) out->values.emplace_back(plan.names[c], SettingText(m.map, m.tables, plan.entries[c]));
  return {};
}

std::string AddressIdentity(const RomMap& map, const FunctionEntry& entry, std::string_view shown) {
  std::string_view digits = shown;
  const ProtocolTraits& traits = TraitsOf(map);
  if (traits.capcodes && !digits.empty() && std::isalpha(static_cast<unsigned char>(digits.front())))
    digits.remove_prefix(1);
  if (!traits.capcodes && !traits.batchAddresses && entry.type == kTypeAddressMa && !digits.empty() &&
      std::isalpha(static_cast<unsigned char>(digits.back())))
    digits.remove_suffix(1);
  // What is left must be a number: "No Function" and the like are no address.
  if (digits.empty()) return {};
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return std::string(digits);
}

PlanCheck CheckPlan(const BatchPlan& plan, const PlanBase& base, std::vector<PlannedPager>* pagers) {
  pagers->assign(plan.cells.size(), PlannedPager{});
  for (size_t r = 0; r < plan.cells.size(); ++r) {
    PlanCheck check = PlanRow(plan, r, base, &(*pagers)[r]);
    if (check.status != PlanStatus::Ok) return check;
  }
  // Where each address was first given: its row and column.
  std::map<std::string, std::pair<size_t, size_t>> given;
  for (size_t r = 0; r < plan.cells.size(); ++r) {
    const std::vector<std::pair<std::string, std::string>>& values = (*pagers)[r].values;
    size_t v = 0;
    for (size_t c = 0; c < plan.cells[r].size(); ++c) {
      if (plan.cells[r][c].empty()) continue;
      const std::string& shown = values[v++].second;
      const FunctionEntry* e = EntryAt(base.map, plan.entries[c]);
      if (!IsAddressSlot(plan.entries[c]) || !e) continue;
      const std::string identity = AddressIdentity(base.map, *e, shown);
      if (identity.empty()) continue;
      const auto [at, fresh] = given.emplace(identity, std::make_pair(r, c));
      if (fresh) continue;
      const auto [firstRow, firstColumn] = at->second;
      if (firstRow == r) continue;  // one pager may answer one address twice
      return {PlanStatus::Duplicate,
              FormatText("address %s is given twice: %s, %s and %s, %s", shown.c_str(),
                         RowPlace(plan, firstRow).c_str(), plan.names[firstColumn].c_str(),
                         RowPlace(plan, r).c_str(), plan.names[c].c_str())};
    }
  }
  return {};
}

}  // namespace korv
