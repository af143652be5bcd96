// Changing one ERMES address.
#include "app/ermes/ermes_address_editor.h"

#include "app/ermes/ermes_address_screen.h"
#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/pocsag/address_editor.h"
#include "link/line/link_screens.h"
#include "model/image/codec_messages.h"
#include "model/ermes/ermes_addresses.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr int kEditorX = 4, kEditorY = 18;
constexpr int kFieldY = kEditorY + 1;

// Cuts or pads to exactly the field's width, so that painting a shorter value also wipes what a
// longer one left behind.
std::string Fit(const std::string& text, int digits) {
  std::string shown = text.substr(0, static_cast<size_t>(digits));
  shown.resize(static_cast<size_t>(digits), ' ');
  return shown;
}

std::string RadixText(long v, bool decimal) { return FormatText(decimal ? "%ld" : "%lx", v); }

// Typing over the field from the character key `first` (a control character starts
// empty): up to `digits` characters in 0x70, an underscore as the cursor. Ends with
// Enter, Esc or an Inc/Dec key; on Enter and Inc/Dec `text` becomes the typed places
// (the rest blanks).
uint16_t TypeErmesAddress(Ui& ui, std::string& text, int x, int y, uint16_t first, int digits) {
  std::string work(static_cast<size_t>(digits), ' ');
  size_t cursor = 0;
  // The key that started the typing counts as the first character, so digits must be at least 1.
  if (first >= 0x20) work[cursor++] = static_cast<char>(first);
  for (;;) {
    std::string shown = work;
    // Only the shown copy gets the underscore, never the text that is returned; a full field shows
    // no cursor.
    if (cursor < shown.size()) shown[cursor] = '_';
    PutText(ui, shown, x, y, attr::List);
    const uint16_t k = GetKey(ui);
    if (k == key::Enter || IsInc(k) || IsDec(k)) {
      // Esc returns without this assignment, so the caller's text is then untouched.
      text = work;
      return k;
    }
    if (k == key::Esc) return k;
    if (k == key::Backspace || k == key::Left || k == key::Delete) {
      // Left and Delete erase the last character just as Backspace does; the cursor always stands
      // behind the last typed place.
      if (cursor > 0) work[--cursor] = ' ';
    } else if (k >= 0x20 && k < 0x100 && cursor < work.size()) {
      work[cursor++] = static_cast<char>(k);
    }
  }
}

// The value text brought into the form the editor shows: TOKYO forms show four times
// the address; with the D request a hexadecimal text is shown in decimal.
std::string ShownEditText(const std::string& value, uint16_t form, bool dRequest) {
  // The second argument of ParseErmesText says whether the text is decimal. Form 1 reads and shows
  // hexadecimal: "3f" is 63, times 4 is 252, shown as "fc". Form 4 always shows decimal, and the D
  // request decides how its stored text is read: with it "10" is 16 and shows as "64", without it
  // "10" is ten and shows as "40".
  switch (form) {
    case 1: return RadixText(ParseErmesText(value, false) * 4, false);
    case 4: return RadixText(ParseErmesText(value, !dRequest) * 4, true);
    case 2: return dRequest ? RadixText(ParseErmesText(value, false), true) : value;
    default: return value;
  }
}

}  // namespace

// Runs one visit to the field in two stages: a first key that starts typing or stepping, then,
// once Inc or Dec is used, a stepping loop. The text comes back in the form's own radix.
// incDecStep returns the net number of steps, so two Inc and one Dec give 1; it counts key
// presses, not the change in value.
FieldEnd ErmesAddressField(const ScreenParts& parts, std::string& text, int x, int y, long hi, long lo, int digits,
                           int32_t& incDecStep) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  const ErmesForm& form = ErmesFormOf(map);
  const bool decimalIn = form.decimal && (parts.mapOptions.ermesDRequest != 0 || map.ErmesAddressHD != 0);
  incDecStep = 0;
  // Both ways out pass through here, so the text is parsed and written anew in the form's radix,
  // repainted in the normal colour, and the key bar is blanked.
  auto end = [&](FieldEnd result) {
    text = RadixText(ParseErmesText(text, decimalIn), form.decimal);
    PutText(ui, Fit(text, digits), x, y, attr::Normal);
    BlankKeyBar(ui);
    return result;
  };
  for (;;) {  // (re)start with the text as it was
    // Every restart takes a fresh copy, and the paths that give up an edit put it back first, so a
    // restart begins with the text the field was entered with.
    const std::string copy = text;
    PutText(ui, std::string(static_cast<size_t>(digits), ' '), x, y, attr::Normal);
    PutText(ui, Fit(text, digits), x, y, attr::Normal);
    FunctionKeyBar(parts, kBarIncDec);
    HideCursor(ui);

    uint16_t k;
    do k = GetKey(ui);
    while (k == 0);
    // Codes below 0x100 are characters here, apart from Enter and Esc. The key that ends the
    // typing replaces k and falls through to the tests below, so Enter accepts the typed text at
    // once and Inc or Dec steps from it.
    if (k < 0x100 && k != key::Enter && k != key::Esc) {
      k = TypeErmesAddress(ui, text, x, y, k, digits);
      if (k == key::Esc) {
        text = copy;
        incDecStep = 0;
        continue;
      }
    }
    if (k == key::Enter) return end(FieldEnd::Entered);
    if (k == key::Esc) {
      text = copy;
      incDecStep = 0;
      return end(FieldEnd::Escaped);
    }
    // Any other key paints the field again and waits anew.
    if (!IsInc(k) && !IsDec(k)) continue;
    // Stepping: from here only Inc, Dec, Enter and Esc count.
    for (;;) {
      if (IsInc(k) || IsDec(k)) {
        const long v = ParseErmesText(text, decimalIn);
        // The limits and the step size are in shown units, which is why the caller multiplies the
        // range by form.scale.
        text = RadixText(IncDecValue(v, IsInc(k), lo, hi, form.scale), form.decimal);
        incDecStep += IsInc(k) ? 1 : -1;
      }
      PutText(ui, Fit(text, digits), x, y, attr::Normal);
      k = GetKey(ui);
      if (k == key::Enter) return end(FieldEnd::Entered);
      // Esc during stepping does not leave the field: it drops the steps and any typing before
      // them and starts over. Another Esc is needed to escape.
      if (k == key::Esc) break;
    }
    text = copy;
    incDecStep = 0;
  }
}

