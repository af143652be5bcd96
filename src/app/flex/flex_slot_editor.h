#pragma once
// The dialogs a FLEX address screen opens on a slot: the capcode entry, the numeric
// field they all edit with, the phase chooser, the frame chooser and entry, the BSC
// entry and the group chooser, with their error boxes. Every accepted change goes into
// the capcode entries and the FlexTables at once.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/rommap.h"
#include "ui/field_editor.h"

namespace korv {

struct ScreenContext;

inline constexpr int kFlexCapcodeWidth = 11;
inline constexpr int kFlexFrameWidth = 3;
inline constexpr int kFlexBscWidth = 1;

// The numeric field of `width` characters at (x, y): typing, or Inc/Dec stepping in
// [min, max] with wrap at the ends (min -1: no stepping); a step key ends typing and
// steps from the typed text. A leading letter stays in front of the number. Entered
// (text as accepted) or Escaped (text as it was).
FieldEnd FlexNumberField(const ScreenParts& parts, std::string& text, int x, int y, long max, long min, int width);

// The capcode entry of slot `slot` (through the address edit choice): Closed when
// accepted (letter, value text and flags set; a long capcode's partner taken), Escaped.
EditEnd FlexCapcodeEntry(const ScreenParts& parts, ScreenContext& screen, EntryRef entry, bool wasSet, int slot);

// The phase chooser of slot `slot`.
void FlexPhaseChooser(const ScreenParts& parts, int slot);
// "Edit Data" / "Cancel" on the frame of slot `slot` (4-slot screen); Cancel takes the
// slot's capcode away.
void FlexFrameChooser(const ScreenParts& parts, int slot);
// The frame entry of slot `slot`: Closed when accepted (FRAME[slot] with CapcodeE, else
// the single frame), Escaped.
EditEnd FlexFrameEntry(const ScreenParts& parts, int slot);
// The BSC entry of group `group`: Closed when accepted, Escaped.
EditEnd FlexBscEntry(const ScreenParts& parts, int group);
// The group chooser of slot `slot` (16-slot screen), with the capcode edit after a
// group was chosen.
void FlexGroupChooser(const ScreenParts& parts, ScreenContext& screen, int slot);

// What follows every capcode edit of slot `slot`: the type check, the partner's letter
// cleared when the slot became long, the phase derivation.
void AfterCapcodeEdit(const ScreenParts& parts, int slot);

}  // namespace korv
