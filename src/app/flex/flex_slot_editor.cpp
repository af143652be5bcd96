// The dialogs of the FLEX address screens.
#include "app/flex/flex_slot_editor.h"

#include <algorithm>
#include <array>

#include "app/kit/address_choice.h"
#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "app/pocsag/address_editor.h"
#include "link/line/link_screens.h"
#include "model/codec/forget_address.h"
#include "model/flex/flex_rules.h"
#include "model/rommap/reader.h"
#include "platform/integer_literal.h"
#include "platform/text.h"
#include "ui/box_lines.h"
#include "ui/ui.h"

namespace korv {
namespace {

size_t U(int i) { return static_cast<size_t>(i); }
FlexTables& Tables(const ScreenParts& parts) { return parts.codec.flex; }


bool IsStep(uint16_t k) { return IsInc(k) || IsDec(k); }
bool IsPrintable(uint16_t k) { return k >= 0x20 && k < 0x7F; }

// Left-aligned in exactly `width` characters.
void ShowField(Ui& ui, std::string_view text, int x, int y, int width, uint8_t a) {
  std::string shown(text.substr(0, static_cast<size_t>(width)));
  shown.resize(static_cast<size_t>(width), ' ');
  PutText(ui, shown, x, y, a);
}

// One Inc or Dec step in [min, max], wrapping at the ends; min -1: no range to step in.
long Step(long v, bool inc, long min, long max) { return min == -1 ? v : IncDecValue(v, inc, min, max, 1); }

// The error boxes of the frame and BSC entries.
void EntryErrorBox(Ui& ui, std::string_view message, std::string_view again) {
  ErrorNotice(ui, 1, 7, {message, kTextHitAnyKey, again}, 45);
}

// The window of a one-line entry: the prompt from window column 1, the field `fieldAt`
// columns after it.
struct EntryWindow {
  int x, y, width;
  int fieldAt;
  int FieldX() const { return x + 1 + fieldAt; }
  int LineY() const { return y + 1; }
};
void OpenEntryWindow(Ui& ui, const EntryWindow& w, const std::string& prompt) {
  OpenWindow(ui, w.x, w.y, w.width, 3, attr::Popup);
  PutText(ui, prompt, w.x + 1, w.LineY(), attr::Popup);
}

// A bounded number entry (frame, BSC): asked again after the error box until it is
// accepted or escaped. `value` holds the number taken.
EditEnd BoundedEntry(const ScreenParts& parts, const EntryWindow& w, const char* promptFormat, const char* textFormat,
                     int width, long hi, long& value, std::string_view error, std::string_view again) {
  Ui& ui = parts.ui;
  OpenEntryWindow(ui, w, FormatText(promptFormat, 0, static_cast<int>(hi)));
  std::string text = FormatText(textFormat, static_cast<int>(value));
  for (;;) {
    if (FlexNumberField(parts, text, w.FieldX(), w.LineY(), hi, 0, width) == FieldEnd::Escaped) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    const FlexFieldNumber n = ReadFlexField(text);
    if (n.letter != 0 || !n.valid || n.value < 0 || n.value > hi) {
      EntryErrorBox(ui, error, again);
      continue;
    }
    value = n.value;
    CloseWindow(ui);
    return EditEnd::Closed;
  }
}

}  // namespace

FieldEnd FlexNumberField(const ScreenParts& parts, std::string& text, int x, int y, long max, long min, int width) {
  Ui& ui = parts.ui;
  const std::string zero(static_cast<size_t>(width), '0');
  auto leave = [&](uint16_t k) {
    ShowField(ui, text, x, y, width, attr::List);
    BlankKeyBar(ui);
    return k == key::Enter ? FieldEnd::Entered : FieldEnd::Escaped;
  };
  for (;;) {  // (re)start with the text as it was
    const std::string old = text;
    ShowField(ui, text, x, y, width, attr::Normal);
    if (text != zero) FunctionKeyBar(parts, kBarIncDec);
    else BlankKeyBar(ui);
    uint16_t k = GetKey(ui);
    while (k != key::Enter && k != key::Esc && !IsPrintable(k) && !IsStep(k)) k = GetKey(ui);
    if (k == key::Enter) return leave(k);
    if (k == key::Esc) {
      text = old;
      return leave(k);
    }
    bool restart = false;
    if (IsPrintable(k)) {
      BlankKeyBar(ui);
      std::string typed(1, static_cast<char>(k));
      for (;;) {
        std::string shown = typed;
        if (shown.size() < static_cast<size_t>(width)) shown.push_back('_');
        ShowField(ui, shown, x, y, width, attr::Normal);
        k = GetKey(ui);
        if (k == key::Enter) {
          text = typed;
          text.resize(static_cast<size_t>(width), ' ');
          return leave(k);
        }
        if (k == key::Esc) {
          restart = true;
          break;
        }
        if (IsStep(k)) {  // typing ends; the steps go on from what was typed
          text = typed;
          break;
        }
        if (k == key::Backspace || k == key::Left || k == key::Delete) {
          if (!typed.empty()) typed.pop_back();
        } else if (IsPrintable(k) && typed.size() < static_cast<size_t>(width)) {
          typed.push_back(static_cast<char>(k));
        }
      }
      if (restart) {
        text = old;
        continue;
      }
      if (text != zero) FunctionKeyBar(parts, kBarIncDec);
    }
    // Stepping from key k on.
    for (;;) {
      if (IsStep(k)) {
        const FlexFieldNumber n = ReadFlexField(text);
        const long next = Step(n.valid ? n.value : 0, IsInc(k), min, max);
        text = (n.letter != 0 ? std::string(1, n.letter) : std::string()) + std::to_string(next);
        ShowField(ui, text, x, y, width, attr::Normal);
      }
      k = GetKey(ui);
      if (k == key::Enter) return leave(k);
      if (k == key::Esc) {
        text = old;
        restart = true;
        break;
      }
    }
  }
}

void AfterCapcodeEdit(const ScreenParts& parts, int slot) {
  FollowCapcodeEdit(parts.map, Tables(parts), slot, parts.sink);
}

EditEnd FlexCapcodeEntry(const ScreenParts& parts, ScreenContext& screen, EntryRef ref, bool /*wasSet*/, int slot) {
  (void)screen;
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FlexTables& t = Tables(parts);
  FunctionEntry* entry = EntryAt(map, ref);
  if (entry == nullptr || slot < 0 || slot >= kFlexSlotsMax) return EditEnd::Escaped;
  const CapcodeBounds range = CapcodeEntryRange(map, *entry, slot);

  const EntryWindow w{4, map.CapcodeE ? 15 : 12, 44, 30};
  OpenEntryWindow(ui, w, FormatText("Data(%010ld~%010ld):", static_cast<long>(range.lo), static_cast<long>(range.hi)));
  std::string text = (t.CapcodeLetter[U(slot)] != 0 ? std::string(1, t.CapcodeLetter[U(slot)]) : std::string()) + entry->value;
  if (text.size() > static_cast<size_t>(kFlexCapcodeWidth)) text.resize(kFlexCapcodeWidth);

  for (;;) {
    const FieldEnd k = FlexNumberField(parts, text, w.FieldX(), w.LineY(), static_cast<long>(range.hi),
                                       static_cast<long>(range.lo), kFlexCapcodeWidth);
    if (k == FieldEnd::Escaped) {
      CloseWindow(ui);
      return EditEnd::Escaped;
    }
    const FlexFieldNumber n = ReadFlexField(text);
    const CapcodeClass kind = CheckEnteredCapcode(map, t, *entry, slot, n, parts.options.flexSameFrame);
    if (kind == kCapcodeInvalid) {
      InputIdErrorBox(ui);
      continue;
    }
    // The edit choice has set the entry's flags before this entry runs.
    if (map.DisplayCodes && AskAddressDisplay(map, ui, ref, w.y + 1) == YesNo::Escaped) continue;
    StoreFlexCapcode(map, t, slot, n, kind);
    CloseWindow(ui);
    return EditEnd::Closed;
  }
}

void FlexPhaseChooser(const ScreenParts& parts, int slot) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  FlexTables& t = Tables(parts);
  if (slot < 0 || slot >= kFlexSlotsMax) return;
  const int x = map.CapcodeE ? 4 : 3, y = map.CapcodeE ? 13 : 11;
  OpenWindow(ui, x, y, 44, 3, attr::Popup);
  PutText(ui, " None    A      B      C      D    A N Y  ", x + 1, y + 1, attr::List);
  constexpr int kAnyCell = 5;
  const uint16_t phase = t.PHASE[U(slot)];
  int cell = phase <= 4 ? phase : phase == 6 ? kAnyCell : 0;
  auto paint = [&](uint8_t a) { PaintAttr(ui, x + 1 + 7 * cell, y + 1, 6, a); };
  paint(attr::Normal);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if ((k == key::Left && cell > 0) || (k == key::Right && cell < kAnyCell)) {
      paint(attr::List);
      cell += k == key::Left ? -1 : 1;
      paint(attr::Normal);
    } else if (k == key::Enter) {
      const uint16_t chosen = static_cast<uint16_t>(cell == kAnyCell ? 6 : cell);
      t.PHASE[U(slot)] = chosen;
      if (t.TYPE[U(slot)] != 0 && !map.LongCapcodes && slot + 1 < kFlexSlotsMax) t.PHASE[U(slot + 1)] = chosen;
      CloseWindow(ui);
      return;
    } else if (k == key::Esc) {
      CloseWindow(ui);
      return;
    }
  }
}

