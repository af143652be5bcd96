#include "model/image/bit_walk.h"

#include <algorithm>

namespace korv {

BitPos StepBit(BitPos p, WalkOrder order) {
  if (order == WalkOrder::Ascending) {
    if (p.bit >= 7) return {p.byte + 1, 0};
    return {p.byte, p.bit + 1};
  }
  if (p.bit <= 0) return {p.byte + 1, 7};
  return {p.byte, p.bit - 1};
}

int WalkCount(BitPos first, BitPos second, WalkOrder order) {
  const int bits = order == WalkOrder::Ascending ? second.bit - first.bit : first.bit - second.bit;
  return (second.byte - first.byte) * 8 + bits + 1;
}

BitPos BitWalk::At(int i) const {
  // Position i lies i steps on: whole bytes first, then the remaining bits.
  int byte = start.byte + i / 8;
  int rest = i % 8;
  int bit = start.bit;
  if (order == WalkOrder::Ascending) {
    bit += rest;
    if (bit > 7) {
      bit -= 8;
      ++byte;
    }
  } else {
    bit -= rest;
    if (bit < 0) {
      bit += 8;
      ++byte;
    }
  }
  return {byte, bit};
}

namespace {
bool ValidPos(BitPos p) { return InImage(p.byte) && p.bit >= 0 && p.bit <= 7; }
}  // namespace

std::optional<BitWalk> WalkBetween(BitPos first, BitPos second, WalkOrder order) {
  if (!ValidPos(first) || !ValidPos(second)) return std::nullopt;
  const int n = WalkCount(first, second, order);
  if (n < 1) return std::nullopt;
  return BitWalk{first, order, n};
}

BitWalk WalkFrom(BitPos start, WalkOrder order, int length) {
  BitWalk walk{start, order, 0};
  if (!ValidPos(start) || length <= 0) return walk;
  // Positions left from start to the image's last bit in this order.
  const int endBit = order == WalkOrder::Ascending ? 7 : 0;
  const int room = WalkCount(start, BitPos{kRomSize - 1, endBit}, order);
  walk.length = std::min(length, room);
  return walk;
}

bool ReadBit(const RomImage& image, BitPos p) {
  return ((ImageByte(image, p.byte) >> (p.bit & 7)) & 1u) != 0;
}

void WriteBit(RomImage& image, BitPos p, bool on) {
  if (!InImage(p.byte) || p.bit < 0 || p.bit > 7) return;
  const uint8_t mask = static_cast<uint8_t>(1u << p.bit);
  uint8_t b = ImageByte(image, p.byte);
  b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
  SetImageByte(image, p.byte, b);
}

std::vector<bool> ReadWalkBits(const RomImage& image, const BitWalk& walk) {
  std::vector<bool> bits;
  bits.reserve(static_cast<size_t>(std::max(walk.length, 0)));
  for (int i = 0; i < walk.length; ++i) bits.push_back(ReadBit(image, walk.At(i)));
  return bits;
}

uint32_t ReadWalkValue(const RomImage& image, const BitWalk& walk) {
  uint32_t v = 0;
  for (int i = 0; i < walk.length; ++i) v = (v << 1) | (ReadBit(image, walk.At(i)) ? 1u : 0u);
  return v;
}

void WriteWalkValue(RomImage& image, const BitWalk& walk, uint64_t value) {
  const bool negative = (value >> 63) != 0;
  for (int i = 0; i < walk.length; ++i) {
    const int shift = walk.length - 1 - i;
    const bool on = shift < 64 ? ((value >> shift) & 1u) != 0 : negative;
    WriteBit(image, walk.At(i), on);
  }
}

BitField FieldBetween(int byte, int bitA, int bitB) {
  return BitField{byte, std::clamp(std::min(bitA, bitB), 0, 7), std::clamp(std::max(bitA, bitB), 0, 7)};
}

unsigned ReadField(const RomImage& image, const BitField& field) {
  return static_cast<unsigned>((ImageByte(image, field.byte) & field.Mask()) >> field.low);
}

void WriteField(RomImage& image, const BitField& field, unsigned value) {
  const uint8_t mask = field.Mask();
  uint8_t b = static_cast<uint8_t>(ImageByte(image, field.byte) & ~mask);
  b = static_cast<uint8_t>(b | ((value << field.low) & mask));
  SetImageByte(image, field.byte, b);
}

}  // namespace korv
