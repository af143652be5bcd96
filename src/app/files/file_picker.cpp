#include "app/files/file_picker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/cp437.h"
#include "platform/text.h"
#include "ui/field_editor.h"

namespace korv {

namespace {

constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kPathTooLong = "Error:File String Over!!";
constexpr std::string_view kTooManyEntries = "File Find 100 Over!!";
constexpr std::string_view kBadFileName = "Bad File Name";
constexpr std::string_view kFilenameLabel = "Filename";
constexpr std::string_view kListHeader = "files          date        time";

// Characters a path may not hold; '*' only where wildcards are allowed. The
// separator is '/', so the backslash takes its place in the list.
constexpr std::string_view kForbidden = "*,\\\";<>+=|";
// Device names a file may not take, as a whole path component or before a '.'. A
// path typed here may be relative, so its start counts as a separator too.
constexpr std::array<std::string_view, 7> kReservedNames = {"AUX", "AUX1", "AUX2", "CON", "PRN", "NUL", "CLOCK"};

// Picker geometry.
constexpr int kBoxX = 20, kBoxY = 3, kBoxW = 38, kBoxH = 18;
constexpr int kListX = 22, kPathY = 5, kListY = 7, kListW = 34, kPageRows = 10;
constexpr int kStampX = 37;
constexpr size_t kNameCells = kStampX - kListX - 1;  // a blank keeps name and date apart

// Marks of the Shift-JIS pairs in a text as the screen shows it.
std::vector<uint8_t> Pairs(const Ui& ui, std::string_view text) {
  return ScreenPairMarks(ui, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The last cells of a text that does not fit its field, not starting inside a pair; the
// cursor stays inside.
std::string_view Visible(const Ui& ui, std::string_view text, int width) {
  const size_t room = static_cast<size_t>(std::max(width - 1, 1));
  if (text.size() <= room) return text;
  size_t start = text.size() - room;
  if (Pairs(ui, text)[start] == kPairSecond) ++start;
  return text.substr(start);
}

void ShowField(Ui& ui, std::string_view text, int width, int x, int y, uint8_t a) {
  ClearArea(ui, x, y, width, 1, a);
  PutText(ui, Visible(ui, text, width), x, y, a);
}

// The name as the screen shows it (names on disk are UTF-8), cut with '~' to its cells;
// a cut never splits a Shift-JIS pair.
std::string EntryLabel(const Ui& ui, const DirEntry& e, SjisCodec& sjis) {
  std::string name = ScreenText(e.name, ui.doubleByte, sjis);
  if (e.isDirectory) name.push_back('/');
  if (name.size() <= kNameCells) return name;
  size_t keep = kNameCells - 1;
  if (Pairs(ui, name)[keep] == kPairSecond) --keep;
  name.resize(keep);
  name.push_back('~');
  return name;
}

struct Listing {
  std::vector<DirEntry> entries;
  size_t files = 0;  // entries that are files matching the pattern
};

Listing BuildListing(Ui& ui, const PathParts& parts) {
  Listing l;
  bool overflow = false;
  const std::string dir = parts.dir.empty() ? std::string("/") : parts.dir;
  if (auto found = FindEntries(dir, parts.name + parts.ext, kMaxListedEntries, &overflow)) {
    l.entries = std::move(*found);
    l.files = static_cast<size_t>(std::count_if(l.entries.begin(), l.entries.end(),
                                                [](const DirEntry& e) { return !e.isDirectory; }));
  } else if (IsDirectory(dir)) {
    // A directory this user may not read still has a way out.
    if (auto parent = ParentEntry(dir)) l.entries.push_back(std::move(*parent));
  }
  if (overflow) ShowMessageText(ui, kMsgOk, kTooManyEntries);
  return l;
}

// The file a path without wildcards names: the one file it matches, or of several that
// differ only in case the one spelt exactly so. Null when it names none.
const DirEntry* NamedFile(const Listing& l, const PathParts& parts) {
  const std::string name = parts.name + parts.ext;
  if (HasWildcard(name)) return nullptr;
  const DirEntry* only = nullptr;
  for (const DirEntry& e : l.entries) {
    if (e.isDirectory) continue;
    if (e.name == name) return &e;
    only = l.files == 1 ? &e : nullptr;
  }
  return only;
}

void ShowPage(Ui& ui, const Listing& l, size_t pageStart, int cursorRow, SjisCodec& sjis) {
  ClearArea(ui, kListX, kListY, kListW, kPageRows, attr::List);
  for (int row = 0; row < kPageRows && pageStart + static_cast<size_t>(row) < l.entries.size(); ++row) {
    const DirEntry& e = l.entries[pageStart + static_cast<size_t>(row)];
    PutText(ui, EntryLabel(ui, e, sjis), kListX, kListY + row, attr::List);
    PutText(ui, FormatListingStamp(e.stamp), kStampX, kListY + row, attr::List);
  }
  PaintAttr(ui, kListX, kListY + cursorRow, kListW, attr::Normal);
}

}  // namespace

std::string FormatListingStamp(const DosStamp& s) {
  char buf[40];
  const int hour = s.Hour();
  const bool pm = hour > 12;
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d  %02d:%02d%c", s.Month(), s.Day(), s.Year(), pm ? hour - 12 : hour,
                s.Minute(), pm ? 'p' : 'a');
  return buf;
}

bool NamesReservedDevice(std::string_view text) {
  for (std::string_view name : kReservedNames) {
    for (size_t at = 0; at + name.size() <= text.size(); ++at) {
      if (at > 0 && text[at - 1] != '/') continue;
      if (!EqualNoCase(text.substr(at, name.size()), name)) continue;
      const size_t end = at + name.size();
      if (end == text.size() || text[end] == '.') return true;
    }
  }
  return false;
}

FieldEnd FileNameField(Ui& ui, bool wildcards, std::string& text, int width, int x, int y) {
  auto forbidden = [&](char c) { return c == '*' ? !wildcards : kForbidden.find(c) != std::string_view::npos; };
  auto dotAfterSeparator = [](const std::string& s, char c) { return c == '.' && !s.empty() && s.back() == '/'; };
  auto show = [&](const std::string& s, uint8_t a) {
    ShowField(ui, s, width, x, y, a);
    SetCursor(ui, x + static_cast<int>(Visible(ui, s, width).size()), y);
  };
  auto finish = [&](uint16_t k) {
    show(text, attr::List);
    HideCursor(ui);
    return k == key::Enter ? FieldEnd::Entered : FieldEnd::Escaped;
  };

  for (;;) {
    std::string typed = text;
    NormalCursor(ui);
    show(typed, attr::Normal);
    bool editing = false;
    bool refusedDot = false;  // a '.' after '/' was refused: the next Enter only redraws
    for (;;) {
      const uint16_t k = GetKey(ui);
      if (!editing && (k == key::Enter || k == key::Esc)) return finish(k);
      if (k == key::Esc) break;  // the old text comes back
      if (k == key::Enter) {
        if (refusedDot) {
          refusedDot = false;
          show(typed, attr::Normal);
          continue;
        }
        if (NamesReservedDevice(typed)) {
          ShowMessageText(ui, kMsgOk, kBadFileName);
          show(typed, attr::Normal);
          continue;
        }
        text = typed;
        return finish(key::Enter);
      }
      const bool erase = k == key::Backspace || (editing && (k == key::Left || k == key::Delete));
      if (erase) {
        // A Shift-JIS character goes as a whole.
        if (!typed.empty()) typed.resize(typed.size() - (Pairs(ui, typed).back() == kPairSecond ? 2 : 1));
        editing = true;
        show(typed, attr::Normal);
        continue;
      }
      if (k <= 0x20 || k > 0xFF) continue;  // blanks, control and extended keys
      const char c = static_cast<char>(k);
      if (ui.doubleByte && IsSjisLead(static_cast<uint8_t>(c))) {
        // Its second byte may look like a lower-case letter or a forbidden backslash: it is
        // neither, and the pair is kept as typed.
        const uint16_t second = GetKey(ui);
        if (IsSjisTrail(static_cast<uint8_t>(second)) && second <= 0xFF) {
          typed.push_back(c);
          typed.push_back(static_cast<char>(second));
          editing = true;
          show(typed, attr::Normal);
        }
        continue;
      }
      if (forbidden(c)) continue;
      if (dotAfterSeparator(typed, c)) {
        if (editing) refusedDot = true;
        continue;
      }
      typed.push_back(UpperAscii(c));
      editing = true;
      show(typed, attr::Normal);
    }
  }
}

bool FilePicker(Ui& ui, std::string& path, std::string_view dir, std::string_view namePattern,
               std::string_view extPattern, std::string_view baseDir) {
  const std::string base = FullPath(baseDir);
  ClearArea(ui, 0, 1, kScreenCols, kScreenRows - 1, attr::Black);
  {
    std::string start = FullPath(dir);
    if (start.empty() || start.back() != '/') start.push_back('/');
    path = start + std::string(namePattern) + std::string(extPattern);
  }
  const std::string pattern = std::string(namePattern) + std::string(extPattern);

  OpenWindow(ui, kBoxX, kBoxY, kBoxW, kBoxH, attr::Popup);
  ClearArea(ui, kBoxX + 1, kBoxY + 1, kBoxW - 2, kBoxH - 2, attr::Popup);
  PutText(ui, kFilenameLabel, kListX, kBoxY + 1, attr::Popup);
  PutText(ui, kListHeader, kListX, kListY - 1, attr::Popup);
  ClearArea(ui, kListX, kListY, kListW, kPageRows, attr::List);

  SjisCodec sjis;
  // The path field holds the screen's bytes of the path; what is left of them after
  // editing still stands for the path itself (FieldToSystem), typed text reaches the
  // system as UTF-8.
  std::string shownSystem;
  auto shown = [&] {
    shownSystem = DisplayPath(path, base);
    return ScreenText(shownSystem, ui.doubleByte, sjis);
  };
  auto done = [&](bool picked) {
    HideCursor(ui);
    CloseWindow(ui);
    return picked;
  };

  bool listState = true;
  for (;;) {
    if (listState) {
      ShowField(ui, shown(), kListW, kListX, kPathY, attr::Popup);
      const PathParts parts = SplitPath(path);
      const Listing l = BuildListing(ui, parts);
      if (const DirEntry* file = NamedFile(l, parts)) {
        path = parts.dir + file->name;
        return done(true);
      }
      if (l.entries.empty()) {
        ClearArea(ui, kListX, kListY, kListW, kPageRows, attr::List);
        PutText(ui, kFileNotFound, kListX, kListY, attr::List);
        listState = false;
        continue;
      }
      PaintAttr(ui, kListX, kPathY, kListW, attr::List);
      size_t page = 0;
      int row = 0;
      ShowPage(ui, l, page, row, sjis);
      for (;;) {
        const uint16_t k = GetKey(ui);
        const size_t at = page + static_cast<size_t>(row);
        if (k == key::Up) {
          if (row > 0) {
            --row;
          } else if (page > 0) {
            page -= kPageRows;
            row = kPageRows - 1;
          }
          ShowPage(ui, l, page, row, sjis);
        } else if (k == key::Down) {
          if (at + 1 >= l.entries.size()) continue;
          if (row == kPageRows - 1) {
            page += kPageRows;
            row = 0;
          } else {
            ++row;
          }
          ShowPage(ui, l, page, row, sjis);
        } else if (k == key::Enter) {
          const DirEntry& e = l.entries[at];
          path = parts.dir + e.name;
          if (!e.isDirectory) return done(true);
          break;
        } else if (k == key::Esc) {
          break;
        }
      }
      listState = false;
      continue;
    }

    // Name state: the path typed or edited in the field.
    const std::string offered = shown();
    std::string text = offered;
    if (FileNameField(ui, true, text, kPathFieldWidth, kListX, kPathY) == FieldEnd::Escaped) return done(false);
    text = FieldToSystem(text, offered, shownSystem, ui.doubleByte, sjis);
    std::string full = ResolvePathCase(FullPath(text, base));
    PathParts parts = SplitPath(full);
    if (parts.name.empty() && parts.ext.empty()) {
      full += pattern;
    } else if (const bool plain = !HasWildcard(full);
               (parts.ext.empty() && !(plain && PathExists(full) && !IsDirectory(full))) ||
               (plain && IsDirectory(full))) {
      // A name without an extension is taken as a directory to list, unless a file has
      // that name (names without one are common here).
      full += "/" + pattern;
    }
    if (full.size() > kMaxPathLength) ShowMessageText(ui, kMsgOk, kPathTooLong);  // the former path stays
    else path = full;
    listState = true;
  }
}

}  // namespace korv
