// Changing one ERMES address.
#include "screens/ermes_address_editor.h"

#include "RWROM/codec_messages.h"
#include "RWROM/ermes_addresses.h"
#include "RWROM/pocsag_addresses.h"
#include "control/session.h"
#include "link/link_screens.h"
#include "rommap/reader.h"
#include "screens/address_editor.h"
#include "screens/ermes_address_screen.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr int kEditorX = 4, kEditorY = 18;
constexpr int kFieldY = kEditorY + 1;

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
  if (first >= 0x20) work[cursor++] = static_cast<char>(first);
  for (;;) {
    std::string shown = work;
    if (cursor < shown.size()) shown[cursor] = '_';
    PutText(ui, shown, x, y, attr::List);
    const uint16_t k = GetKey(ui);
    if (k == key::Enter || IsInc(k) || IsDec(k)) {
      text = work;
      return k;
    }
    if (k == key::Esc) return k;
    if (k == key::Backspace || k == key::Left || k == key::Delete) {
      if (cursor > 0) work[--cursor] = ' ';
    } else if (k >= 0x20 && k < 0x100 && cursor < work.size()) {
      work[cursor++] = static_cast<char>(k);
    }
  }
}

// The value text brought into the form the editor shows: TOKYO forms show four times
// the address; with the D request a hexadecimal text is shown in decimal.
std::string ShownEditText(const std::string& value, uint16_t form, bool dRequest) {
  switch (form) {
    case 1: return RadixText(ParseErmesText(value, false) * 4, false);
    case 4: return RadixText(ParseErmesText(value, !dRequest) * 4, true);
    case 2: return dRequest ? RadixText(ParseErmesText(value, false), true) : value;
    default: return value;
  }
}

// Whether slot's batch agrees with the lowest other slot that holds a valid address.
bool BatchAgrees(const ErmesBatchState& batch, int slot) {
  for (int j = 0; j < kErmesSlots; ++j)
    if (j != slot && (batch.SlotValid & (1u << j)))
      return batch.BatchTable[static_cast<size_t>(j)] == batch.BatchTable[static_cast<size_t>(slot)];
  return true;
}

// The value text of an address entry: v in the map's radix, an ADDRESSMA entry keeping
// its letter.
void StoreAddress(const RomMap& map, FunctionEntry& entry, long v, char letter) {
  entry.value = ErmesValueText(map, v);
  if (entry.type == kTypeAddressMa) entry.value.push_back(letter);
}

}  // namespace

int ErmesAddressField(Session& session, std::string& text, int x, int y, long hi, long lo, int digits,
                      int32_t& incDecStep) {
  Ui& ui = session.ui;
  const RomMap& map = *session.map;
  const ErmesForm& form = ErmesFormOf(map);
  const bool decimalIn = form.decimal && (session.mapOptions.ermesDRequest != 0 || map.ErmesAddressHD != 0);
  incDecStep = 0;
  auto end = [&](int result) {
    text = RadixText(ParseErmesText(text, decimalIn), form.decimal);
    PutText(ui, Fit(text, digits), x, y, attr::Normal);
    BlankKeyBar(ui);
    return result;
  };
  for (;;) {  // (re)start with the text as it was
    const std::string copy = text;
    PutText(ui, std::string(static_cast<size_t>(digits), ' '), x, y, attr::Normal);
    PutText(ui, Fit(text, digits), x, y, attr::Normal);
    FunctionKeyBar(session, kBarIncDec);
    HideCursor(ui);

    uint16_t k;
    do k = GetKey(ui);
    while (k == 0);
    if (k < 0x100 && k != key::Enter && k != key::Esc) {
      k = TypeErmesAddress(ui, text, x, y, k, digits);
      if (k == key::Esc) {
        text = copy;
        incDecStep = 0;
        continue;
      }
    }
    if (k == key::Enter) return end(kEditClosed);
    if (k == key::Esc) {
      text = copy;
      incDecStep = 0;
      return end(kEditEscaped);
    }
    if (!IsInc(k) && !IsDec(k)) continue;
    // Stepping: from here only Inc, Dec, Enter and Esc count.
    for (;;) {
      if (IsInc(k) || IsDec(k)) {
        const long v = ParseErmesText(text, decimalIn);
        text = RadixText(IncDecValue(v, IsInc(k), lo, hi, form.scale), form.decimal);
        incDecStep += IsInc(k) ? 1 : -1;
      }
      PutText(ui, Fit(text, digits), x, y, attr::Normal);
      k = GetKey(ui);
      if (k == key::Enter) return end(kEditClosed);
      if (k == key::Esc) break;
    }
    text = copy;
    incDecStep = 0;
  }
}

