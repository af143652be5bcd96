/*
 * Lays the ROM map's areas over the 512-byte image, clears the ROM area and computes the function
 * area's checksum. The areas are clipped once, when they are taken from the map, and the other
 * functions then work from the clipped bounds.
 */
#include "model/image/image.h"

#include <algorithm>

#include "model/rommap/rommap.h"

namespace korv {

ImageArea ClipToImage(int first, int last, bool defined) {
  ImageArea a;
  a.defined = defined;
  // A reversed range, or one wholly outside the image, keeps last = -1, so loops over it do
  // nothing.
  if (last < first || last < 0 || first >= kRomSize) return a;  // empty
  a.first = std::max(first, 0);
  a.last = std::min(last, kRomSize - 1);
  return a;
}

ImageAreas AreasFromMap(const RomMap& map) {
  ImageAreas areas;
  areas.rom = ClipToImage(map.romArea.first, map.romArea.last, true);
  areas.function = ClipToImage(map.functionArea.first, map.functionArea.last, map.functionAreaFlag != 0);
  areas.user = ClipToImage(map.userArea.first, map.userArea.last, map.userAreaFlag != 0);
  areas.system = ClipToImage(map.systemArea.first, map.systemArea.last, true);
  areas.preform = ClipToImage(map.preformArea.first, map.preformArea.last, map.preformAreaFlag != 0);
  areas.blankFill = map.blankFill != 0;
  return areas;
}

uint8_t FillValue(const ImageAreas& areas) { return areas.blankFill ? 0xFF : 0x00; }

void ClearRomArea(RomImage& image) {
  const uint8_t fill = FillValue(image.areas);
  for (int a = image.areas.rom.first; a <= image.areas.rom.last; ++a) SetImageByte(image, a, fill);
}

uint8_t FunctionAreaChecksum(const RomImage& image) {
  unsigned sum = 0;
  // Stops before the last byte, which holds the checksum itself.
  for (int a = image.areas.function.first; a < image.areas.function.last; ++a) sum += ImageByte(image, a);
  // A sum of 510 leaves 254 and gives 2; the outer modulo turns 256 into 0 when the sum is already
  // 0.
  return static_cast<uint8_t>((256u - sum % 256u) % 256u);
}

void StoreFunctionAreaChecksum(RomImage& image) {
  if (image.areas.function.Size() == 0) return;
  SetImageByte(image, image.areas.function.last, FunctionAreaChecksum(image));
}

}  // namespace korv
