#pragma once
// What the technician could lose by accident: settings changed since the pager last
// had them (a Read or a write), and the backups kept of the pager on the line.
#include "app/kit/screen_parts.h"

namespace korv {

// The settings as they stand now count as the pager's (after a Read or a write, and
// when a pager's main screen starts).
void MarkValuesInPager(RunState& run, const RomMap& map, const CodecTables& codec);
// Whether a value, a flag or a FLEX table changed since MarkValuesInPager (false
// before it was ever called).
bool ValuesChangedSinceInPager(const ScreenParts& parts);
// When they did: a notice (O.K. box) that they are not in the pager. F5 and F10 show it
// before they go on.
void NoticeUnwrittenValues(const ScreenParts& parts);

// A pager was connected: nothing has been read from it yet, and the backups kept of
// the one before say nothing of it.
void PagerConnected(RunState& run);

}  // namespace korv
