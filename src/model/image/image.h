#pragma once
// The pager's code-data image as the tool holds it: 512 bytes and the areas the
// ROM map lays over them. Every access here stays inside the 512 bytes whatever
// the ROM map says.
#include <array>
#include <cstdint>
#include <span>

namespace korv {

struct RomMap;

inline constexpr int kRomSize = 512;

// An inclusive range of image addresses; `defined` mirrors the area's flag.
struct ImageArea {
  int first = 0;
  int last = -1;
  bool defined = false;
  int Size() const { return last >= first ? last - first + 1 : 0; }
  bool Contains(int address) const { return address >= first && address <= last; }
};

struct ImageAreas {
  ImageArea rom;       // cleared to the fill value before a read and before an encoding
  ImageArea function;  // last byte is the checksum byte
  ImageArea user;
  ImageArea system;
  ImageArea preform;
  bool blankFill = true;  // fill with 0xFF (true) or 0x00
};

struct RomImage {
  std::array<uint8_t, kRomSize> rom{};
  ImageAreas areas;
};

// The areas of a loaded map, each clipped to the image (an area that lies wholly
// outside it becomes empty).
ImageAreas AreasFromMap(const RomMap& map);
ImageArea ClipToImage(int first, int last, bool defined);

uint8_t FillValue(const ImageAreas& areas);
// Sets ROM_AREA start..end to the fill value; bytes outside keep what they hold.
void ClearRomArea(RomImage& image);

// The byte that makes the function area sum to 0 modulo 256.
uint8_t FunctionAreaChecksum(const RomImage& image);
// Stores that byte in the area's last byte; does nothing for an empty area.
void StoreFunctionAreaChecksum(RomImage& image);

// Bounded access: reads outside the image give the fill value of an erased part
// (0xFF), writes outside it are dropped.
inline bool InImage(int address) { return address >= 0 && address < kRomSize; }
inline uint8_t ImageByte(const RomImage& image, int address) {
  return InImage(address) ? image.rom[static_cast<size_t>(address)] : uint8_t{0xFF};
}
inline void SetImageByte(RomImage& image, int address, uint8_t value) {
  if (InImage(address)) image.rom[static_cast<size_t>(address)] = value;
}

}  // namespace korv
