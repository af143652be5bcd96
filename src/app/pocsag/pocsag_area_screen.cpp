// POCSAG service areas: the area screen, its column editor, the area chooser and the
// overview.
#include "app/pocsag/pocsag_area_screen.h"

#include <algorithm>
#include <cstdio>

#include "app/frequency/frequency_editor.h"
#include "app/frequency/frequency_list.h"
#include "app/kit/function_key_bar.h"
#include "app/pocsag/pocsag_address_screen.h"
#include "model/pocsag/pocsag_addresses.h"
#include "model/rommap/reader.h"
#include "model/setdata/entry_view.h"
#include "ui/box_lines.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {
namespace {

constexpr int kNameTextMax = 20;
constexpr char kNoFrequency[] = "--------";
constexpr char kTextNull[] = "NULL";  // an emptied area name

const FunctionEntry* AreaEntry(const RomMap& map, EntryRef ref) { return ref.valid() ? EntryAt(map, ref) : nullptr; }

// The printable part of a value: up to the first 0xFF filler or NUL.
std::string ValueChars(const std::string& value) {
  const size_t end = value.find_first_of(std::string("\xFF\0", 2));
  return value.substr(0, end);
}

// A line across a pop-up joined to its frame (the rule under a pop-up's title).
std::string RuleLine(const Ui& ui, int inner) {
  std::string line;
  if (ui.doubleByte) {
    line.push_back(static_cast<char>(LineChar(ui, LinePart::LeftJunction)));
    line.append(static_cast<size_t>(inner), static_cast<char>(LineChar(ui, LinePart::Horizontal)));
    line.push_back(static_cast<char>(LineChar(ui, LinePart::RightJunction)));
  } else {
    line.push_back(static_cast<char>(FrameChar(ui, FramePart::Vertical)));
    line.append(static_cast<size_t>(inner), static_cast<char>(LineChar(ui, LinePart::Horizontal)));
    line.push_back(static_cast<char>(FrameChar(ui, FramePart::Vertical)));
  }
  return line;
}

// A list of `count` lines shown `rows` at a time from row `top`, painted over `width`
// cells from paintX, the cursor over the first `cursorWidth` of them; Up and Down move
// the cursor and scroll at the ends. `draw(i, y)` writes line i on row y; Enter asks
// `onEnter(i)` whether line i is chosen. Returns the chosen index, or -1 on `leaveKey`.
template <typename Draw, typename Enter>
int ScrollList(Ui& ui, int count, int rows, int top, int paintX, int width, int cursorWidth, Draw draw, Enter onEnter,
               uint16_t leaveKey = key::Esc) {
  int first = 0, current = 0;
  auto paintRows = [&] {
    for (int r = 0; r < rows; ++r) PaintAttr(ui, paintX, top + r, width, attr::List);
  };
  for (int r = 0; r < rows && first + r < count; ++r) draw(first + r, top + r);
  paintRows();
  auto cursor = [&](bool on) {
    if (count > 0) PaintAttr(ui, paintX, top + current - first, cursorWidth, on ? attr::Normal : attr::List);
  };
  cursor(true);
  for (;;) {
    const uint16_t k = GetKey(ui);
    if (k == leaveKey) return -1;
    if (k == key::Enter && count > 0) {
      if (onEnter(current)) return current;
      cursor(true);
      continue;
    }
    if (k != key::Up && k != key::Down) continue;
    const int next = current + (k == key::Up ? -1 : 1);
    if (next < 0 || next >= count) continue;
    cursor(false);
    if (next < first) {
      ScrollArea(ui, paintX, top, paintX + width - 1, top + rows - 1, 1);
      first = next;
      draw(next, top);
      PaintAttr(ui, paintX, top, width, attr::List);
    } else if (next >= first + rows) {
      ScrollArea(ui, paintX, top, paintX + width - 1, top + rows - 1, 0);
      first = next - rows + 1;
      draw(next, top + rows - 1);
      PaintAttr(ui, paintX, top + rows - 1, width, attr::List);
    }
    current = next;
    cursor(true);
  }
}

}  // namespace

