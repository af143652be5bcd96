#pragma once
// Walks over (byte, bit) positions of the image between two bit items, and the
// one-byte bit fields. The first position of a walk is the most significant bit of
// a numeric value.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/image/image.h"

namespace korv {

struct BitPos {
  int byte = 0;
  int bit = 0;  // 0 = mask 0x01 .. 7 = mask 0x80
  bool operator==(const BitPos&) const = default;
};

enum class WalkOrder : uint8_t {
  Ascending,   // bit 7 of byte a is followed by bit 0 of byte a+1
  Descending,  // bit 0 of byte a is followed by bit 7 of byte a+1
};

struct BitWalk {
  BitPos start;
  WalkOrder order = WalkOrder::Descending;
  int length = 0;  // number of positions, both ends included

  BitPos At(int i) const;  // i-th position, 0 = start
};

BitPos StepBit(BitPos p, WalkOrder order);

// (a2 - a1) * 8 + b2 - b1 + 1 ascending, (a2 - a1) * 8 + b1 - b2 + 1 descending.
int WalkCount(BitPos first, BitPos second, WalkOrder order);

// The walk from `first` to `second`, both included; none when `second` does not lie
// ahead of `first` in walking order or a position would leave the image.
std::optional<BitWalk> WalkBetween(BitPos first, BitPos second, WalkOrder order);

// A walk of `length` positions from `start`, shortened so that it stays in the image.
BitWalk WalkFrom(BitPos start, WalkOrder order, int length);

bool ReadBit(const RomImage& image, BitPos p);
void WriteBit(RomImage& image, BitPos p, bool on);

// Bits of the walk, first position first.
std::vector<bool> ReadWalkBits(const RomImage& image, const BitWalk& walk);
// The walk's bits as a number, first position most significant (at most 32 bits used).
uint32_t ReadWalkValue(const RomImage& image, const BitWalk& walk);
// The low `walk.length` bits of value, most significant first, to the walk positions
// (a negative number cast to uint64_t gives ones above its 64 bits, so -1 is all ones).
void WriteWalkValue(RomImage& image, const BitWalk& walk, uint64_t value);

// One-byte bit field between two bit numbers of one byte, in either order; the lower
// bit number is the value's least significant bit.
struct BitField {
  int byte = 0;
  int low = 0;
  int high = 0;
  int Width() const { return high - low + 1; }
  uint8_t Mask() const { return static_cast<uint8_t>(((1u << Width()) - 1u) << low); }
};
BitField FieldBetween(int byte, int bitA, int bitB);
unsigned ReadField(const RomImage& image, const BitField& field);
// Clears the field, then puts in the low bits of value.
void WriteField(RomImage& image, const BitField& field, unsigned value);

}  // namespace korv
