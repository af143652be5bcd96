#include "app/kit/unwritten.h"

#include "ui/ui.h"

namespace korv {

namespace {

constexpr std::string_view kTextUnwritten = "Changed values are not written to the pager.";

template <typename Array>
void Append(std::string& out, const Array& values) {
  out.append(reinterpret_cast<const char*>(values.data()), sizeof(values[0]) * values.size());
}

// Everything the editors change, as one text to compare.
std::string EditedState(const RomMap& map, const CodecTables& codec) {
  std::string out;
  for (const FunctionSection& section : map.sections)
    for (const FunctionEntry& e : section.entries) {
      out += e.value;
      out += '\x1f';
      out += std::to_string(e.flags);
      out += '\x1e';
    }
  const FlexTables& f = codec.flex;
  Append(out, f.TYPE), Append(out, f.PHASE), Append(out, f.FRAME), Append(out, f.GRP_F), Append(out, f.BSC),
      Append(out, f.groupBSC), Append(out, f.TONE);
  return out;
}

}  // namespace

void MarkValuesInPager(RunState& run, const RomMap& map, const CodecTables& codec) {
  run.valuesInPager = EditedState(map, codec);
}

bool ValuesChangedSinceInPager(const ScreenParts& parts) {
  return parts.run.valuesInPager && EditedState(parts.map, parts.codec) != *parts.run.valuesInPager;
}

void NoticeUnwrittenValues(const ScreenParts& parts) {
  if (parts.run.onLine && ValuesChangedSinceInPager(parts)) ShowMessageText(parts.ui, kMsgOk, kTextUnwritten);
}

void PagerConnected(RunState& run) {
  run.readBackup.clear();
  run.writeBackup.clear();
  run.readSinceConnect = false;
}

}  // namespace korv
