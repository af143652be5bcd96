#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/files/file_picker.h"
#include "platform/cp437.h"
#include "tests/support/pagersim_process.h"
#include "tests/ui/ui_test_support.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::UiFixture;

// A scratch directory with files of a chosen modification time.
class PickerDir {
 public:
  const std::string& path() const { return path_; }
  std::string File(const std::string& name, int year = 2024, int mon = 3, int day = 7, int hour = 9, int min = 15) {
    const std::string p = path_ + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p) << "x";
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_isdst = -1;
    const utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    utime(p.c_str(), &times);
    return p;
  }
  void Dir(const std::string& name) { fs::create_directories(path_ + "/" + name); }

 private:
  test::TempDir tmp_{"korv_picker"};
  std::string path_ = tmp_.path.string();
};

struct PickerFixture : UiFixture {
  PickerDir dir;
  std::string path;
  bool Run() { return FilePicker(ui, path, dir.path(), "*", ".ROM", dir.path()); }
  void Type(std::string_view text) { keys.script.PushText(text); }
  // Leaves the list, erases the "*.ROM" of the path field, types text and Enter; the
  // index of the key asked for next (the screen after the Enter).
  size_t TypePath(std::string_view text) {
    Keys({key::Esc});
    Repeat(key::Backspace, 5);
    Type(text);
    Keys({key::Enter});
    return 1 + 5 + text.size() + 1;
  }
  void Repeat(uint16_t k, int n) {
    for (int i = 0; i < n; ++i) keys.script.Push(k);
  }
  // The name part of the list row on the screen as it stood at key i.
  std::string ListRow(size_t i, int row) const {
    std::string s = keys.snaps.at(i).Row(7 + row, 22, 15);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST(FilePicker, ListsDirectoriesFirstThenMatchingFiles) {
  PickerFixture f;
  f.dir.File("b.rom", 2023, 12, 31, 13, 5);
  f.dir.File("A.ROM", 2024, 1, 2, 12, 30);
  f.dir.File("notes.txt");
  f.dir.Dir("SUB");
  f.Keys({key::Esc, key::Esc});
  EXPECT_FALSE(f.Run());
  const CellScreen& s = f.keys.snaps.at(0);
  EXPECT_EQ(s.Row(4, 22, 8), "Filename");
  EXPECT_EQ(s.Row(6, 22, 32), "files          date        time ");
  EXPECT_EQ(s.Row(5, 22, 6), "*.ROM ");  // shown relative to the start directory
  EXPECT_EQ(s.At(22, 5).attr, attr::List);
  EXPECT_EQ(f.ListRow(0, 0), "../");
  EXPECT_EQ(f.ListRow(0, 1), "SUB/");
  EXPECT_EQ(f.ListRow(0, 2), "A.ROM");
  EXPECT_EQ(f.ListRow(0, 3), "b.rom");
  EXPECT_EQ(f.ListRow(0, 4), "");
  EXPECT_EQ(s.Row(9, 37, 18), "01-02-2024  12:30a");
  EXPECT_EQ(s.Row(10, 37, 18), "12-31-2023  01:05p");
  EXPECT_EQ(s.At(22, 7).attr, attr::Normal);  // the cursor row
  EXPECT_EQ(s.At(55, 7).attr, attr::Normal);
  EXPECT_EQ(s.At(22, 8).attr, attr::List);
  EXPECT_EQ(f.ui.windows.size(), 0u);
}

// Names on disk are UTF-8; the list shows them in the screen's bytes, cut to 14 cells,
// and choosing one gives the name as it is on disk.
TEST(FilePicker, ListedNamesInTheScreensBytes) {
  struct Case {
    bool doubleByte;
    std::string name;   // on disk
    std::string shown;  // bytes on the list row
  };
  SjisCodec sjis;
  std::vector<Case> cases = {
      {false, "Pr\xc3\xbc" "fung.ROM", "Pr\x81" "fung.ROM"},
      {false, "A-VERY-LONG-NAME.ROM", "A-VERY-LONG-N~"},
      {false, "\xc3\x9c" "BER.ROM", "\x9A" "BER.ROM"},  // U-umlaut
      {false, "TWO\nROWS.ROM", "TWO?ROWS.ROM"},       // a control character never reaches the screen raw
      {false, "BELL\x07.ROM", "BELL?.ROM"},
  };
  // Seven two-byte characters fill 14 cells: the cut keeps six and the '~'.
  if (sjis.Ok()) cases.push_back({true, "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82.ROM", "\x82\xA0\x82\xA0\x82\xA0\x82\xA0.ROM"});
  if (sjis.Ok()) cases.push_back({true, "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82.ROM",
                                  "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0~"});
  for (const Case& c : cases) {
    PickerFixture f;
    SetDoubleByte(f.ui, c.doubleByte);
    f.dir.File(c.name);
    f.Keys({key::Down, key::Enter});
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(f.ListRow(0, 1), c.shown) << ::testing::PrintToString(c.name);
    EXPECT_EQ(f.keys.snaps.at(0).Row(7 + 1, 37, 10), "03-07-2024") << "the name kept to its own cells";
    EXPECT_EQ(f.keys.snaps.at(0).Row(7 + 2, 22, 34), std::string(34, ' ')) << "nothing on the row below";
    EXPECT_EQ(f.path, f.dir.path() + "/" + c.name);
  }
}

// A directory whose name the screen cannot show exactly: the path field shows it with
// '?' in its place, on its own row, and the part left as offered still names it.
TEST(FilePicker, PathFieldOfADirectoryWithAControlCharacter) {
  PickerFixture f;
  const std::string one = f.dir.File("NEW\nLINE/ONE.ROM");
  f.dir.File("NEW\nLINE/TWO.ROM");
  f.Keys({key::Esc, key::Enter, key::Down, key::Enter});  // to the field, Enter as offered, the first file
  f.path.clear();
  EXPECT_TRUE(FilePicker(f.ui, f.path, f.dir.path() + "/NEW\nLINE", "*", ".ROM", f.dir.path()));
  EXPECT_EQ(f.path, one);
  const CellScreen& field = f.keys.snaps.at(1);  // the field, before its Enter
  EXPECT_EQ(field.Row(5, 22, 15), "NEW?LINE/*.ROM ");
  EXPECT_EQ(field.Row(6, 22, 5), "files");
  EXPECT_EQ(f.ListRow(3, 1), "ONE.ROM");  // listed again from the same directory
}

// A directory of 200 characters, started elsewhere: the path field scrolls over the
// whole path, keeps every typed character, and the file chosen is the one typed.
TEST(FilePicker, LongDirectoryPathScrollsAndKeepsEveryCharacter) {
  PickerFixture f;
  std::string deep = f.dir.path();
  while (deep.size() + 1 + 40 < 200) deep += "/" + std::string(40, 'd');
  deep += "/" + std::string(200 - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), 200u);
  const std::string rel = deep.substr(f.dir.path().size() + 1);
  const std::string chosen = f.dir.File(rel + "/PAGER-TWO.ROM");
  f.dir.File(rel + "/OTHER.ROM");
  f.Keys({key::Esc});
  f.Repeat(key::Backspace, 5);  // "*.ROM"
  f.Type("pager-two.rom");
  f.Keys({key::Enter});
  EXPECT_TRUE(FilePicker(f.ui, f.path, deep, "*", ".ROM", "/"));
  EXPECT_EQ(f.path, chosen);
  const CellScreen& typed = f.keys.snaps.at(1 + 5 + 13);  // before the Enter
  const std::string full = deep + "/PAGER-TWO.ROM";
  EXPECT_EQ(typed.Row(5, 22, 33), full.substr(full.size() - 33));
  EXPECT_EQ(typed.cursorX, 22 + 33);
}

// Text typed in the screen's bytes finds names that are UTF-8 on disk.
TEST(FilePicker, TypedNonAsciiNameFindsItsDirectory) {
  PickerFixture f;
  f.dir.File("Ger\xc3\xa4te/ONE.ROM");
  f.dir.File("Ger\xc3\xa4te/TWO.ROM");
  const size_t listed = f.TypePath("ger\x84te");  // a-umlaut in code page 437
  f.Keys({key::Esc, key::Esc});
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.keys.snaps.at(listed).Row(5, 22, 12), "Ger\x84te/*.ROM");
  EXPECT_EQ(f.ListRow(listed, 1), "ONE.ROM");
}

