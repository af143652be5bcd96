#pragma once
// The "Edit Data" / "No Function" choice over one address entry of a main screen's list,
// which runs the protocol's address editor that its caller passes.
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"

namespace korv {

// An address editor over list slot `slot`: Closed or Escaped.
using AddressEditorFn = EditEnd (*)(const ScreenParts& parts, ScreenContext& screen, EntryRef entry, bool wasSet,
                                    int slot);

// "Edit Data" / "No Function" for the address entry on list slot `slot`: Closed when
// done, Escaped. Edit Data runs `editor`.
EditEnd AddressEditChoice(const ScreenParts& parts, ScreenContext& screen, EntryRef item, int slot,
                          AddressEditorFn editor);

}  // namespace korv