EditEnd FlexFrameEntry(const ScreenParts& parts, int slot) {
  const RomMap& map = parts.map;
  FlexTables& t = Tables(parts);
  if (slot < 0 || slot >= kFlexSlotsMax) return EditEnd::Escaped;
  uint16_t& frame = map.CapcodeE ? t.FRAME[U(slot)] : t.frame;
  const EntryWindow w = map.CapcodeE ? EntryWindow{59, 13, 20, 14} : EntryWindow{54, 8, 20, 14};
  long value = frame;
  const EditEnd r = BoundedEntry(parts, w, "Data(%03d~%03d):", "%03d", kFlexFrameWidth, 127, value,
                                 "Input Frame data ERROR", "Please Try again to set Frmae data !!");
  if (r == EditEnd::Closed) frame = static_cast<uint16_t>(value);
  return r;
}

void FlexFrameChooser(const ScreenParts& parts, int slot) {
  Ui& ui = parts.ui;
  OpenWindow(ui, 53, 7, 26, 3, attr::Popup);
  PutText(ui, "  Edit Data    Cancel   ", 54, 8, attr::List);
  struct Choice {
    int x, width;
  };
  constexpr Choice kCells[] = {{55, 11}, {67, 10}};
  int cell = 0;
  PaintAttr(ui, kCells[0].x, 8, kCells[0].width, attr::Normal);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if ((k == key::Left && cell == 1) || (k == key::Right && cell == 0)) {
      PaintAttr(ui, kCells[cell].x, 8, kCells[cell].width, attr::List);
      cell = 1 - cell;
      PaintAttr(ui, kCells[cell].x, 8, kCells[cell].width, attr::Normal);
    } else if (k == key::Enter && cell == 0) {
      if (FlexFrameEntry(parts, slot) == EditEnd::Closed) break;
    } else if (k == key::Enter) {
      // As "No Function": a long pair's partner goes with it, and the phases follow.
      const std::vector<EntryRef> slots = FlexSlots(parts.map);
      if (slot >= 0 && U(slot) < slots.size()) {
        ForgetAddress(parts.map, parts.codec, slots[U(slot)], slot);
        DerivePhase(parts.map, Tables(parts), slot);
      }
      break;
    } else if (k == key::Esc) {
      break;
    }
  }
  CloseWindow(ui);
}

