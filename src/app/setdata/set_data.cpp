#include "app/setdata/set_data.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/kit/function_key_bar.h"
#include "app/kit/protocol_screens.h"
#include "app/kit/screen_context.h"
#include "app/setdata/editor_common.h"
#include "app/setdata/password_screen.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "model/rommap/value_readers.h"
#include "model/setdata/entry_store.h"
#include "model/setdata/entry_view.h"
#include "ui/box_lines.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {

namespace {

// Geometry of the editor.
constexpr int kFrameX = 3, kFrameTop = 2, kFrameBottom = 18, kFrameInner = 72, kTeeRow = 5;
constexpr int kListX = 5, kListY = 6, kListRows = 12;
constexpr int kChoiceBoxX = 3, kChoiceBoxY = 19, kChoiceBoxW = 74, kChoiceBoxH = 3, kChoiceRow = 20;
constexpr int kDialogX = 5, kDialogY = 21, kDialogH = 3;
constexpr int kWideDialogY = 19, kWideDialogW = 73, kWideDialogH = 4;  // fields over 64 bytes
constexpr int kOneLineField = 64;

constexpr std::string_view kItemHeading = "Item";
constexpr std::string_view kSetDataHeading = "Set Data";
constexpr std::string_view kDataPrompt = "DATA:";

enum class Applied { Done, Escaped, Ignored };

struct Editor {
  SetDataContext& ctx;
  Ui& ui;
  int slot;
  int depth = 0;  // windows open below the editor's own
  std::array<int, kListRows> visible{};  // entry index per row, -1 none
  int row = 0;
  ChoiceView choice;
  uint16_t pendingKey = 0;
  int pendingCount = 0;
  bool defaultsApplied = false;

  Editor(SetDataContext& c, int s) : ctx(c), ui(c.parts.ui), slot(s) { visible.fill(-1); }

  RomMap& Map() { return ctx.parts.map; }
  FunctionSection& Section() { return Map().sections[static_cast<size_t>(slot)]; }
  FunctionEntry* EntryOnRow(int r) {
    int i = visible[static_cast<size_t>(r)];
    return i < 0 ? nullptr : &Section().entries[static_cast<size_t>(i)];
  }

  // Walks the list from `from` (exclusive) in direction `step` to the next listed entry.
  int NextListed(int from, int step) {
    if (Section().kind != kSlotKindListed) return -1;
    const auto& entries = Section().entries;
    for (int i = from + step; i >= 0 && i < static_cast<int>(entries.size()); i += step)
      if (EntryListed(entries[static_cast<size_t>(i)])) return i;
    return -1;
  }

  void DrawRow(int r, bool highlighted) {
    ClearArea(ui, kListX, kListY + r, kEntryLineWidth, 1, attr::List);
    if (FunctionEntry* e = EntryOnRow(r)) PutText(ui, EntryLine(*e), kListX, kListY + r, attr::List);
    if (highlighted && EntryOnRow(r)) PaintAttr(ui, kListX, kListY + r, kEntryLineWidth, attr::Normal);
  }

  void RedrawList() {
    visible.fill(-1);
    int i = NextListed(-1, 1);
    for (int r = 0; r < kListRows && i >= 0; ++r, i = NextListed(i, 1)) visible[static_cast<size_t>(r)] = i;
    row = 0;
    for (int r = 0; r < kListRows; ++r) DrawRow(r, r == row);
    RebuildChoice();
  }

  void RebuildChoice() {
    if (FunctionEntry* e = EntryOnRow(row)) {
      choice.Build(*e);
    } else {
      choice = ChoiceView{};
    }
    choice.Draw(ui, kListX, kChoiceRow);
  }

  void MoveHighlight(int to) {
    DrawRow(row, false);
    row = to;
    DrawRow(row, true);
    RebuildChoice();
  }

