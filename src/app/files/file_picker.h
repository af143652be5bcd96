#pragma once
// Choosing a file from a directory listing or by typing its path, and the path entry
// line that the data-file save also uses.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "ui/field_editor.h"
#include "ui/ui.h"

namespace korv {

// Paths longer than this are refused ("Error:File String Over!!"): what the system
// takes as one path.
constexpr size_t kMaxPathLength = 4095;
constexpr size_t kMaxListedEntries = 100;
constexpr int kPathFieldWidth = 34;

// Lists `dir` (the subdirectories, then the files matching namePattern + extPattern,
// e.g. "*" and ".ROM") and lets the user pick one, change directory or type a path.
// Paths inside `baseDir` (the directory the program started in) are shown relative to
// it. True with the chosen file's full path in `path`, false when the user gave up.
[[nodiscard]] bool FilePicker(Ui& ui, std::string& path, std::string_view dir, std::string_view namePattern,
                              std::string_view extPattern, std::string_view baseDir);

// The path entry line at (x, y), `width` cells wide; a longer text scrolls, and no
// typed character is ever dropped (the caller judges the length). Typed letters are
// upper-cased; '*' is accepted only when wildcards is true. Entered (text holds the
// typed path) or Escaped (text unchanged).
FieldEnd FileNameField(Ui& ui, bool wildcards, std::string& text, int width, int x, int y);

// "%02d-%02d-%04d  %02d:%02da" / "...p" of a directory record's date and time.
std::string FormatListingStamp(const DosStamp& stamp);
// Whether a typed path names a reserved device ("CON", "DIR/NUL.TXT", ...).
bool NamesReservedDevice(std::string_view text);

}  // namespace korv