std::string AreaNameText(const RomMap& map, const AreaRecord& area, bool overview) {
  const FunctionEntry* e = AreaEntry(map, area.name);
  std::string text;
  if (e == nullptr) {
    text = area.fixedName;
  } else if (e->flags == 1) {
    text = overview ? area.fixedName : kTextNull;
  } else if (e->flags & kEntryValueNumber) {
    const std::string mine = RawValueBytes(e->value, e->valueLength);
    text = ValueChars(e->value);
    for (const DataChoice& c : e->choices) {
      if (RawValueBytes(c.value, e->valueLength) == mine) {
        text = c.label;
        break;
      }
    }
  } else {
    text = ValueChars(e->value);
  }
  if (e != nullptr && (e->flags & kEntryValueEmptied)) text = kTextNull;
  if (text.size() > static_cast<size_t>(kNameTextMax)) text.resize(kNameTextMax);
  return text;
}

std::string AreaFrequencyText(const RomMap& map, const AreaRecord& area) {
  if (area.frequencyIndex < 0) return kNoFrequency;
  const FunctionEntry* e = FrequencyEntry(map, area.frequencyIndex);
  if (e == nullptr) return kNoFrequency;
  const std::string& v = e->value;
  if (v.size() == 1 && v[0] == 'N') return "NotExist";
  return v.substr(0, std::min<size_t>(3, v.size())) + "." + (v.size() > 3 ? v.substr(3, 4) : std::string());
}

std::string AreaBaudText(const RomMap& map, const AreaRecord& area) {
  const FunctionEntry* e = AreaEntry(map, area.baud);
  if (e == nullptr) return "----";
  if (e->value.empty()) return "None";
  for (const DataChoice& c : e->choices)
    if (c.value == e->value) return c.label.substr(0, 4);
  return "";
}

int PocsagAreaScreen(const ScreenParts& parts, ScreenContext& screen, int areaIndex) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  screen.frequencyLocked = false;
  screen.baudLocked = false;
  screen.screenItems.clear();
  if (areaIndex < 0 || areaIndex >= static_cast<int>(map.AreaTable.size())) return 0;
  const AreaRecord& area = map.AreaTable[static_cast<size_t>(areaIndex)];
  for (const EntryRef& ref : area.addresses) {
    if (static_cast<int>(screen.screenItems.size()) >= kMaxScreenItems) break;
    screen.screenItems.push_back(ref);
  }
  screen.singleArea = map.AreaTable.size() < 2 ? 1 : 0;

  DrawTitleLine(parts);
  DrawPocsagAddressBox(ui);
  ColumnBox(ui, 36, 2, {21, 10, 8}, 1);
  PutText(ui, "Area Name", 43, 3, attr::Popup);
  const bool xtal = !(areaIndex < static_cast<int>(map.frequencySlots.size()) &&
                      map.frequencySlots[static_cast<size_t>(areaIndex)].referenceCounter.valid());
  if (xtal) PutText(ui, "Xtal", 61, 3, attr::Popup);
  else PutText(ui, "Frequency", 60, 3, attr::Popup);
  PutText(ui, "Baud", 72, 3, attr::Popup);

  DrawPocsagAddressRows(parts, screen);
  DrawPocsagBar(parts, true, screen.singleArea != 0);

  const std::string frequency = AreaFrequencyText(map, area);
  char line[128];
  std::snprintf(line, sizeof line, "%-21s %-8s    %-4s ", AreaNameText(map, area).c_str(), frequency.c_str(),
                AreaBaudText(map, area).c_str());
  PutText(ui, line, 38, kAreaLineRow, attr::List);
  screen.frequencyLocked = frequency == kNoFrequency;
  screen.baudLocked = !area.baud.valid();
  if (map.FrequencyDisplay)
    PutText(ui, (FrequencyDisplayWord(map, 0) & 0x10) ? "*" : "-", 69, kAreaLineRow, attr::List);
  PaintAttr(ui, 37, kAreaLineRow, 41, attr::List);
  return static_cast<int>(area.addresses.size());
}

namespace {

// Column 1 typed: the name through the field editor. True when stored.
bool TypeAreaName(const ScreenParts& parts, FunctionEntry& e, const DataChoice& choice) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  const int length = std::clamp<int>(e.valueLength, 1, static_cast<int>(kMaxFieldLength));
  OpenWindow(ui, 34, 11, length + 13, 3, attr::Popup);
  PutText(ui, "Area Name:", 35, 12, attr::Popup);
  std::vector<uint8_t> buffer(static_cast<size_t>(length), map.blankFill ? 0xFF : 0x00);
  if (e.flags & (kEntryHasChoices | kEntryValueNumber))
    for (size_t i = 0; i < buffer.size() && i < e.value.size(); ++i) buffer[i] = static_cast<uint8_t>(e.value[i]);
  for (uint8_t& b : buffer)
    if (b < 0x20) b = 0xFF;