TEST(FilePicker, EnterOnAFileReturnsItsFullPath) {
  PickerFixture f;
  f.dir.File("A.ROM");
  f.dir.File("B.ROM");
  f.Keys({key::Down, key::Down, key::Up, key::Down, key::Enter});
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.path, f.dir.path() + "/B.ROM");
  EXPECT_EQ(f.ui.windows.size(), 0u);
}

TEST(FilePicker, EnterOnADirectoryThenEnterListsIt) {
  PickerFixture f;
  f.dir.File("A.ROM");
  f.dir.File("SUB/X.ROM");
  f.dir.File("SUB/Y.ROM");
  // Row 1 is SUB; its name comes into the field, Enter lists it with the patterns.
  f.Keys({key::Down, key::Enter, key::Enter, key::Down, key::Down, key::Enter});
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.path, f.dir.path() + "/SUB/Y.ROM");
  EXPECT_EQ(f.keys.snaps.at(3).Row(5, 22, 10), "SUB/*.ROM ");
}

TEST(FilePicker, TypedPathIsUpperCasedAndResolvedWithoutRegardToCase) {
  PickerFixture f;
  f.dir.File("A.ROM");
  const std::string target = f.dir.File("models/pocsag.rom");
  f.TypePath("models/pocsag.rom");
  EXPECT_TRUE(f.Run());  // no wildcard and exactly one file: chosen at once
  EXPECT_EQ(f.path, target);
  const CellScreen& typed = f.keys.snaps.back();
  EXPECT_EQ(typed.Row(5, 22, 17), "MODELS/POCSAG.ROM");
}

