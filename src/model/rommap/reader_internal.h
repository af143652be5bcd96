#pragma once
// State the reader keeps across lines and the section grammars share.
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/rommap/messages.h"
#include "model/rommap/reader.h"
#include "platform/sink.h"

namespace korv::detail {

struct ReaderContext {
  RomMap& map;
  RomMapOptions& options;
  MessageSink& sink;

  int lineNumber = 0;    // physical lines read so far
  int sectionCount = 0;  // section headers read
  int section = kSecNone;  // current SectionCode

  // List position: the slot the next entry is appended to, -1 when it starts a new list.
  int listSlot = -1;
  int listCount = 0;  // entries closed with END in the current list
  // Where a later [SYSTEM_FUNCTION]/[CALL_NO] section goes on.
  bool systemFunctionSeen = false;
  int resumeSlot = -1;
  int resumeCount = 0;

  EntryRef openEntry;  // the entry whose lines are being read
  int state = 0;       // ReaderState
  bool passwordChoiceSeen = false;  // the model password is taken from the first one only

  // Name -> first item of that name, so a large map is not read in quadratic time;
  // answers exactly as FindItem does.
  std::unordered_map<std::string, int> itemIndex;
};

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The first valueLength bytes of a '@' byte list, zero-filled past the listed bytes.
// *allBytes as ParseByteList gives it.
std::string ByteListValue(std::string_view text, size_t valueLength, bool* allBytes = nullptr);

// The numbers a map field holds: a number outside them is an error of the map, never
// cut to the field's width.
struct FieldRange {
  long min;
  long max;
  bool Holds(long v) const { return v >= min && v <= max; }
};
inline constexpr FieldRange kWordField{0, 0xFFFF};  // line settings, image addresses
inline constexpr FieldRange kByteField{0, 0xFF};    // a model code

int LookupItem(const ReaderContext& ctx, std::string_view name);
// Looks the entry's references up from the eighth down to the first (the first, when
// not given, is the key) and sets items, resolvedCount and valueLength. A name that
// is no item: `undefinedFormat` (line, name) shown, false.
bool ResolveReferences(ReaderContext& ctx, FunctionEntry& e, const char* undefinedFormat);
// Appends an item to the table and the index.
void AddItem(ReaderContext& ctx, RomMapItem item);

// Shows `text` in an O.K. box; returns false so a grammar can `return Fail(...)`.
bool Fail(ReaderContext& ctx, const std::string& text);
inline bool FailLine(ReaderContext& ctx, const char* format) {
  return Fail(ctx, FormatText(format, ctx.lineNumber));
}

// Appends a fresh entry to the current list (starting one at `newListSlot` with
// `slotKind` when none is open) and makes it the open entry.
FunctionEntry& AppendEntry(ReaderContext& ctx, int newListSlot, uint16_t slotKind, bool* startedList = nullptr);
FunctionEntry* OpenEntry(ReaderContext& ctx);

// "KEY:DISPLAY,TYPE[,REFS]" split as every entry section reads it.
struct HeaderParts {
  std::string key;
  std::string display;  // Unquoted
  std::string type;
  std::string referenceText;  // everything after TYPE's comma (empty without one)
  bool hasReferences = false;
  std::vector<std::string> references;
};
// False when the line has no ',' (callers report their own grammar error).
bool SplitHeader(std::string_view line, HeaderParts& parts);

inline constexpr size_t kMaxKeyLength = 17;
inline constexpr size_t kMaxItemNameLength = 17;

bool ReadItemLine(ReaderContext& ctx, std::string_view line);
bool ReadEntryLine(ReaderContext& ctx, std::string_view line);
bool ReadFrequencyLine(ReaderContext& ctx, std::string_view line);
bool ReadAreaLine(ReaderContext& ctx, std::string_view line);
// An [ADDRESS_H] section writes its addresses and ranges in hexadecimal. Under a
// decimal form every reader takes the texts as decimal, so once the whole map (and
// with it the form) is read they are taken over into decimal.
void DecimalAddressTexts(RomMap& map);

}  // namespace korv::detail