  bool Up() {
    if (!EntryOnRow(row)) return false;
    if (row > 0) {
      MoveHighlight(row - 1);
      return true;
    }
    int prev = NextListed(visible[0], -1);
    if (prev < 0) return false;
    ScrollArea(ui, kListX, kListY, kListX + kEntryLineWidth - 1, kListY + kListRows - 1, 1);
    std::move_backward(visible.begin(), visible.end() - 1, visible.end());
    visible[0] = prev;
    DrawRow(1, false);
    DrawRow(0, true);
    RebuildChoice();
    return true;
  }

  bool Down() {
    if (!EntryOnRow(row)) return false;
    if (row < kListRows - 1) {
      if (!EntryOnRow(row + 1)) return false;
      MoveHighlight(row + 1);
      return true;
    }
    int next = NextListed(visible[kListRows - 1], 1);
    if (next < 0) return false;
    ScrollArea(ui, kListX, kListY, kListX + kEntryLineWidth - 1, kListY + kListRows - 1, 0);
    std::move(visible.begin() + 1, visible.end(), visible.begin());
    visible[kListRows - 1] = next;
    DrawRow(kListRows - 2, false);
    DrawRow(kListRows - 1, true);
    RebuildChoice();
    return true;
  }

  int LastFilledRow() {
    int last = -1;
    for (int r = 0; r < kListRows; ++r)
      if (EntryOnRow(r)) last = r;
    return last;
  }

  void CloseDown() { CloseEditorArea(ui, depth); }

  void DrawFrame() {
    // Only the lines: the inside keeps what is drawn there.
    const std::string across = Rep('-', kFrameInner);
    const std::string side = BoxLine(ui, "|");
    PutText(ui, BoxLine(ui, "L" + across + "R"), kFrameX, kFrameTop, attr::Popup);
    for (int y = kFrameTop + 1; y < kFrameBottom; ++y) {
      PutText(ui, side, kFrameX, y, attr::Popup);
      PutText(ui, side, kFrameX + kFrameInner + 1, y, attr::Popup);
    }
    PutText(ui, BoxLine(ui, "[" + across + "]"), kFrameX, kTeeRow, attr::Popup);
    PutText(ui, BoxLine(ui, "l" + across + "r"), kFrameX, kFrameBottom, attr::Popup);
    const std::string& title = Section().title;
    PutText(ui, Displayable(title), (78 - static_cast<int>(title.size())) / 2, 3, attr::Popup);
    PutText(ui, kItemHeading, 16, 4, attr::Popup);
    PutText(ui, kSetDataHeading, 53, 4, attr::Popup);
  }

  // ---- entry dialogs ------------------------------------------------------------

  // Between the bounds of a range box's title.
  char RangeSeparator() const { return ui.doubleByte ? '~' : static_cast<char>(0xC4); }

  // NBIT (decimal) and 1BYTE (hexadecimal title) range boxes.
  Applied NumberBox(FunctionEntry& e, const DataChoice& c, NumberRange bounds) {
    const std::string title = NumberBoxTitle(e, bounds, RangeSeparator());
    const int len = static_cast<int>(title.size());
    OpenWindow(ui, kDialogX, kDialogY, len + 6, kDialogH, attr::Popup);
    PutText(ui, title, WinX(ui, 1), WinY(ui, 1), attr::Popup);
    std::string text = e.type == kTypeNBit ? std::to_string(ReadHexText(e.value)) : e.value;
    for (;;) {
      int k = InputLine(ui, text, 4, WinX(ui, 1) + len, WinY(ui, 1));
      if (k == key::Esc) {
        CloseWindow(ui);
        return Applied::Escaped;
      }
      if (k != key::Enter || !StoreNumberText(e, c, text)) continue;
      CloseWindow(ui);
      return Applied::Done;
    }
  }