// A typed name without an extension, or one that names a directory, is listed with the
// patterns appended.
TEST(FilePicker, TypedDirectoryIsListed) {
  struct Case {
    const char* dir;
    const char* typed;
    const char* shown;
  };
  for (const Case& c : {Case{"DATA", "data", "DATA/*.ROM "}, Case{"maps.v2", "maps.v2", "maps.v2/*.ROM "}}) {
    PickerFixture f;
    f.dir.File(std::string(c.dir) + "/ONE.ROM");
    f.dir.File(std::string(c.dir) + "/TWO.ROM");
    const size_t listed = f.TypePath(c.typed);
    f.Keys({key::Esc, key::Esc});
    EXPECT_FALSE(f.Run());
    EXPECT_EQ(f.keys.snaps.at(listed).Row(5, 22, static_cast<int>(std::strlen(c.shown))), c.shown);
    EXPECT_EQ(f.ListRow(listed, 1), "ONE.ROM");
    EXPECT_EQ(f.ListRow(listed, 2), "TWO.ROM");
  }
}

TEST(FilePicker, WildcardPatternListsOnlyMatchingFiles) {
  PickerFixture f;
  f.dir.File("A.ROM");
  f.dir.File("save.dat");
  f.dir.Dir("SUB");
  const size_t listed = f.TypePath("*.dat");
  f.Keys({key::Esc, key::Esc});
  f.Run();
  EXPECT_EQ(f.ListRow(listed, 1), "SUB/");
  EXPECT_EQ(f.ListRow(listed, 2), "save.dat");
  EXPECT_EQ(f.ListRow(listed, 3), "");
}

TEST(FilePicker, MissingDirectoryShowsFileNotFound) {
  PickerFixture f;
  f.TypePath("NOPE/*.ROM");
  f.Keys({key::Esc});
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.keys.snaps.back().Row(7, 22, 14), "File not found");
}