  AllowedList allowed;
  if (e.type == kTypeNByte || e.type == kTypeNByteNull) {
    allowed = BuildAllowedList(choice.value);
  } else {
    const std::string table = e.choices.empty() ? std::string() : e.choices.front().value.substr(0, 16);
    for (char c : table) allowed.push_back(c == '|' ? 0x7F : static_cast<uint8_t>(c));
    allowed.push_back(0xFF);
  }
  const FieldEnd end = EditField(ui, 46, 12, allowed, buffer, false);
  CloseWindow(ui);
  if (end != FieldEnd::Entered) return false;
  const bool empty = std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == ' ' || b == 0xFF; });
  if (empty) {
    e.value.assign(buffer.size(), '\xFF');
    e.flags = static_cast<uint16_t>((e.flags & 0xF3) | kEntryValueEmptied);
  } else {
    e.value = RawValueBytes(Unquote(std::string(buffer.begin(), buffer.end())), buffer.size());
    e.flags = static_cast<uint16_t>((e.flags | kEntryValueText) & 0xF3);
  }
  return true;
}

void ShowAreaCell(Ui& ui, int column, const std::string& text, int textX) {
  const AreaCell cell = kAreaCells[column];
  ClearArea(ui, cell.x, kAreaLineRow, cell.width, 1, attr::Normal);
  PutText(ui, text, textX, kAreaLineRow, attr::Normal);
  PaintAttr(ui, cell.x, kAreaLineRow, cell.width, attr::Normal);
}

}  // namespace

void AreaColumnEditor(const ScreenParts& parts, ScreenContext& screen, int areaIndex, int column) {
  Ui& ui = parts.ui;
  RomMap& map = parts.map;
  if (areaIndex < 0 || areaIndex >= static_cast<int>(map.AreaTable.size())) return;
  const AreaRecord& area = map.AreaTable[static_cast<size_t>(areaIndex)];

  FunctionEntry* e = nullptr;
  if (column == 1) e = area.name.valid() ? EntryAt(map, area.name) : nullptr;
  else if (column == 2) e = FrequencyEntry(map, area.frequencyIndex);
  else if (column == 3) e = area.baud.valid() ? EntryAt(map, area.baud) : nullptr;
  if (e == nullptr || (column == 1 && e->choices.empty())) return;

  static constexpr const char* kTitles[] = {"", "Area Name", "Range Select", "Baud Select"};
  OpenWindow(ui, 39, 6, 32, 7, attr::Popup);
  PutText(ui, kTitles[column], 50, 7, attr::Popup);
  PutText(ui, RuleLine(ui, 30), 39, 8, attr::Popup);

  // Rows of the list: a choice index, or -1 for the NULL row.
  std::vector<int> rows;
  std::vector<Band> bands;
  if (column == 1 && e->type == kTypeNByteNull) rows.push_back(-1);
  if (column == 2) {
    bands = BandsOf(*e);
    for (const Band& b : bands) rows.push_back(b.range);
  } else {
    for (size_t i = 0; i < e->choices.size(); ++i) rows.push_back(static_cast<int>(i));
  }
  auto label = [&](int i) {
    const int choice = rows[static_cast<size_t>(i)];
    return choice < 0 ? std::string(kTextNull) : e->choices[static_cast<size_t>(choice)].label;
  };
  auto draw = [&](int i, int y) {
    ClearArea(ui, 40, y, 30, 1, attr::List);
    PutText(ui, label(i).substr(0, 29), 41, y, attr::List);
  };
  auto onEnter = [&](int i) -> bool {
    const int choice = rows[static_cast<size_t>(i)];
    if (column == 1) {
      if (choice < 0) {
        e->flags |= kEntryValueEmptied;
        ShowAreaCell(ui, 1, kTextNull, 38);
        return true;
      }
      const DataChoice& c = e->choices[static_cast<size_t>(choice)];
      if (c.kind == kChoiceSingle) {
        e->value = RawValueBytes(Unquote(c.value), e->valueLength);
        e->flags = static_cast<uint16_t>((e->flags | kEntryValueNumber) & 0xF5);
        ShowAreaCell(ui, 1, c.label.substr(0, kNameTextMax), 38);
        return true;
      }
      if (!TypeAreaName(parts, *e, c)) return false;
      ShowAreaCell(ui, 1, AreaNameText(map, area), 38);
      return true;
    }
    if (column == 2) {
      const EditEnd r = EnterFrequency(parts, screen.frequencyPanel, area.frequencyIndex,
                                       bands[static_cast<size_t>(i)], FrequencyDialog::AreaScreen);
      PaintAttr(ui, kAreaCells[2].x, kAreaLineRow, kAreaCells[2].width, attr::Normal);
      return r == EditEnd::Closed;
    }
    const DataChoice& c = e->choices[static_cast<size_t>(choice)];
    e->value = c.value;
    PutText(ui, FormatText("%-4.4s", c.label.c_str()), 72, kAreaLineRow, attr::Normal);
    PaintAttr(ui, kAreaCells[3].x, kAreaLineRow, kAreaCells[3].width, attr::Normal);
    return true;
  };
  ScrollList(ui, static_cast<int>(rows.size()), 3, 9, 40, 30, 30, draw, onEnter);
  CloseWindow(ui);
}