  Applied BinaryBox(FunctionEntry& e, const DataChoice& c, const BinaryRange& b) {
    const int w = BinaryBoxWidth(b);
    const std::string title = BinaryBoxTitle(b, RangeSeparator());
    const int len = static_cast<int>(title.size());
    OpenWindow(ui, kDialogX, kDialogY, len + w + 2, kDialogH, attr::Popup);
    PutText(ui, title, WinX(ui, 1), WinY(ui, 1), attr::Popup);
    std::string text = e.value;
    for (;;) {
      int k = InputLine(ui, text, w, WinX(ui, 1) + len, WinY(ui, 1));
      if (k == key::Esc) {
        CloseWindow(ui);
        return Applied::Escaped;
      }
      if (k != key::Enter || !StoreBinaryText(e, c, text)) continue;
      CloseWindow(ui);
      return Applied::Done;
    }
  }

  // A byte field edited in place: NBYTE templates and 4BIT character tables.
  FieldEnd FieldBox(std::vector<uint8_t>& buffer, const AllowedList& allowed) {
    const int len = static_cast<int>(buffer.size());
    if (len > kOneLineField) OpenWindow(ui, kDialogX, kWideDialogY, kWideDialogW, kWideDialogH, attr::Popup);
    else OpenWindow(ui, kDialogX, kDialogY, len + 9, kDialogH, attr::Popup);
    PutText(ui, kDataPrompt, WinX(ui, 1), WinY(ui, 1), attr::Popup);
    const FieldEnd end = EditField(ui, WinX(ui, 6), WinY(ui, 1), allowed, buffer, false);
    CloseWindow(ui);
    return end;
  }

  Applied TemplateBox(FunctionEntry& e, const DataChoice& c) {
    const size_t len = std::min<size_t>(e.valueLength, kMaxFieldLength);
    if (len == 0) return Applied::Ignored;
    std::vector<uint8_t> buffer(len, 0xFF);
    for (size_t i = 0; i < len && i < e.value.size() && e.value[i] != '\0'; ++i)
      buffer[i] = static_cast<uint8_t>(e.value[i]);
    if (FieldBox(buffer, BuildAllowedList(c.value)) != FieldEnd::Entered) return Applied::Escaped;
    StoreTemplateBuffer(e, buffer);
    return Applied::Done;
  }

  Applied CharTableBox(FunctionEntry& e) {
    const size_t len = std::min<size_t>(e.valueLength, kMaxFieldLength);
    if (len == 0 || e.choices.empty()) return Applied::Ignored;
    std::string table = e.choices.front().value.substr(0, 16);
    std::replace(table.begin(), table.end(), '|', '\x7F');  // a digit value without a character
    std::vector<uint8_t> buffer(len, 0xFF);
    for (size_t i = 0; i < len && i < e.value.size(); ++i) {
      auto b = static_cast<uint8_t>(e.value[i]);
      buffer[i] = (b < 0x20 || table.find(static_cast<char>(b)) == std::string::npos) ? uint8_t{0xFF} : b;
    }
    if (FieldBox(buffer, CharTableOf(e)) != FieldEnd::Entered) return Applied::Escaped;
    StoreCharTableBuffer(e, buffer);
    return Applied::Done;
  }

  Applied Apply(FunctionEntry& e) {
    const int c = choice.Cell();
    if (choice.line.dataOnly) return Applied::Ignored;
    if (e.type == kType4Bit) return CharTableBox(e);
    if (choice.line.nullCell && c == 0) {
      StoreNullCell(e);
      return Applied::Done;
    }
    const size_t index = static_cast<size_t>(c - (choice.line.nullCell ? 1 : 0));
    if (index >= e.choices.size()) return Applied::Ignored;
    const DataChoice& dc = e.choices[index];
    switch (e.type) {
      case kTypeNByte:
      case kTypeNByteNull:
        if (dc.kind == kChoiceRange) return TemplateBox(e, dc);
        StoreChoice(e, dc);
        return Applied::Done;
      case kTypeNBit:
      case kType1Byte: {
        NumberRange bounds = ReadRange(dc.value);
        if (bounds.max >= 0) return NumberBox(e, dc, bounds);
        break;
      }
      case kTypeBBit: {
        BinaryRange b = ReadBinaryRange(dc.value);
        if (b.range.max >= 0) return BinaryBox(e, dc, b);
        break;
      }
      default:
        break;
    }
    StoreChoice(e, dc);
    return Applied::Done;
  }