// A directory the user may not read lists "../" alone: the way out, to the files
// around it. Root reads every directory, so the picker runs as nobody then.
TEST(FilePicker, UnreadableDirectoryKeepsTheWayOut) {
  PickerFixture f;
  f.dir.File("A.ROM");
  f.dir.Dir("LOCKED");
  const std::string locked = f.dir.path() + "/LOCKED";
  fs::permissions(locked, fs::perms::none);
  fs::permissions(f.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  // ".." is row 0; Enter on it and on the field lists the parent: "..", LOCKED, A.ROM.
  f.Keys({key::Enter, key::Enter, key::Down, key::Down, key::Enter});
  auto run = [&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
    const bool picked = FilePicker(f.ui, f.path, locked, "*", ".ROM", f.dir.path());
    const bool wayOut = f.ListRow(0, 0) == "../" && f.ListRow(0, 1).empty();
    std::_Exit(picked && f.path == f.dir.path() + "/A.ROM" && wayOut ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(FilePicker, PagesOfTenRows) {
  PickerFixture f;
  for (int i = 0; i < 14; ++i) f.dir.File("F" + std::to_string(10 + i) + ".ROM");  // ".." and 14 files
  f.Repeat(key::Down, 10);
  f.Keys({key::Up, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Enter});
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.ListRow(10, 0), "F19.ROM");  // the second page, cursor on its first row
  EXPECT_EQ(f.keys.snaps.at(10).At(22, 7).attr, attr::Normal);
  EXPECT_EQ(f.ListRow(11, 9), "F18.ROM");  // Up: the first page again, cursor on its last row
  EXPECT_EQ(f.keys.snaps.at(11).At(22, 16).attr, attr::Normal);
  EXPECT_EQ(f.path, f.dir.path() + "/F23.ROM");  // Down stops on the last entry
}

TEST(FilePicker, HundredEntryLimit) {
  PickerFixture f;
  for (int i = 0; i < 105; ++i) f.dir.File("F" + std::to_string(100 + i) + ".ROM");
  f.Keys({key::Enter});  // the message
  f.Repeat(key::Down, 120);
  f.Keys({key::Enter});
  EXPECT_TRUE(f.Run());
  EXPECT_NE(f.keys.snaps.at(0).Row(11).find("File Find 100 Over!!"), std::string::npos);
  EXPECT_EQ(f.path, f.dir.path() + "/F198.ROM");  // ".." and the first 99 files
}

TEST(FilePicker, OverlongPathIsRefused) {
  PickerFixture f;
  f.dir.File("A.ROM");
  f.Keys({key::Esc});
  f.Type(std::string(kMaxPathLength, 'Q'));  // after the directory: one over the limit at least
  f.Keys({key::Enter, key::Enter, key::Esc, key::Esc});
  EXPECT_FALSE(f.Run());
  const size_t message = 1 + kMaxPathLength + 1;  // Esc, the letters, Enter
  EXPECT_NE(f.keys.snaps.at(message).Row(11).find("Error:File String Over!!"), std::string::npos);
  // The former path comes back and is listed again.
  const CellScreen& listed = f.keys.snaps.at(message + 1);
  EXPECT_EQ(listed.Row(5, 22, 6), "*.ROM ");
  EXPECT_EQ(listed.At(22, 5).attr, attr::List);  // the list state, not the path field
  EXPECT_EQ(f.ListRow(message + 1, 1), "A.ROM");
  EXPECT_EQ(f.keys.snaps.back().Row(5, 22, 6), "*.ROM ");
}

TEST(FilePicker, TypedNameOfAFileWithoutExtensionChoosesIt) {
  PickerFixture f;
  const std::string target = f.dir.File("PAGERDATA");
  f.dir.File("PAGERDATA2");
  f.TypePath("pagerdata");
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(f.path, target);
}

TEST(FilePicker, TypedNameTakesTheExactSpellingFirst) {
  struct Case {
    std::vector<std::string> files;
    const char* typed;
    bool picked;
    const char* chosen;  // "" when the listing is shown instead
  };
  for (const Case& c : {Case{{"MODEL.ROM", "model.rom"}, "model.rom", true, "MODEL.ROM"},
                        Case{{"Model.rom", "model.ROM", "A.ROM"}, "model.rom", false, ""},
                        Case{{"Model.Rom", "A.ROM"}, "MODEL.ROM", true, "Model.Rom"}}) {
    PickerFixture f;
    for (const std::string& name : c.files) f.dir.File(name);
    f.TypePath(c.typed);
    if (!c.picked) f.Keys({key::Esc, key::Esc});
    EXPECT_EQ(f.Run(), c.picked) << c.typed;
    if (c.picked) {
      EXPECT_EQ(f.path, f.dir.path() + "/" + c.chosen);
    }
    EXPECT_TRUE(f.keys.script.Empty());
  }
}

struct FieldCase {
  const char* name;
  bool wildcards;
  std::string text;
  std::vector<uint16_t> keys;
  FieldEnd result;
  std::string after;
};

TEST(FileNameField, Cases) {
  using enum FieldEnd;
  const std::vector<FieldCase> cases = {
      {"enter at once", true, "OLD", {key::Enter}, Entered, "OLD"},
      {"esc at once", true, "OLD", {key::Esc}, Escaped, "OLD"},
      {"typed text is upper-cased and added", false, "DIR/", {'a', 'b', key::Enter}, Entered, "DIR/AB"},
      {"backspace starts editing", false, "ABC", {key::Backspace, key::Enter}, Entered, "AB"},
      {"left and delete remove", false, "ABC", {'D', key::Left, key::Delete, key::Enter}, Entered, "AB"},
      {"function keys first are ignored", false, "A", {key::F1, key::Up, key::Enter}, Entered, "A"},
      {"no star without wildcards", false, "", {'*', 'x', '*', key::Enter}, Entered, "X"},
      {"star with wildcards", true, "", {'*', '.', 'r', key::Enter}, Entered, "*.R"},
      {"forbidden characters", true, "", {'a', ',', '\\', '"', ';', '<', '>', '+', '=', '|', ' ', key::Enter},
       Entered, "A"},
      {"dot after the separator", true, "D/", {'.', 'x', '/', '.', key::Enter, key::Enter}, Entered, "D/X/"},
      {"esc while editing restores", true, "OLD", {'x', key::Esc, key::Esc}, Escaped, "OLD"},
      {"width limits nothing but the view", false, "", {'1', '2', '3', '4', '5', key::Enter}, Entered, "12345"},
      // The second Enter closes the "Bad File Name" box; editing goes on.
      {"reserved name refused", false, "", {'/', 'c', 'o', 'n', key::Enter, key::Enter, 'x', key::Enter}, Entered,
       "/CONX"},
      {"reserved name with extension", false, "/",
       {'n', 'u', 'l', '.', 't', key::Enter, key::Enter, key::Backspace, key::Backspace, key::Backspace, key::Backspace,
        key::Backspace, 'Q', key::Enter},
       Entered, "/Q"},
  };
  for (const FieldCase& c : cases) {
    UiFixture f;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    std::string text = c.text;
    EXPECT_EQ(FileNameField(f.ui, c.wildcards, text, 4, 10, 5), c.result) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_TRUE(f.keys.script.Empty()) << c.name;
    EXPECT_EQ(f.ui.windows.size(), 0u) << c.name;
    EXPECT_EQ(f.screen.cursor, CursorShape::Hidden) << c.name;
  }
}

// On a double-byte screen a Shift-JIS character is typed and erased whole; its second
// byte is neither upper-cased nor refused as a forbidden character.
TEST(FileNameField, ShiftJisPairsStayWhole) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"second byte like a letter", {0x83, 0x62, 'a', key::Enter}, "\x83\x62" "A"},
      {"second byte a backslash", {0x83, 0x5C, key::Enter}, "\x83\x5C"},
      {"backspace takes the pair", {'x', 0x82, 0xA0, key::Backspace, key::Enter}, "X"},
      {"past the field's width nothing is dropped", {'1', '2', '3', 0x82, 0xA0, key::Enter}, "123\x82\xA0"},
  };
  for (const Case& c : cases) {
    UiFixture f;
    SetDoubleByte(f.ui, true);
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    std::string text;
    EXPECT_EQ(FileNameField(f.ui, false, text, 4, 10, 5), FieldEnd::Entered) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_TRUE(f.keys.script.Empty()) << c.name;
  }
}