// Opens the window, then repeats field and check until a value is accepted or the technician
// escapes. Nothing is stored before CheckErmesTyped has accepted the value, so Escaped means that
// this editor has stored no address.
EditEnd ErmesAddressEditor(const ScreenParts& parts, ScreenContext& screen, EntryRef ref, [[maybe_unused]] bool wasSet,
                           int slot) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FunctionEntry* entry = EntryAt(map, ref);
  // Checked before the window is opened, so this early return has nothing to close.
  if (entry == nullptr || slot < 0 || slot >= kErmesSlots) return EditEnd::Escaped;
  ErmesBatchState& batch = parts.codec.ermes;

  const ErmesForm& form = ErmesFormOf(map);
  const int d = form.digits;
  const ErmesRange range = ErmesAddressRange(map, *entry);
  const long lo = range.lo * form.scale, hi = range.hi * form.scale;
  // The width follows the digits: with 6 digits the window is 33 wide and covers columns 4 to 36,
  // and the field below starts at 4 + 1 + 12 + 13 = 30 and ends at 35, just inside the frame.
  // Change both formulas together.
  OpenWindow(ui, kEditorX, kEditorY, 3 * d + 15, 3, attr::Popup);
  PutText(ui, FormatText(form.prompt, lo, hi), kEditorX + 1, kFieldY, attr::Popup);

  std::string edit;
  long old = -1;  // nothing to compare with: any value counts as a change
  if (entry->type == kTypeAddress) {
    edit = entry->value;
    old = ErmesEntryValue(map, *entry);
  }
  edit = ShownEditText(edit, map.ErmesAddressForm, parts.mapOptions.ermesDRequest != 0);
  const int fieldX = kEditorX + 1 + 2 * d + 13;
  int32_t incDecStep = 0;

  for (;;) {
    // The field takes the upper limit before the lower one. After a refusal edit keeps the entered
    // text, so the next round starts from it and not from the stored value.
    if (ErmesAddressField(parts, edit, fieldX, kFieldY, hi, lo, d, incDecStep) != FieldEnd::Entered) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    long v = 0;
    const ErmesTyped typed = CheckErmesTyped(map, *entry, batch, slot, edit, &v);
    if (typed == ErmesTyped::OutOfRange) {
      InputIdErrorBox(ui);
      continue;
    }
    PutText(ui, Fit(edit, d), fieldX, kFieldY, attr::Popup);
    if (typed == ErmesTyped::SecondBatch) {
      InputIdErrorBox(ui);
      continue;
    }
    if (typed == ErmesTyped::BatchMismatch) {
      ErrorNotice(ui, 1, 7, {msg::kBatchMismatch, kTextHitAnyKey, "Please Try again to set Address ID"});
      continue;
    }
    // old is -1 when the entry held no address before. The result tells whether the second batch
    // moved as well, and the technician hears of that only after the editor window is closed.
    const bool secondMoved = StoreErmesAddress(map, batch, screen.screenItems, slot, v, old);
    CloseWindow(ui);
    if (secondMoved)
      ErrorNotice(ui, 1, 7, {"2nd_Batch was changed,", "because Basic Address was changed.", "HIT ANY KEY !!"});
    return EditEnd::Closed;
  }
}

}  // namespace korv
