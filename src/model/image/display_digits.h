#pragma once
// Display codes: decimal digits packed two per byte, first digit in the high nibble,
// unused nibbles 0xF. The pager shows 0xF as a blank; the tool shows it as '?'.
#include <cstdint>
#include <span>
#include <string>

namespace korv {

// Packs `digits` decimal digits of value (zero-padded) into out; nibbles after the
// digits are 0xF. The value -1 fills out with 0xFF.
void PackDisplayDigits(long value, int digits, std::span<uint8_t> out);

// Each nibble of bytes, high first, as the character nibble + '0' ('?' for 0xF),
// cut to `keep` characters.
std::string DisplayDigitText(std::span<const uint8_t> bytes, size_t keep);

}  // namespace korv