EditEnd FlexBscEntry(const ScreenParts& parts, int group) {
  Ui& ui = parts.ui;
  FlexTables& t = Tables(parts);
  if (group < 0 || group >= kFlexGroups) return EditEnd::Escaped;
  long value = t.groupBSC[U(group)];
  const EditEnd r = BoundedEntry(parts, EntryWindow{60, 19, 14, 10}, "Data(%01d~%01d):", "%01d", kFlexBscWidth, 7,
                                 value, "Input BSC data ERROR", "Please Try again to set BSC data !!");
  if (r == EditEnd::Closed) {
    t.groupBSC[U(group)] = static_cast<uint16_t>(value);
    PutText(ui, FormatText("%01d", static_cast<int>(value)), 57, 18 + group, attr::List);
  }
  BlankKeyBar(ui);
  return r;
}

void FlexGroupChooser(const ScreenParts& parts, ScreenContext& screen, int slot) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  FlexTables& t = Tables(parts);
  const std::vector<EntryRef> slots = FlexSlots(map);
  if (slot < 0 || U(slot) >= slots.size()) return;
  OpenWindow(ui, 2, 13, 29, 3, attr::Popup);
  PutText(ui, "   1st      2nd     Multi  ", 3, 14, attr::List);
  int cell = std::min<int>(t.GRP_F[U(slot)], kFlexGroups - 1);
  auto paint = [&](uint8_t a) { PaintAttr(ui, 3 + 9 * cell, 14, 9, a); };
  paint(attr::Normal);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if ((k == key::Left && cell > 0) || (k == key::Right && cell < kFlexGroups - 1)) {
      paint(attr::List);
      cell += k == key::Left ? -1 : 1;
      paint(attr::Normal);
    } else if (k == key::Enter) {
      const uint16_t former = t.GRP_F[U(slot)];
      t.GRP_F[U(slot)] = static_cast<uint16_t>(cell);
      const EditEnd edited = AddressEditChoice(parts, screen, slots[U(slot)], slot, FlexCapcodeEntry);
      AfterCapcodeEdit(parts, slot);
      const int frame = DeriveFrame(map, t, slot, slot + 1);
      if (edited == EditEnd::Closed && FlexSlotSet(map, slots[U(slot)])) {
        t.FRAME[U(slot)] = static_cast<uint16_t>(frame);
        break;
      }
      t.GRP_F[U(slot)] = former;
    } else if (k == key::Esc) {
      AfterCapcodeEdit(parts, slot);
      break;
    }
  }
  CloseWindow(ui);
}

}  // namespace korv
