#include "model/pocsag/pocsag_codeword.h"

#include <bit>

namespace korv {

uint32_t PocsagCheckBits(uint32_t info21) {
  uint32_t r = (info21 & 0x1FFFFFu) << 10;
  for (int bit = 30; bit >= 10; --bit) {
    if (r & (1u << bit)) r ^= kPocsagGenerator << (bit - 10);
  }
  return r & 0x3FFu;
}

uint32_t PocsagCodeword(uint32_t info21) {
  const uint32_t info = info21 & 0x1FFFFFu;
  const uint32_t word = (info << 11) | (PocsagCheckBits(info) << 1);
  return word | static_cast<uint32_t>(std::popcount(word) & 1);
}

uint32_t PocsagAddressCodeword(uint32_t address, unsigned function) {
  const uint32_t info = (((address & 0x1FFFFFu) >> 1) & ~3u) | (function & 3u);
  return PocsagCodeword(info);
}

PocsagAddress PocsagAddressFromCodeword(uint32_t codeword, unsigned frame) {
  PocsagAddress a;
  if (codeword & 0x80000000u) return a;
  const uint32_t shifted = codeword >> 10;
  a.present = true;
  a.function = (shifted & 6u) >> 1;
  a.address = (shifted & 0x1FFFF8u) + frame;
  return a;
}

}  // namespace korv