  // ---- the visit ----------------------------------------------------------------

  ScreenState Run() {
    DrawFrame();
    ClearArea(ui, kListX, kListY, kEntryLineWidth, kListRows, attr::List);
    OpenWindow(ui, kChoiceBoxX, kChoiceBoxY, kChoiceBoxW, kChoiceBoxH, attr::Popup);
    ClearArea(ui, kListX, kChoiceRow, kEntryLineWidth, 1, attr::List);
    ctx.host.FunctionKeyBar(kBarSetData);
    defaultsApplied = false;
    RedrawList();

    for (;;) {
      uint16_t k;
      if (pendingCount > 0) {
        k = pendingKey;
        --pendingCount;
      } else {
        k = GetKey(ui);
      }
      switch (k) {
        case key::Up:
          if (!Up()) pendingCount = 0;
          break;
        case key::Down:
          if (!Down()) pendingCount = 0;
          break;
        case key::PgUp:  // pages toward the end of the list
          if (int last = LastFilledRow(); last >= 0) {
            MoveHighlight(last);
            pendingKey = key::Down;
            pendingCount = kListRows;
          }
          break;
        case key::PgDn:  // pages toward the start
          if (EntryOnRow(0)) {
            MoveHighlight(0);
            pendingKey = key::Up;
            pendingCount = kListRows;
          }
          break;
        case key::Left:
          if (EntryOnRow(row)) choice.Left(ui, kListX, kChoiceRow);
          break;
        case key::Right:
          if (EntryOnRow(row)) choice.Right(ui, kListX, kChoiceRow);
          break;
        case key::Enter:
          if (FunctionEntry* e = EntryOnRow(row)) {
            Applied a = Apply(*e);
            if (a == Applied::Ignored) break;
            DrawRow(row, true);
            RebuildChoice();
            if (a == Applied::Done) {
              pendingKey = key::Down;
              pendingCount = 1;
            }
          }
          break;
        case key::F4:
          if (ChooseAnotherSection(ctx)) {
            CloseDown();
            return ScreenState::SetDataAgain;
          }
          break;
        case key::F9:
          if (ctx.host.ConfirmDefault() == ConfirmChoice::Ok) {
            // The dialog leaves its window for the caller; the choice box stays ours.
            while (WindowCount(ui) > depth + 1) CloseWindow(ui);
            defaultsApplied = true;
            DrawFrame();
            RedrawList();
          }
          ctx.host.FunctionKeyBar(kBarSetData);
          break;
        case key::F10:
          CloseDown();
          return MainScreenResult(Map(), defaultsApplied);
        default:
          break;
      }
    }
  }
};

}  // namespace

ScreenState MainScreenResult(const RomMap& map, bool defaultsApplied) {
  return MainStateOf(map.protocol, defaultsApplied);
}

ScreenState SetDataEditor(SetDataContext& ctx, int section) {
  Ui& ui = ctx.parts.ui;
  const int depth = OpenEditorArea(ui);
  RomMap& map = ctx.parts.map;
  if (section < 0 || section >= kSectionSlots) return MainScreenResult(map, false);
  const FunctionSection& s = map.sections[static_cast<size_t>(section)];
  if (s.kind == kSlotKindPassword && !s.entries.empty()) {
    if (!ctx.parts.run.onLine) return MainScreenResult(map, false);
    return PasswordScreen(ctx, section, depth);
  }
  Editor editor(ctx, section);
  editor.depth = depth;
  return editor.Run();
}

}  // namespace korv