int AreaChangeBox(const ScreenParts& parts, int areaIndex) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  BlankKeyBar(ui);
  OpenWindow(ui, 38, 8, 32, 12, attr::Popup);
  PutText(ui, " Area Change ", 47, 9, attr::Popup);
  PutText(ui, RuleLine(ui, 30), 38, 10, attr::Popup);
  std::vector<std::string> names;
  for (const AreaRecord& a : map.AreaTable) names.push_back(AreaNameText(map, a));
  auto draw = [&](int i, int y) {
    ClearArea(ui, 39, y, 30, 1, attr::List);
    PutText(ui, names[static_cast<size_t>(i)], 40, y, attr::List);
  };
  const int chosen =
      ScrollList(ui, static_cast<int>(names.size()), 8, 11, 39, 30, 30, draw, [](int) { return true; });
  CloseWindow(ui);
  return chosen < 0 ? areaIndex : chosen;
}

void AreaOverview(const ScreenParts& parts) {
  Ui& ui = parts.ui;
  const RomMap& map = parts.map;
  ClearArea(ui, 0, 2, kScreenCols, kScreenRows - 2, attr::Black);
  ColumnBox(ui, 1, 2, {15, 19, 21, 10, 6}, 16);
  PutText(ui, "Item", 5, 3, attr::Popup);
  PutText(ui, "Address", 20, 3, attr::Popup);
  PutText(ui, "Sub", 33, 3, attr::Popup);
  PutText(ui, "Area Name", 42, 3, attr::Popup);
  PutText(ui, "Frequency", 60, 3, attr::Popup);
  PutText(ui, "Baud", 72, 3, attr::Popup);

  std::vector<std::string> lines;
  for (const AreaRecord& area : map.AreaTable) {
    const std::string name = AreaNameText(map, area, true);
    const std::string frequency = AreaFrequencyText(map, area);
    const std::string baud = AreaBaudText(map, area);
    for (const EntryRef& ref : area.addresses) {
      const FunctionEntry* e = EntryAt(map, ref);
      if (e == nullptr) continue;
      std::string address;
      if (AddressSet(*e)) {
        address = AddressDigitsText(*e);
        address = address.substr(0, address.find(' '));
        if (address.size() < 7) address.insert(0, 7 - address.size(), '0');
      } else {
        address = kTextNoFunction;
      }
      std::string item = e->display.substr(0, 13);
      char line[160];
      if (e->type == kTypeAddressMa) {
        const std::string sub(1, AddressSet(*e) && !e->value.empty() ? e->value.back() : 'A');
        std::snprintf(line, sizeof line, "%-13s   %-13s %s     %-21s %-8s  %-4s", item.c_str(), address.substr(0, 12).c_str(),
                      sub.c_str(), name.c_str(), frequency.c_str(), baud.c_str());
      } else {
        std::snprintf(line, sizeof line, "%-13s   %-17s   %-21s %-8s  %-4s", item.c_str(), address.substr(0, 12).c_str(),
                      name.c_str(), frequency.c_str(), baud.c_str());
      }
      std::string text(line);
      if (text.size() > 74) text.resize(74);
      lines.push_back(text);
    }
  }
  auto draw = [&](int i, int y) {
    ClearArea(ui, 2, y, 75, 1, attr::List);
    PutText(ui, lines[static_cast<size_t>(i)], 3, y, attr::List);
  };
  // The cursor walks the lines until End; Enter chooses nothing here.
  ScrollList(ui, static_cast<int>(lines.size()), 16, 5, 2, 75, 13, draw, [](int) { return false; }, key::End);
  ClearArea(ui, 0, 3, kScreenCols, kScreenRows - 3, attr::Black);
}

}  // namespace korv