TEST(FileNameField, ScrolledViewDoesNotStartInsideAPair) {
  UiFixture f;
  SetDoubleByte(f.ui, true);
  f.Keys({key::Enter});
  std::string text = "A\x82\xA0\x82\xA1";
  (void)FileNameField(f.ui, false, text, 4, 10, 5);
  EXPECT_EQ(f.keys.snaps.at(0).Row(5, 10, 4), "\x82\xA1  ");  // three cells of room hold one pair
  EXPECT_EQ(f.keys.snaps.at(0).cursorX, 12);
}

TEST(FileNameField, LongTextScrollsInsideTheField) {
  UiFixture f;
  f.keys.script.PushText("abcdef");
  f.keys.script.Push(key::Enter);
  std::string text;
  (void)FileNameField(f.ui, false, text, 4, 10, 5);
  EXPECT_EQ(f.keys.snaps.back().Row(5, 10, 4), "DEF ");
  EXPECT_EQ(f.keys.snaps.back().cursorX, 13);
  EXPECT_EQ(f.screen.At(14, 5).ch, ' ');
  EXPECT_EQ(f.screen.At(10, 5).attr, attr::List);
}

TEST(FileNameField, ReservedNameShowsBadFileName) {
  UiFixture f;
  f.keys.script.PushText("/PRN");
  f.keys.script.Push(key::Enter);
  f.keys.script.Push(key::Enter);  // the message
  f.keys.script.Push(key::Esc);
  f.keys.script.Push(key::Esc);
  std::string text;
  EXPECT_EQ(FileNameField(f.ui, false, text, 34, 22, 5), FieldEnd::Escaped);
  EXPECT_NE(f.keys.snaps.at(5).Row(11).find("Bad File Name"), std::string::npos);
}