int ErmesAddressEditor(Session& session, ScreenContext& screen, EntryRef ref, [[maybe_unused]] bool wasSet,
                       int slot) {
  Ui& ui = session.ui;
  RomMap& map = *session.map;
  FunctionEntry* entry = EntryAt(map, ref);
  if (entry == nullptr || slot < 0 || slot >= kErmesSlots) return kEditEscaped;
  ErmesBatchState unused;
  ErmesBatchState& batch = session.codec != nullptr ? session.codec->ermes : unused;
  auto batchOf = [&](int k) -> uint16_t& { return batch.BatchTable[static_cast<size_t>(k)]; };

  const ErmesForm& form = ErmesFormOf(map);
  const int d = form.digits;
  const ErmesRange range = ErmesAddressRange(map, *entry);
  const long lo = range.lo * form.scale, hi = range.hi * form.scale;
  OpenWindow(ui, kEditorX, kEditorY, 3 * d + 15, 3, attr::Popup);
  PutText(ui, FormatText(form.prompt, lo, hi), kEditorX + 1, kFieldY, attr::Popup);

  std::string edit;
  long old = -1;  // nothing to compare with: any value counts as a change
  if (entry->type == kTypeAddress) {
    edit = entry->value;
    old = ErmesEntryValue(map, *entry);
  }
  edit = ShownEditText(edit, map.ErmesAddressForm, session.mapOptions.ermesDRequest != 0);
  const char letter = entry->type == kTypeAddressMa && !entry->value.empty() ? entry->value.back() : 'A';
  const int fieldX = kEditorX + 1 + 2 * d + 13;
  int32_t incDecStep = 0;

  for (;;) {
    if (ErmesAddressField(session, edit, fieldX, kFieldY, hi, lo, d, incDecStep) != kEditClosed) {
      CloseWindow(ui);
      return kEditEscaped;
    }
    long v = ParseErmesText(edit, form.decimal);
    batchOf(slot) = static_cast<uint16_t>(v & 0xF);
    if (v < lo || v > hi || v % form.scale != 0) {
      InputIdErrorBox(ui);
      continue;
    }
    PutText(ui, Fit(edit, d), fieldX, kFieldY, attr::Popup);
    v /= form.scale;
    batchOf(slot) = static_cast<uint16_t>(v & 0xF);

    bool secondMoved = false;
    if (map.ErmesAddressHD) {
      if (!BatchAgrees(batch, slot)) {
        ErrorNotice(ui, 1, 7, {msg::kBatchMismatch, kTextHitAnyKey, "Please Try again to set Address ID"});
        continue;
      }
      batch.SlotValid = static_cast<uint16_t>(batch.SlotValid | (1u << slot));
    } else if (slot == 1) {
      if (batchOf(1) != batchOf(0)) {  // the second address stays in the basic one's batch
        InputIdErrorBox(ui);
        continue;
      }
    } else if (slot == 0 && screen.screenItems.size() > 1) {
      FunctionEntry* second = EntryAt(map, screen.screenItems[1]);
      if (second != nullptr && AddressSet(*second) && batchOf(0) != batchOf(1) && v != old) {
        const long moved = ((ErmesEntryValue(map, *second) & ~0xFL) | batchOf(0)) & 0xFFFFFFL;
        const char secondLetter = second->type == kTypeAddressMa && !second->value.empty() ? second->value.back() : 'A';
        StoreAddress(map, *second, moved, secondLetter);
        batchOf(1) = batchOf(0);
        secondMoved = true;
      }
    }

    StoreAddress(map, *entry, v, letter);
    if (entry->type == kTypeAddress) entry->flags = v < 0 || v > kErmesAddressMax ? kEntryAddressUnset : kEntryAddressSet;
    CloseWindow(ui);
    if (secondMoved)
      ErrorNotice(ui, 1, 7, {"2nd_Batch was changed,", "because Basic Address was changed.", "HIT ANY KEY !!"});
    return kEditClosed;
  }
}

}  // namespace korv
