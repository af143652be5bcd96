#pragma once
// Choosing a band for one frequency and typing a new frequency inside it: the typed
// value becomes counter values and value texts at once (a later write sends them).
#include <string>
#include <vector>

#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "model/rommap/frequency_values.h"  // Band
#include "model/rommap/rommap.h"
#include "ui/field_editor.h"

namespace korv {

struct Ui;

// Which dialog layout EnterFrequency uses.
enum class FrequencyDialog : uint8_t { MainScreen, AreaScreen };

// The two-cell band chooser at the panel's dialog anchor; Enter opens the input. Closed
// when a frequency was accepted, Escaped when the chooser was left with Esc.
EditEnd ChooseBand(const ScreenParts& parts, FrequencyPanel& panel, int slot);

// The input dialog for slot inside band: Closed when accepted (texts written, list cell
// and display mark redrawn), Escaped when abandoned (nothing changed).
EditEnd EnterFrequency(const ScreenParts& parts, const FrequencyPanel& panel, int slot, const Band& band,
                       FrequencyDialog placement);

// The 8-character frequency field (digits and '.'). `present` tells whether a digit or '.'
// has been typed during this dialog (the first key of the field decides; it starts false
// for a new dialog and is kept between calls of one dialog). Entered or Escaped.
FieldEnd FrequencyField(Ui& ui, std::string& text, int x, int y, bool& typedBefore, bool& present);

// "Input Data Error !!" window; waits for a key; closes.
void InputDataError(Ui& ui);

// "*" when the slot's display digits are on, else "-"; only when the model has display
// entries.
void ShowDisplayMark(const ScreenParts& parts, int slot, int x, int y);

}  // namespace korv
