#pragma once
// Reading ROM map files into a RomMap, the text helpers the reader and the data
// files share, and the checks that run after every load.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// What the command line hands the reader. Both fields are in/out: an ERMES map with
// [ADDRESS_H]/[ADDRESS_D] clears the D request and may turn the address form into
// its decimal variant, and a later reload (Default) starts from what is left.
struct RomMapOptions {
  int ermesDRequest = 0;          // -D
  uint16_t ermesAddressForm = 0;  // -H: 0 STD, 1 TOKYO (2, 4 after a decimal map)
  std::string defaultPassword;    // Settings::defaultPassword; a map may not use it
  // Set when the messages go to a screen: the double-byte mode it shows text in. A path
  // in a message then stands in that screen's bytes; unset (romtool, logs) it stays UTF-8.
  std::optional<bool> screenDoubleByte;
};

// Whether a map was read (and checked); on Failed the message has gone to the sink.
enum class [[nodiscard]] MapLoad { Loaded, Failed };
// One check after loading; on Failed its message has been shown.
enum class [[nodiscard]] MapCheck { Passed, Failed };
// The area tables: built (or none to build), or failed after a message, or failed
// silently (an area names a key no entry has).
enum class [[nodiscard]] AreaTables { Built, FailedShown, FailedSilent };

// Reads a ROM map file into `map` (reset first).
MapLoad ReadRomMap(const std::string& path, RomMapOptions& options, MessageSink& sink, RomMap& map);
// The same over a file's bytes already in memory (`path` only names it in messages).
MapLoad ReadRomMapBytes(std::string_view bytes, const std::string& path, RomMapOptions& options,
                    MessageSink& sink, RomMap& map);

// Reset, read and run every check after loading, stopping at the first failure.
// A PAGING_SYSTEM value the reader accepts (any case) and what it makes of it.
struct PagingSystemName {
  std::string_view name;
  uint16_t protocol;  // ProtocolKind
  bool variant2;
  bool flex3;
};
std::span<const PagingSystemName> PagingSystemNames();

MapLoad LoadRomMap(const std::string& path, RomMapOptions& options, MessageSink& sink, RomMap& map);
MapLoad LoadRomMapBytes(std::string_view bytes, const std::string& path, RomMapOptions& options,
                    MessageSink& sink, RomMap& map);
// The checks alone, in order: CheckAddressDisplay(0), CheckFrequencyDisplay,
// FrequencyCheck, BuildAreaTables. Failed at the first that fails.
MapLoad RunLoadChecks(RomMap& map, MessageSink& sink);

// Back to an empty model (pool emptied, every field cleared).
void ResetRomMap(RomMap& map);

// ---------------------------------------------------------------------------------
// Stored form of ROM map and data-file lines

// Stored byte -> plain byte and back; tab and space swap, 0x21..0x7F substituted,
// every other byte unchanged.
uint8_t UnscrambleByte(uint8_t stored);
uint8_t ScrambleByte(uint8_t plain);
void UnscrambleLine(std::string& line);
void ScrambleLine(std::string& line);

// ---------------------------------------------------------------------------------
// Text helpers

// The cleaned line: comments cut, blanks outside quotes dropped, letters outside
// quotes upper-cased, character literals 'c' turned into 0xHH. Empty: skip the line.
std::string CleanLine(std::string_view plain);
// Copy without double quotes; a backslash protects the next character.
std::string Unquote(std::string_view text);
// Comma-separated integer literals ('@' ignored) as bytes (low 8 bits each). The
// result holds the bytes only; callers that need the zero tail pad it. *allBytes
// (when given) turns false when a number is no byte, signed or not (-128..255).
std::string ParseByteList(std::string_view text, bool* allBytes = nullptr);

// ERMES address texts are decimal with ErmesAddressHD and form 2 or 4, else hexadecimal.
bool ErmesDecimalValues(const RomMap& map);
// The leading number of an ERMES address text, decimal or hexadecimal (which allows a
// 0x/0X prefix and an h/H suffix); 0 when no digits. `used` gets the characters read.
long ParseErmesText(std::string_view text, bool decimal, size_t* used = nullptr);

// The one "%#04X" value text: 5 -> "0X05", 0x1A3 -> "0X1A3", 0 -> "0000".
std::string HexValueText(unsigned long value);

// printf-style formatting into a string (message texts with %d / %s).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keyword tables of the header sections.
struct KeywordRow {
  std::string_view keyword;
  int code;
};
// First row whose keyword starts the line; -1 none or (unless `needsColon` is false)
// a line without ':'.
int LookupKeyword(std::string_view line, const KeywordRow* rows, size_t count, bool needsColon = true);
// The ItemType table: code of the first matching row, -1 none.
int LookupItemType(std::string_view token);

// The first `length` bytes of a raw value (NBYTE, NBYTE-NULL, 4BIT); positions the
// text does not reach are unfilled (0xFF).
std::string RawValueBytes(std::string_view value, size_t length);
// The one-byte code of a model row (its code text read as an integer literal, low
// byte); 0 when the text is not a number.
uint8_t ModelCodeOf(const ModelEntry& model);
// Whether two model names are the same (names end at their first blank; '(' skips the
// next character).
bool SameModelName(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------
// Lookups

// Table index of the item with exactly this name, -1 none (linear, first match).
int FindItem(const RomMap& map, std::string_view name);
// First entry of slots 0..12 of kind 2 whose key equals `key` ignoring case.
EntryRef FindEntryByKey(const RomMap& map, std::string_view key);
// First entry of a slot whose key equals `key` exactly.
EntryRef FindEntryInSlot(const RomMap& map, int slot, std::string_view key);

// Whether the entry's value is one of its DATA choices or lies in one of their ranges
// (by the entry's type: numbers, raw bytes against a template, binary digits, a 4BIT
// character table, else the text itself).
bool ValueInChoices(const FunctionEntry& e);

// Whether the first [EXTRA] entry keyed exactly MULTI_GROUP has a value beginning '1'
// (the MultiGroup flag, 1 or 0).
bool MultiGroupEnabled(const RomMap& map);
// Whether [EXTRA] holds an entry with exactly this key (EXCEPTION_CPU, RECEIPT_PART).
bool HasExtraEntry(const RomMap& map, std::string_view key);

// ---------------------------------------------------------------------------------
// Checks after loading (and after a Read)

// Links ADD_DIS/CAP_DIS entries to the addresses they show. keepFlags 1 keeps the
// AddressDisplayFlags the decoder set.
MapCheck CheckAddressDisplay(RomMap& map, int keepFlags, MessageSink& sink);
// Each FREQ_DIS entry names a [FREQUENCY] entry that takes its value.
MapCheck CheckFrequencyDisplay(RomMap& map, MessageSink& sink);
AreaTables BuildAreaTables(RomMap& map, MessageSink& sink);

}  // namespace korv
