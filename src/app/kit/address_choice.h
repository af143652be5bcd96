#pragma once
// The "Edit Data" / "No Function" choice over one address entry of a main screen's list,
// which runs the protocol's address editor that its caller passes.
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"

namespace korv {

inline constexpr int kEditClosed = 13;
inline constexpr int kEditEscaped = 27;

// An address editor over list slot `slot`: 13 closed, 27 escaped.
using AddressEditorFn = int (*)(const ScreenParts& parts, ScreenContext& screen, EntryRef entry, bool wasSet, int slot);

// "Edit Data" / "No Function" for the address entry on list slot `slot`: 13 done,
// 27 escaped. Edit Data runs `editor`.
int AddressEditChoice(const ScreenParts& parts, ScreenContext& screen, EntryRef item, int slot, AddressEditorFn editor);

}  // namespace korv
