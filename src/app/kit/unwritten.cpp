#include "app/kit/unwritten.h"

#include "app/kit/session.h"
#include "ui/ui.h"

namespace korv {

namespace {

constexpr std::string_view kTextUnwritten = "Changed values are not written to the pager.";

template <typename Array>
void Append(std::string& out, const Array& values) {
  out.append(reinterpret_cast<const char*>(values.data()), sizeof(values[0]) * values.size());
}

// Everything the editors change, as one text to compare.
std::string EditedState(const Session& s) {
  std::string out;
  for (const FunctionSection& section : s.map.sections)
    for (const FunctionEntry& e : section.entries) {
      out += e.value;
      out += '\x1f';
      out += std::to_string(e.flags);
      out += '\x1e';
    }
  const FlexTables& f = s.codec.flex;
  Append(out, f.TYPE), Append(out, f.PHASE), Append(out, f.FRAME), Append(out, f.GRP_F), Append(out, f.BSC),
      Append(out, f.groupBSC), Append(out, f.TONE);
  return out;
}

}  // namespace

void MarkValuesInPager(Session& s) { s.run.valuesInPager = EditedState(s); }

bool ValuesChangedSinceInPager(const Session& s) {
  return s.run.valuesInPager && EditedState(s) != *s.run.valuesInPager;
}

void NoticeUnwrittenValues(Session& s) {
  if (s.run.onLine && ValuesChangedSinceInPager(s)) ShowMessageText(s.ui, kMsgOk, kTextUnwritten);
}

void PagerConnected(Session& s) {
  s.run.readBackup.clear();
  s.run.writeBackup.clear();
  s.run.readSinceConnect = false;
}

}  // namespace korv