TEST(FilePickerText, ReservedDeviceNames) {
  struct Case {
    const char* text;
    bool reserved;
  };
  for (const Case& c : {Case{"/CON", true}, Case{"/NUL.TXT", true}, Case{"DIR/PRN", true}, Case{"/AUX1", true},
                        Case{"/CLOCK.", true}, Case{"/aux", true}, Case{"CON", true}, Case{"PRN.ROM", true},
                        Case{"/CONFIG", false}, Case{"/AUX3", false}, Case{"/DATA/NULL.ROM", false},
                        Case{"XCON", false}, Case{"DIR/MYNUL.TXT", false}})
    EXPECT_EQ(NamesReservedDevice(c.text), c.reserved) << c.text;
}

// Each of the seven device names, at the end of a path or before a dot, in either case;
// a name one letter longer or shorter is none of them.
TEST(FilePickerText, EveryReservedDeviceNameAloneOrBeforeADot) {
  for (const std::string name : {"AUX", "AUX1", "AUX2", "CON", "PRN", "NUL", "CLOCK"}) {
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& text : {"/" + name, "/" + name + ".", "/" + name + ".ROM", "DIR/" + lower, "/" + lower + ".dat"})
      EXPECT_TRUE(NamesReservedDevice(text)) << text;
    for (const std::string& text : {"/" + name + "X", "/" + name + "X.ROM", "/X" + name})
      EXPECT_FALSE(NamesReservedDevice(text)) << text;
    // One letter short (AUX1 and AUX2 are then AUX).
    if (name.size() != 4) {
      EXPECT_FALSE(NamesReservedDevice("/" + name.substr(0, name.size() - 1) + ".ROM")) << name;
    }
  }
}

TEST(FilePickerText, StampFormat) {
  struct Case {
    int year, month, day, hour, minute;
    const char* text;
  };
  for (const Case& c : {Case{2024, 1, 2, 13, 5, "01-02-2024  01:05p"}, Case{1999, 12, 31, 12, 30, "12-31-1999  12:30a"},
                        Case{1980, 1, 1, 0, 0, "01-01-1980  00:00a"}, Case{2107, 6, 9, 23, 59, "06-09-2107  11:59p"}}) {
    DosStamp s;
    s.date = static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
    s.time = static_cast<uint16_t>(c.hour << 11 | c.minute << 5);
    EXPECT_EQ(FormatListingStamp(s), c.text);
  }
}

}  // namespace
}  // namespace korv
