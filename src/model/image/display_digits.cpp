/*
 * Packs a decimal number into display nibbles and turns such nibbles back into text.
 */
#include "model/image/display_digits.h"

#include <cstdio>

namespace korv {

void PackDisplayDigits(long value, int digits, std::span<uint8_t> out) {
  if (value == -1) {
    for (auto& b : out) b = 0xFF;
    return;
  }
  char text[32];
  // The width is a minimum: 123 in 5 digits gives "00123" and, in three bytes, 00 12 3F. A longer
  // number keeps its leading digits, so 12345 in 3 digits gives 12 3F.
  std::snprintf(text, sizeof text, "%0*ld", digits, value);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t nib[2];
    for (int h = 0; h < 2; ++h) {
      const size_t k = i * 2 + static_cast<size_t>(h);
      nib[h] = k < static_cast<size_t>(digits) && text[k] != '\0' ? static_cast<uint8_t>((text[k] - '0') & 0xF)
                                                                  : uint8_t{0xF};
    }
    out[i] = static_cast<uint8_t>(nib[0] << 4 | nib[1]);
  }
}

std::string DisplayDigitText(std::span<const uint8_t> bytes, size_t keep) {
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(static_cast<char>((b >> 4) + 0x30));
    text.push_back(static_cast<char>((b & 0xF) + 0x30));
  }
  if (text.size() > keep) text.resize(keep);
  return text;
}

}  // namespace korv
