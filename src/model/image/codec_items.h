#pragma once
// Item lookups the decoder, the encoder and the address rules share.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/image/bit_walk.h"
#include "model/image/image.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// How a type lays its value over the image: the one table that the decoder and
// the encoder both dispatch on.
enum class ValueLayout : uint8_t {
  Bit,        // 1BIT
  Field,      // NBIT: a number in a one-byte field between two bit items
  BitGroup,   // GBIT: one bit per map name
  BitString,  // BBIT: the field's bits as digits, highest first
  Byte,       // 1BYTE
  Bytes,      // NBYTE, NBYTE-NULL
  BitList,    // MBIT_L, MBIT_M: "1,0,..." over a walk
  Counter,    // FREQ_COUNT_*, FREQ_REF_*: a number over a walk, all ones = unset
  Digits,     // 4BIT, CALL_NO: 4-bit digits over a descending walk
  Display,    // FREQ_DIS: display digits in the item's bytes
  TypeBit,    // TYPE of the capcode list
  ToneBit,    // TONE of the capcode list
};
enum class ItemNeed : uint8_t { Bit, Byte, Any };
struct TypeLayout {
  ValueLayout layout;
  ItemNeed item;
  WalkOrder order = WalkOrder::Descending;  // BitList, Counter and Digits
};
// The layout of a type the codec converts; none for the others.
std::optional<TypeLayout> LayoutOf(uint16_t type);
bool ItemFits(const TypeLayout& layout, const RomMapItem& item);

// The item of a name; null for an empty name or one the map does not define.
const RomMapItem* ItemNamed(const RomMap& map, std::string_view name);
// The item map name k of an entry (see MapName) was resolved to when the map was read;
// null where that name is not given. Entries whose references are texts ([EXTRA],
// FREQUENCY, areas) have none.
const RomMapItem* EntryItem(const RomMap& map, const FunctionEntry& entry, size_t k);
// The item of reference k as written: as EntryItem, but null for a first reference
// that is not given (where the key stands in for it).
const RomMapItem* ReferencedItem(const RomMap& map, const FunctionEntry& entry, size_t k);

// Map name k of an entry: 0 is the entry's own place (first reference, else its
// key); later ones are the references as written (empty when not given).
std::string_view MapName(const FunctionEntry& entry, size_t k);
// Reference k exactly as written, without falling back to the key.
std::string_view Reference(const FunctionEntry& entry, size_t k);
size_t MapNameCount(const FunctionEntry& entry);

inline BitPos ItemBit(const RomMapItem& item) { return BitPos{item.address, item.bit}; }

// The bytes of a byte item that lie inside the image.
int ItemBytesInImage(const RomMapItem& item);

// The image bytes the entries of [PASSWORD] sections are kept in: for each entry
// every byte from its first named item's to its last's (a walk between two bit items
// covers the bytes between them), inside the image, ascending.
std::vector<uint16_t> PasswordImageBytes(const RomMap& map);

// n bytes from an item's byte address, bounded by the image. The decoder, the
// encoder and every address rule place an item at its own byte address, whatever
// the function area's start, so that what a write puts in a read gets back.
void ReadItemBytes(const RomImage& image, int address, uint8_t* out, int n);
void WriteItemBytes(RomImage& image, int address, const uint8_t* in, int n);

// The runs of bytes that the address rules and the display codes write from an item's
// byte address: a POCSAG codeword or an ERMES address word, FLEX capcode words (two a
// capcode with long capcodes) and display digits packed two to a byte.
inline constexpr int kAddressWordBytes = 4;
inline constexpr int kFlexWordBytes = 3;
int FlexCapcodeWords(const RomMap& map);
// Digits a write packs for a display entry of this type: FREQ_DIS 7; ADD_DIS and CAP_DIS
// 7 in POCSAG maps, CAP_DIS 10 in FLEX maps; 0 where no write puts them.
int DisplayDigitsWritten(const RomMap& map, uint16_t type);
int DisplayBytes(int digits);
// The bytes an entry of this type is written to from its item's byte address; 0 for a
// type that is written bit by bit, by its own layout, or not at all.
int FixedRunBytes(const RomMap& map, uint16_t type);

// A display code of `digits` digits (at most 16) at an item's byte address: read as
// text ('?' for a blank digit), written from a number (-1 blanks every digit).
std::string ReadItemDisplay(const RomImage& image, int address, int digits);
void WriteItemDisplay(RomImage& image, int address, long value, int digits);

// Leading decimal number, as strtol reads it (0 when none).
long LeadingDecimal(std::string_view text);
// A part counts as 0 when its leading decimal number modulo 65536 is 0.
bool PartIsZero(std::string_view text);

// The comma-separated parts of a text.
std::vector<std::string_view> SplitParts(std::string_view text);

// Shows a message with up to two names filled in (O.K. only); always false, so a
// failing step can return it.
bool FailWith(MessageSink& sink, const char* format, std::string_view a, std::string_view b = {});

// Copies each address value into its display entry and packs the digits of an
// address set this session into the display item's bytes, for the display types the
// map's protocol writes (DisplayDigitsWritten).
void WriteAddressDisplays(RomMap& map, RomImage& image);

// Two-name entries, where reference 1 names the bit item that ends the value. Each
// returns none/false after a message: `missing` when the map lacks the name, the
// grammar message when it is no bit item.
const RomMapItem* SecondBitItem(const RomMap& map, const FunctionEntry& e, const char* missing, MessageSink& sink);
// The walk from item a to the second item (the unusual-name message when it does not
// lie ahead of a).
std::optional<BitWalk> WalkToSecond(const RomMap& map, const FunctionEntry& e, const RomMapItem& a,
                                    const char* missing, WalkOrder order, MessageSink& sink);
// The one-byte field between a and the second item (`unusual` when they lie in
// different bytes).
bool FieldToSecond(const RomMap& map, const FunctionEntry& e, const RomMapItem& a, const char* missing,
                   const char* unusual, BitField& field, MessageSink& sink);

// Walk every entry of a slot's list.
template <typename F>
void ForEachEntry(RomMap& map, int slot, F&& f) {
  auto& entries = map.sections[static_cast<size_t>(slot)].entries;
  for (size_t i = 0; i < entries.size(); ++i) f(entries[i], EntryRef{static_cast<int16_t>(slot), static_cast<int16_t>(i)});
}

}  // namespace korv
