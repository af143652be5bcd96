#pragma once
// POCSAG address rules: codewords and group fields in the image, the address
// range of an entry, Inc/Dec propagation. Model logic only; messages go to the sink.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/image/encode_result.h"
#include "model/image/image.h"
#include "model/pocsag/pocsag_codeword.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

inline constexpr long kPocsagAddressMin = 8;
inline constexpr long kPocsagAddressMax = 2097151;

// The group value of each GROUP entry, in address-list order, as decoding finds them.
inline constexpr int kGroupFrameRows = 40;
struct GroupFrameRecord {
  uint16_t value = 0;
  EntryRef group;
};
struct GroupFrameTable {
  std::array<GroupFrameRecord, kGroupFrameRows> rows{};
  int count = 0;
};

struct AddressRange {
  long lo = kPocsagAddressMin;
  long hi = kPocsagAddressMax;
};
// The entry's range text ("%ld,%ld" of its first choice) or 8..2097151, then lo
// raised to 8 and hi cut to 2097151 by magnitude.
AddressRange PocsagAddressRange(const FunctionEntry& entry);

// The address entries (ADDRESS, ADDRESSMA) of the address list in order; slot k of an
// address screen is the k-th of them.
std::vector<EntryRef> AddressEntries(const RomMap& map);

// The display slot (index of AddressDisplayFlag) whose display entry names `address`,
// or -1. A list row shows the flag of its own address's display, so the marks stay right
// on an area's list and when display entries are not in address order.
int DisplaySlotOfAddress(const RomMap& map, EntryRef address);

// An address counts as set when its flag word / 10 is not 0.
inline bool AddressSet(const FunctionEntry& e) { return e.flags / 10 != 0; }
// The address digits of an ADDRESS or ADDRESSMA value text ("%ld"; 0 when none).
long PocsagAddressValue(const FunctionEntry& entry);
// Function 0..3 of an ADDRESSMA value's last character ('A'..'D', 'a'..'d'); any
// other character gives 0.
unsigned PocsagFunctionOf(const FunctionEntry& entry);

// What an address that is not set shows in the lists.
inline constexpr std::string_view kTextNoFunction = "No Function";
// The Address cell of a POCSAG list row: "%07ld" of a set address inside its range,
// else empty (the list then shows "No Function").
std::string PocsagAddressCell(const FunctionEntry& entry);
// The Sub cell of an ADDRESSMA row (POCSAG and ERMES): the value's last character
// while the address is set, else 'A'.
char SubAddressLetter(const FunctionEntry& entry);

struct AddressFrameRow {
  std::string name;  // the map name looked up
  int frame = 15;    // address mod 8, 15 when not set
  int used = 0;
};
using AddressFrameTable = std::vector<AddressFrameRow>;

// Codewords, group fields and display codes into the image; Stopped after one
// message. `frames` (optional) receives the AddressFrameTable it built.
EncodeResult EncodePocsagAddresses(RomMap& map, RomImage& image, bool multiGroup, MessageSink& sink,
                                   AddressFrameTable* frames = nullptr);

enum IncDecModes : int { kIncDecMode1 = 1, kIncDecMode2 = 2 };
// Moves the other set addresses after `edited` was stepped `incDecStep` times.
// True (1) when it moved addresses, false (0) when the step count is 0.
bool PropagateIncDec(RomMap& map, EntryRef edited, int32_t incDecStep, int incDecMode);

}  // namespace korv
